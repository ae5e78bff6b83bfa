// eim_AbsPhaseImage (class 0x4001, image type 4), first cut: the pixel layout
// of the amplitude-phase image (an ebs_AbsPhase per pixel: float amplitude,
// 16-bit phase code, two bytes that carry nothing) with construction and
// sizing, so the other images read it. Its conversions, products, sections
// and stream form are still to come; until then they raise the eim_Image
// refusals, and the class is not created by id.
#ifndef KERNEL_COMMON_SRC_IMAGE_ABSPHASEIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_ABSPHASEIMAGE_H_

#include "Kernel/common/src/Image/pixelimage.h"

class eim_AbsPhaseImage : public eim_PixelImage<ebs_AbsPhase> {
 public:
  eim_AbsPhaseImage() {}
  eim_AbsPhaseImage(int32 widthA, int32 heightA) { size(widthA, heightA); }
  ~eim_AbsPhaseImage() override {}

  const ebs_ClassId& classId() const override;
  eim_ImageType imageType() const override { return eim_ABS_PHASE_IMAGE; }
};

#endif  // KERNEL_COMMON_SRC_IMAGE_ABSPHASEIMAGE_H_
