// vpf_LogisticFeature: a projection of the normalised byte patch onto a
// weight pattern held as one byte per pixel (weight = lowest + ffc x byte),
// minus a threshold, squashed to post fac x tanh(v / 2). read takes the
// stored form as it is; a pattern of fewer than W x H bytes projects
// nothing. create refuses a weight count other than W x H and stores ffc 0
// and sum 0 for equal weights (no 1 / 0). Rows are read imageWidthA bytes
// apart. Byte patches only. Evaluation changes nothing.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_LOGISTICFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_LOGISTICFEATURE_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class ets_FloatVec;

class vpf_LogisticFeature : public vpf_Feature {
 public:
  vpf_LogisticFeature() {}
  vpf_LogisticFeature(const vpf_LogisticFeature& featureA) : ert_RefCounted(), vpf_Feature() { operator=(featureA); }
  explicit vpf_LogisticFeature(const ebs_Object& objectA) { operator=(objectA); }
  vpf_LogisticFeature(ets_FloatVec& vecA, float thrA, int32 patchWidthA, int32 patchHeightA, float postFacA) {
    create(vecA, thrA, patchWidthA, patchHeightA, postFacA);
  }
  ~vpf_LogisticFeature() override {}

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
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  virtual vpf_LogisticFeature& operator=(const vpf_LogisticFeature& featureA);

  void create(ets_FloatVec& vecA, float thrA, int32 patchWidthA, int32 patchHeightA, float postFacA);
  // The pattern as a BMP picture (diagnostics).
  void saveDataImage(const char* fileA) const;

  ebs_ByteArr dataE;
  float ffcE = 0.0f;
  float sumE = 0.0f;
  float thrE = 0.0f;
  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  float postFacE = 1.0f;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_LOGISTICFEATURE_H_
