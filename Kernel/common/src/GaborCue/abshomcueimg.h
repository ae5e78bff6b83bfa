// egc_AbsHomCueImg: one unit-length amplitude jet for every pixel of a
// transformed image (jet of pixel (x, y) at index y * width + x). cue( x, y )
// hands out the view jet of the nearest pixel (ties to even, positions
// wrapping around the borders; no interpolation); extraction fills an
// egc_AbsHomCueArr. Reads before the image holds jets, non-finite positions,
// other collections and a stored form whose jet count is not width * height
// raise ert_Error. Equality compares the class only. One thread at a time,
// reading included (cue re-aims the view jet).
#ifndef KERNEL_COMMON_SRC_GABORCUE_ABSHOMCUEIMG_H_
#define KERNEL_COMMON_SRC_GABORCUE_ABSHOMCUEIMG_H_

#include "Kernel/common/src/GaborCue/abshomcuearr.h"
#include "Kernel/common/src/VisualCue/cueimage.h"

class egc_AbsHomCueImg : public evc_CueImage {
 public:
  egc_AbsHomCueImg() {}
  egc_AbsHomCueImg(const egc_AbsHomCueImg& imageA);
  explicit egc_AbsHomCueImg(const ebs_Object& objectA);
  ~egc_AbsHomCueImg() override {}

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
  bool subPixelPrecision() const override { return true; }
  using evc_CueImage::extractCues;
  evc_CueCollection& extractCues(const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA) const override;

  virtual egc_AbsHomCueImg& operator=(const egc_AbsHomCueImg& imageA);
  virtual const evc_Cue& cue(const ets_Float2DVec& posA) const { return cue(posA.x, posA.y); }

  void init(int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA);
  int32 cueSize() const { return cueArrE.kernelCount(); }

  int32 widthE = 0;
  int32 heightE = 0;
  egc_AbsHomCueArr cueArrE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_ABSHOMCUEIMG_H_
