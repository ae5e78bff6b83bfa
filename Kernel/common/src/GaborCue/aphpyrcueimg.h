// egc_APhPyrCueImg: the cue image of the pyramid transform. It keeps every
// kernel's response at the size it was computed in (full width for the
// highest frequencies, halves, quarters... for lower ones), with true
// response phases at the sampled pixels, and assembles a jet only when one
// is read: reduced kernels are interpolated bilinearly in amplitude and
// along the carrier in phase, the jet normalised to unit energy. Reads
// round to the nearest pixel and wrap both coordinates by the power-of-two
// width; the height is kept as stored and takes part in no read. Parameters must be sorted (a set without kernels counts as
// sorted). Reads before the images and their levels are in (or with a
// width or mask set since), non-finite positions and stored kernel images
// that are not square powers of two no wider than the image and
// non-increasing raise ert_Error. The jet
// returned is overwritten by the next read: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHPYRCUEIMG_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHPYRCUEIMG_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/VisualCue/cueimage.h"

class egc_APhPyrCueImg : public evc_CueImage {
 public:
  egc_APhPyrCueImg() {}
  egc_APhPyrCueImg(const egc_APhPyrCueImg& imageA);
  explicit egc_APhPyrCueImg(const ebs_Object& objectA);
  ~egc_APhPyrCueImg() override {}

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
  using evc_CueImage::extractCues;
  evc_CueCollection& extractCues(const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA) const override;

  virtual egc_APhPyrCueImg& operator=(const egc_APhPyrCueImg& imageA);

  void init(int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA, const ets_Float2DVecArr& kOffsetArrA);
  void initLevels();
  const egc_GaborParam& gaborParam() const { return scratchCueE.gaborParamE; }

  int32 widthE = 0;
  int32 heightE = 0;
  ert_TmplArr<eim_AbsPhaseImage> kernelImageArrE;
  mutable egc_APhCue scratchCueE;
  ets_Float2DVecArr kOffsetArrE;
  ebs_IntArr levelSizeArrE;
  int32 widthMaskE = 0;
  ert_TmplArr<int16> kOffsetXArrE;
  ert_TmplArr<int16> kOffsetYArrE;

 private:
  bool readyE = false;  // levels built over images that passed the checks
  int32 levelsWidthE = 0;  // the width the levels were built for
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHPYRCUEIMG_H_
