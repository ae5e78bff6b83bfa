// vpf_SatFeature: the composite feature the summed-area-table detectors scan
// with. A main feature (one feature, or a collection of k features for the
// rolls j * 90 / k of a quarter turn), an optional cheaper pre feature
// scanned on a coarse grid (the main feature then only runs in the blocks
// it passes), an optional roll estimator refining each detection's roll and
// a reference graph. For a roll range it scans turned copies for every grid
// angle inside it; the copies are cached until the range or the feature
// changes. It is evaluated only through scan: the single-window activities
// raise. init marks the caches current before its checks (again stale when
// a build fails midway, leaving empty entries), and refuses what would
// evaluate outside the caller's window or a missing feature (a pre
// collection shorter than the main one, a pre-scan stride without a pre
// feature, an odd quarter turn of a non-square feature). A refused read
// leaves the feature as it was.
// scan, init and mirrorX change the caches and the shared elements' counts:
// one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_SATFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_SATFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_SatScanner;

class vpf_SatFeature : public vpf_Feature {
 public:
  vpf_SatFeature() {}
  vpf_SatFeature(const vpf_SatFeature& featureA) : ert_RefCounted(), vpf_Feature() { operator=(featureA); }
  explicit vpf_SatFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_SatFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vpf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vpf_Feature& operator=(const vpf_Feature& featureA) override {
    operator=(static_cast<const ebs_Object&>(featureA));
    return *this;
  }
  // Those of the main feature (element 0 of a collection).
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  bool hasGraph() const override;
  const egp_SpatialGraph& graph() const override;
  // A main collection: one feature per roll angle.
  bool hasRollFeatures() const override;
  using vpf_Feature::activity;
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  void mirrorX() override;
  virtual vpf_SatFeature& operator=(const vpf_SatFeature& featureA);

  // The detections of the scanner's current scale into infoArrA; bestInfoA
  // takes every window scoring above it.
  void scan(const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA, float rollStartA,
            float rollRangeA, float overlapThrA, float minContrastA) const;
  // Rectangle features among the pre and main features become compact ones.
  void compactFeatures();
  // k; 0 for a single main feature.
  int32 rollFeatures() const;
  void init() const;
  // The caches as init or mirrorX built them: angle and features per entry.
  const ebs_FloatArr& rollAngleArr() const { return rollAngleArrE; }
  const ebs_ObjectArr& rollMainFeatureArr() const { return rollMainFeatureArrE; }
  const ebs_ObjectArr& rollPreFeatureArr() const { return rollPreFeatureArrE; }

  int32 preScanStrideE = 1;
  float preScanActivityE = 0.0f;
  ebs_ObjectRef graphRefE;
  ebs_ObjectRef preFeatureRefE;
  ebs_ObjectRef mainFeatureRefE;
  ebs_ObjectRef rollEstimatorRefE;
  mutable float rollStartE = 0.0f;
  mutable float rollRangeE = 0.0f;

 private:
  // The stored form into this feature as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  void buildRollFeatures(ebs_ObjectArr& rollArrA, const ebs_Object& featureA) const;
  void scanRoll(int32 rollIndexA, const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA,
                float minContrastA) const;
  // The pre feature fits the main one: with k > 0 a collection of at least
  // k features; with a stride above 1 it exists.
  void checkPreFeature(int32 kA, const char* signatureA) const;
  // Whether a pre feature is attached and every cache entry holds one.
  bool preCacheCovers() const;

  mutable ebs_ObjectArr rollPreFeatureArrE;
  mutable ebs_ObjectArr rollMainFeatureArrE;
  mutable ebs_FloatArr rollAngleArrE;
  mutable bool initializedE = false;
};

// The text-form readers of the graph and feature references: a collection
// of features becomes an array of copies; other classes are refused.
void vpf_SatFeature_readGraph(esm_InStream& inA, ebs_ObjectRef& refA);
void vpf_SatFeature_readFeature(esm_InStream& inA, ebs_ObjectRef& refA);

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_SATFEATURE_H_
