// vfr_FeatureVectorCreatorArr: every member creator run on the same face,
// their vectors concatenated in array order (each optionally scaled by its
// member's confidence), then normalised and mapped like a single creator's.
// The confidence is the members' mean weighted by their vector lengths (0
// without any element). Members that are no feature-vector creators, and a
// vector map that is no map, are refused before any member runs. The output
// is reserved to the previous call's length. process keeps work data in the
// object: one thread per array.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATORARR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATORARR_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"

class vfr_FeatureVectorCreatorArr : public vfr_FeatureVectorCreator {
 public:
  vfr_FeatureVectorCreatorArr() {}
  vfr_FeatureVectorCreatorArr(const vfr_FeatureVectorCreatorArr& arrA);
  explicit vfr_FeatureVectorCreatorArr(const ebs_Object& objectA);
  ~vfr_FeatureVectorCreatorArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfr_FeatureVectorCreator& operator=(const vfr_FeatureVectorCreator& creatorA) override;
  virtual vfr_FeatureVectorCreatorArr& operator=(const vfr_FeatureVectorCreatorArr& arrA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  // The defaults again: no confidence weighting, normalised, no reserve.
  void init();
  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;

  ebs_ObjectArr arrE;
  bool weightByConfidenceE = false;
  bool normalizeVectorE = true;
  ebs_ObjectRef vectorMapE;

 private:
  mutable ets_FloatVec workVecE;
  mutable int32 lastSizeE = 0;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATORARR_H_
