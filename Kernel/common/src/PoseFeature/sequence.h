// vpf_Sequence: a staged classifier over byte patches. Its stages are other
// pose features of one patch size (deep copies it owns), evaluated in order
// on the same patch with the same mean and inverse deviation; the running
// sum is checked against optional rejection and acceptance thresholds after
// each stage, rejection first. With normalizedOutputE the result lies in
// three bands: rejected [-1.5, -0.5], undecided (-0.5, 0.5), accepted
// [0.5, 1.5]. read takes the stages as stored; the evaluation refuses a
// stage that is no pose feature or is larger than the sequence's patch. No
// summed-area form, graph or turns. Evaluation writes nothing here (stages
// may fill their own caches): one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_SEQUENCE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_SEQUENCE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_Sequence : public vpf_Feature {
 public:
  vpf_Sequence() {}
  vpf_Sequence(const vpf_Sequence& sequenceA) : ert_RefCounted(), vpf_Feature() { operator=(sequenceA); }
  explicit vpf_Sequence(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_Sequence() override {}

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
  // An empty sequence gives 0 in either mode.
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  virtual vpf_Sequence& operator=(const vpf_Sequence& sequenceA);

  // Appends a copy; the first stage sets the patch size, later ones must
  // match it (refused, nothing changed). Thresholds are the caller's.
  void add(const vpf_Feature& featureA);

  ebs_ObjectArr featureArrE;
  ebs_FloatArr accThrArrE;
  ebs_FloatArr rejThrArrE;
  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  bool normalizedOutputE = false;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_SEQUENCE_H_
