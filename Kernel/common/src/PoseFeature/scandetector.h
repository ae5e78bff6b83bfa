// vpf_ScanDetector: finds objects of one kind by walking a window over the
// multi-scale bit image of a vpf_Scanner and rating it with a list of bit
// features, each with its own bit parameters (radii). The first feature
// rates every window of a scale (or, with a pre-scan stride above 1, every
// stride-th window with its first "pre scan level" stages, each hit then
// moved to the best window of its neighbourhood rated whole); the further
// features and an optional pose feature on the gray work image confirm the
// candidates in turn, the score being the running mean of the stage
// activities. Survivors become (x, y, scale) upper-left corners in input
// pixels, thinned by overlap within and across scales; a scan without
// survivors answers the best rejected window. A second process checks given
// windows with the bit features only.
//
// init refuses a detector it cannot run and is marked done only when it
// succeeded: no feature (or an empty list), elements of other classes, bit
// parameter and feature lists of unequal length, features wider than the
// window, a pose feature larger than the window, and a first feature that is
// no vbf_Sequence when the pre-scan stride is above 1. The pre-scan rates
// the shared first feature through a stage limit, so the cascade is never
// cut. Reference distances must be positive; the position check
// gives the scanner its first scale back on every exit. The region forms of
// vde_Detector are not provided (the base answers "function is not
// implemented"). process is const but rewrites the scanner and the working
// arrays: one detector serves one thread.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_SCANDETECTOR_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_SCANDETECTOR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/feature.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/PoseFeature/scanner.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

class vbf_ScanDetector;

class vpf_ScanDetector : public vde_Detector {
 public:
  vpf_ScanDetector() {}
  vpf_ScanDetector(const vpf_ScanDetector& detectorA) : ert_RefCounted(), vde_Detector() { operator=(detectorA); }
  explicit vpf_ScanDetector(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_ScanDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vde_Detector::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  vde_Detector& operator=(const vde_Detector& detectorA) override {
    operator=(static_cast<const ebs_Object&>(detectorA));
    return *this;
  }
  // The stored size unless -1, else the first bit feature's; -1 without a
  // feature (init then reports it).
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  const egp_SpatialGraph& refGraph() const override;
  void setRange(float minDistA, float maxDistA) override;
  using vde_Detector::process;
  virtual vpf_ScanDetector& operator=(const vpf_ScanDetector& detectorA);
  virtual vpf_ScanDetector& operator=(const vbf_ScanDetector& detectorA);
  // The whole image; returns the number of entries (at least 1).
  virtual int32 process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA) const;
  // The windows of inUlsArrA (ascending scales); 0 for none given.
  virtual int32 process(const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA,
                        ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& actArrA) const;

  // Appends copies of a bit-parameter set and its feature.
  void add(const vbf_BitParam& bitParamA, const vbf_Feature& featureA);
  void init() const;
  bool initialized() const { return initializedE; }
  float rangeMinScale() const { return rangeMinScaleE; }
  float rangeMaxScale() const { return rangeMaxScaleE; }
  const vpf_Scanner& scanner() const { return scannerE; }

  int32 patchWidthE = -1;
  int32 patchHeightE = -1;
  float minDefScaleE = 1.0f;
  float maxDefScaleE = -1.0f;
  float scaleStepE = 1.07177f;
  float overlapThrE = 0.25f;
  int32 borderWidthE = 6;
  int32 borderHeightE = 8;
  ebs_ObjectRef bitParamE;  // a vbf_BitParam or a collection of them
  ebs_ObjectRef featureE;   // a vbf_Feature or a collection of them
  ebs_ObjectRef refGraphE;
  int32 refId1E = 0;
  int32 refId2E = 1;
  int32 preScanStrideE = 1;
  int32 preScanLevelE = 0;
  bool preFilterE = false;
  ebs_ObjectRef patchFeatureE;  // an optional vpf_Feature

 private:
  const vbf_Feature& feature(int32 kA) const { return static_cast<const vbf_Feature&>(featureArrE.object(kA)); }
  const vbf_BitParam& bitParam(int32 kA) const {
    return static_cast<const vbf_BitParam&>(bitParamArrE.object(kA));
  }
  // Whole-image index as an upper-left corner in input pixels.
  ets_Float3DVec corner(int64 indexA) const;
  // Candidates at the current scale rated by the first feature.
  void firstStage(float& bestA, int32& bestIndexA) const;
  // Keeps the candidates whose activity aA(j) is above 0, with the running
  // mean (or aA itself for the first stage of a check); updates the stage best.
  template <class Rate>
  void confirm(Rate rateA, bool firstA, float& bestA, int32& bestIndexA) const;
  void report(ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA) const;

  mutable bool initializedE = false;
  mutable float rangeMinScaleE = -1.0f;
  mutable float rangeMaxScaleE = -1.0f;
  mutable vpf_Scanner scannerE;
  mutable ebs_IntArr posArrE;
  mutable ebs_FloatArr actArrE;
  mutable ebs_ObjectArr featureArrE;
  mutable ebs_ObjectArr bitParamArrE;
  mutable eim_ByteImage workImageE;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_SCANDETECTOR_H_
