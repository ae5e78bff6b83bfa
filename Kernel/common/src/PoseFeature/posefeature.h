// vpf_PoseFeature: one object pose at every roll of the circle. Its list of
// n pyramid features covers a quarter turn (element i for roll i * 90 / n);
// for a requested roll range it prepares one pyramid feature per grid angle
// inside the range (the list's own element within the first quarter, a
// turned clone elsewhere), scans them all over a scanner level, merges
// overlapping detections and refines their rolls with an optional roll
// estimator. It also carries what the detectors read to set up a channel:
// a reference graph with two reference node ids, a hit limit, a mirror flag
// and a reference distance factor. Evaluated only through scan. Preparation
// is marked current before its checks (an empty list or a foreign element
// leaves the earlier preparation in use), not when a pyramid feature fails
// to prepare or turn; odd quarter turns of non-square features are
// refused. A failed read keeps the fields read before the failure. The const calls change the shared pyramid features:
// one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_SatScanner;

class vpf_PoseFeature : public vpf_Feature {
 public:
  vpf_PoseFeature() {}
  vpf_PoseFeature(const vpf_PoseFeature& featureA) : ert_RefCounted(), vpf_Feature() { operator=(featureA); }
  explicit vpf_PoseFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_PoseFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vpf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vpf_Feature& operator=(const vpf_Feature& featureA) override {
    operator=(static_cast<const ebs_Object&>(featureA));
    return *this;
  }
  // Those of the first pyramid feature.
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  bool hasRollFeatures() const override { return pyramidFeatureList.size() > 0; }
  using vpf_Feature::activity;
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  void mirrorX() override;
  virtual vpf_PoseFeature& operator=(const vpf_PoseFeature& featureA);

  void setGraphId(ebs_ObjectList& graphListA) const;
  // The number of pyramid features converted.
  int32 compactFeatures() const;
  void init() const;
  // infoArrA gets the merged detections of the scanner's current level.
  void scan(const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA, float rollStartDegA,
            float rollRangeDegA, float overlapThrA, float minVarA) const;

  // The prepared pyramid features, in increasing roll.
  const ebs_ObjectArr& compactFeatureArr() const { return compactFeatureArrE; }

  ebs_ObjectList pyramidFeatureList;
  ebs_ObjectRef rollEstimatorRefE;
  int32 refId1E = 0;
  int32 refId2E = 1;
  egp_SpatialGraph refGraphE;
  int32 hitLimitE = 3;
  bool mirrorXFlagE = false;
  float refDistanceScaleFactorE = 1.0f;
  mutable float rollStartDegE = 0.0f;
  mutable float rollRangeDegE = 0.0f;

 private:
  mutable ebs_ObjectArr compactFeatureArrE;
  mutable bool initializedE = false;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_H_
