// vpf_FourierFeature: scores a square byte patch by its amplitude spectrum.
// The patch (one block, rows N bytes apart; imageWidthA not used) is faded
// toward its mean outside a circle, normalised, transformed (2-D FFT scaled
// by 1/N^2, centred), and each amplitude of the spectrum's upper half
// indexes a lookup table of its own; the entries are summed. The transform
// refuses patches that are not square, narrower than 8 or not a power of
// two wide. read takes the stored form as it is, keeping what it read
// before a failure; the evaluation scores 0.0 when the arrays hold fewer
// than one factor and threshold per coefficient and T entries each. The
// working images and transform tables are rewritten by every evaluation:
// one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_FOURIERFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_FOURIERFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_FourierFeature : public vpf_Feature {
 public:
  vpf_FourierFeature() {}
  vpf_FourierFeature(const vpf_FourierFeature& featureA) : ert_RefCounted(), vpf_Feature() { operator=(featureA); }
  explicit vpf_FourierFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_FourierFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vpf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vpf_Feature& operator=(const vpf_Feature& featureA) override {
    operator=(static_cast<const ebs_Object&>(featureA));
    return *this;
  }
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  using vpf_Feature::activity;
  // The mean and deviation passed in are not used: the patch is normalised
  // after its mask.
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  virtual vpf_FourierFeature& operator=(const vpf_FourierFeature& featureA);

  // Zero factors, thresholds and tables for a W x H patch; negative sizes,
  // or coefficients or tables beyond int32, are refused.
  void setSize(int32 patchWidthA, int32 patchHeightA, int32 tblSizeA);
  // Coefficient indexA outside the upper half or a table shorter than T is
  // refused.
  void setCoefficient(int32 indexA, float thrA, float facA, const ebs_FloatArr& actArrA);

  // The last evaluation's masked, normalised patch and upper-half spectrum.
  const eim_FloatImage& patchImage() const { return patchImageE; }
  const eim_FloatImage& spectrumImage() const { return spectrumImageE; }

  ebs_FloatArr facArrE;
  ebs_FloatArr thrArrE;
  ebs_FloatArr actArrE;
  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  int32 tblSizeE = 0;

 private:
  mutable egc_FFT2D fftE;
  mutable eim_FloatImage patchImageE;
  mutable eim_FloatImage spectrumImageE;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_FOURIERFEATURE_H_
