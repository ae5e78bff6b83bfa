// vpf_PyramidSatFeature: one or several pose-specific main features (each
// with its pose, landmark graph and weight) scanned over a summed-area-table
// scanner's level, optionally only in the stride blocks around coarse grid
// points where a single pre feature scores above a threshold. Every accepted
// window becomes a detection with its pose, the feature's roll and the
// graph's index in the detector's list (-1 before setGraphId). A pose
// feature holds several of them, one per roll angle of a quarter turn, and
// prepares turned copies through rotate. init shares the referenced features
// into the prepared arrays, marked current before its checks; it refuses
// counts that do not match and objects that are not features (a scan would
// cast them), filling the main array only once all checks passed.
// Evaluated only through scan. The const preparation calls change mutable
// state and the held features: one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_PYRAMIDSATFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_PYRAMIDSATFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

class vpf_SatScanner;

class vpf_PyramidSatFeature : public vpf_Feature {
 public:
  vpf_PyramidSatFeature() {}
  vpf_PyramidSatFeature(const vpf_PyramidSatFeature& featureA) : ert_RefCounted(), vpf_Feature() {
    operator=(featureA);
  }
  explicit vpf_PyramidSatFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_PyramidSatFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vpf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Ends with init: a model whose counts do not match is refused here.
  esm_InStream& read(esm_InStream& inA) override;
  vpf_Feature& operator=(const vpf_Feature& featureA) override {
    operator=(static_cast<const ebs_Object&>(featureA));
    return *this;
  }
  // Those of the main feature or element 0 of its collection; an empty
  // collection counts as missing.
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  bool hasRollFeatures() const override;
  using vpf_Feature::activity;
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  // Mirrors the features (turning them by twice their pose's roll), the
  // poses' pan and the graphs, then prepares again.
  void mirrorX() override;
  virtual vpf_PyramidSatFeature& operator=(const vpf_PyramidSatFeature& featureA);

  void init() const;
  // Appends a copy of every pose's graph to graphListA and records its index.
  void setGraphId(ebs_ObjectList& graphListA) const;
  // On the prepared arrays as they are (init is not called).
  void scan(const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA, float minVarA) const;
  void compactFeatures() const;
  // Turns every prepared feature by quarterTurnsA (right when positive) and
  // sets the roll written into detections.
  void rotate(int32 quarterTurnsA, float rollDegA) const;

  const ebs_ObjectArr& preFeatureArr() const { return preFeatureArrE; }
  const ebs_ObjectArr& mainFeatureArr() const { return mainFeatureArrE; }
  const ebs_IntArr& graphIdArr() const { return graphIdArrE; }
  float rollDeg() const { return rollDegE; }
  // The pose feature sets the roll of the elements it shares and makes
  // them prepare again.
  void setRoll(float rollDegA) const {
    rollDegE = rollDegA;
    initializedE = false;
  }

  int32 preScanStrideE = 1;
  float preScanActivityE = 0.0f;
  mutable ebs_ObjectRef preFeatureRefE;
  mutable ebs_ObjectRef mainFeatureRefE;
  ets_Float3DVecArr mainPoseListE;
  ebs_ObjectList mainGraphListE;
  mutable ebs_FloatArr mainWeightArrE;

 private:
  mutable ebs_ObjectArr preFeatureArrE;
  mutable ebs_ObjectArr mainFeatureArrE;
  mutable bool initializedE = false;
  mutable float rollDegE = 0.0f;
  mutable ebs_IntArr graphIdArrE;
};

// The text form's feature reference reader: empty, a feature, or a
// collection (held as an array of copies); anything else is refused.
void vpf_PyramidSatFeature_readFeature(esm_InStream& inA, ebs_ObjectRef& refA);

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_PYRAMIDSATFEATURE_H_
