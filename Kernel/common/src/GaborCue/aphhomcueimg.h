// egc_APhHomCueImg: one amplitude-and-phase jet for every pixel of a
// transformed image (jet of pixel (x, y) at index y * width + x), all of one
// egc_GaborParam. cue( x, y ) reads the jet of the nearest pixel (ties to
// even, positions wrapping around the borders); a fractional position shifts
// every phase to the exact position (amplitudes are not interpolated). The
// answer is a view valid until the next read or change. Reads before the
// image holds jets, non-finite positions and a stored form whose jet count
// is not width * height raise ert_Error. No extraction of many jets at once.
// Equality compares the class only. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHHOMCUEIMG_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHHOMCUEIMG_H_

#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/VisualCue/cueimage.h"

class egc_APhHomCueImg : public evc_CueImage {
 public:
  egc_APhHomCueImg() {}
  egc_APhHomCueImg(const egc_APhHomCueImg& imageA);
  explicit egc_APhHomCueImg(const ebs_Object& objectA);
  ~egc_APhHomCueImg() override {}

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

  virtual egc_APhHomCueImg& operator=(const egc_APhHomCueImg& imageA);

  void init(int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA);
  int32 cueSize() const { return cueArrE.kernelCount(); }

  int32 widthE = 0;
  int32 heightE = 0;
  egc_APhHomCueArr cueArrE;
  ets_Float2DVecArr kVecArrE;
  mutable egc_APhCue scratchCueE;

 private:
  void takeParameters();
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHHOMCUEIMG_H_
