// vpf_PixelFeature: a vote over the pixels of a byte patch. Each pixel,
// normalised by the patch's mean and inverse deviation, adds its weight when
// it lies above its own threshold and subtracts it otherwise. The patch is
// one block of W x H bytes (rows W apart, imageWidthA not used): a window of
// a larger image is copied out first. read takes the arrays as stored; with fewer thresholds or weights
// than pixels the feature scores 0. Byte patches only: no table form, graph
// or turns. Evaluation changes nothing.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_PIXELFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_PIXELFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_PixelFeature : public vpf_Feature {
 public:
  vpf_PixelFeature() {}
  vpf_PixelFeature(const vpf_PixelFeature& featureA) : ert_RefCounted(), vpf_Feature() { operator=(featureA); }
  explicit vpf_PixelFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_PixelFeature() override {}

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
  // 0 for a patch without pixels.
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  virtual vpf_PixelFeature& operator=(const vpf_PixelFeature& featureA);

  // W x H zero thresholds and weights; a pixel count beyond int32 fails as
  // an allocation.
  void setup(int32 patchWidthA, int32 patchHeightA);
  // Pixel indexA (row-major) outside the patch is refused.
  void set(int32 indexA, float thrA, float wgtA);

  ebs_FloatArr thrArrE;
  ebs_FloatArr wgtArrE;
  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_PIXELFEATURE_H_
