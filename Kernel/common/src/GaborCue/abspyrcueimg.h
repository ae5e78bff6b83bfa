// egc_AbsPyrCueImg: one amplitude image per kernel, each at the resolution
// its frequency band allows (full width, halves, quarters...), and a jet
// assembled on reading: bilinear amplitudes at the position scaled to each
// level (whole pixels, or 1/256 pixel with sub pixel precision), the jet
// normalised to unit length. Positions wrap around the (square,
// power-of-two) image. A parameter set without kernels counts as sorted.
// Reads before the images and their levels are in (or with a width or
// mask set since), non-finite positions and stored kernel images that are
// not square powers of two no wider than the image and non-increasing
// raise ert_Error. The jet returned is
// overwritten by the next read: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_ABSPYRCUEIMG_H_
#define KERNEL_COMMON_SRC_GABORCUE_ABSPYRCUEIMG_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/GaborCue/abshomcuearr.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/VisualCue/cueimage.h"

class egc_AbsPyrCueImg : public evc_CueImage {
 public:
  egc_AbsPyrCueImg() {}
  egc_AbsPyrCueImg(const egc_AbsPyrCueImg& imageA);
  explicit egc_AbsPyrCueImg(const ebs_Object& objectA);
  ~egc_AbsPyrCueImg() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_CueImage& operator=(const evc_CueImage& cueImageA) override;
  int32 width() const override { return widthE; }
  int32 height() const override { return heightE; }
  const evc_Cue& cue(float xA, float yA) const override;
  bool isCompatible(const ebs_ClassId& cueClassIdA) const override;
  const ebs_ClassId& collectionClassId() const override;
  bool subPixelPrecision() const override { return subPixelE; }
  using evc_CueImage::extractCues;
  evc_CueCollection& extractCues(const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA) const override;

  virtual egc_AbsPyrCueImg& operator=(const egc_AbsPyrCueImg& imageA);
  virtual const evc_Cue& cue(const ets_Float2DVec& posA) const { return cue(posA.x, posA.y); }
  const evc_Cue& cue(int16 xA, int16 yA) const;

  void init(int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA);
  void initLevels();
  const egc_GaborParam& gaborParam() const { return workCueE.gaborParamE; }

  int32 widthE = 0;
  int32 heightE = 0;
  ert_TmplArr<eim_FloatImage> imageArrE;
  mutable egc_AbsCue workCueE;
  bool subPixelE = false;
  ebs_IntArr levelSizeArrE;
  int32 maskE = 0;

 private:
  void requireLevels(const char* sigA) const;
  bool readyE = false;
  int32 levelsWidthE = 0;  // the width the levels were built for
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_ABSPYRCUEIMG_H_
