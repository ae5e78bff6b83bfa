// vpf_NdpFeature: per-pixel lookup tables over a byte patch. Each pixel,
// normalised by the patch's mean and inverse deviation, offset and scaled,
// is rounded (halves to even) into one of hSizeE bins, and the weights of
// the pixels' bins are summed. The patch is one block of W x H bytes (rows
// W apart, imageWidthA not used). read takes the stored form as it is;
// the evaluation scores 0.0 when the weights do not cover W x H x hSizeE
// entries or hSizeE < 1. Byte patches only. Evaluation changes nothing.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_NDPFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_NDPFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_NdpFeature : public vpf_Feature {
 public:
  vpf_NdpFeature() {}
  vpf_NdpFeature(const vpf_NdpFeature& featureA) : ert_RefCounted(), vpf_Feature() { operator=(featureA); }
  explicit vpf_NdpFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_NdpFeature() override {}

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
  // 0 for a patch without pixels (or tables changed by hand to too few).
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  virtual vpf_NdpFeature& operator=(const vpf_NdpFeature& featureA);

  // Zero weights for W x H pixels of hSizeA bins; negative sizes, no bins or
  // a table beyond int32 are refused.
  void create(int32 patchWidthA, int32 patchHeightA, int32 hSizeA, float thrA, float facA);
  // The hSizeE weights of pixel indexA; an index outside the patch or a
  // shorter array is refused.
  void setPixelWeights(int32 indexA, const ebs_FloatArr& arrA);

  int32 hSizeE = 0;
  float thrE = 0.0f;
  float facE = 0.0f;
  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_FloatArr wgtArrE;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_NDPFEATURE_H_
