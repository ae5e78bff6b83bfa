// Rigid filters smooth the motion of a tracked face: each frame's measured
// graph is reduced to a pose relative to a fixed reference graph (fitted by
// a rigid transform with uniform scale over the common node ids), each pose
// component is smoothed by its own scalar filter (a missing one passes the
// component through), and the output is the centred reference graph carried
// by the smoothed pose. vtr_RigidFilter keeps x, y, log scale and the three
// pose angles (degrees, Euler convention 1; stored 1.01, binary 1.00 read
// with its second version word); vtr_RigidPlanarFilter keeps x, y, log scale
// and the in-plane roll (radians; stored 1.00). Parameters (reference graph,
// scalar filters, smoothness) are owned, cloned on assignment and stored;
// the restart flag, last confidence and pose are run state, changed by the
// const process, never stored or copied. A fit that mirrors or collapses the
// reference (determinant not above 0) or gives a non-finite pose is not fed
// to the scalar filters: that frame's output is the pose predicted to its
// time stamp. References are read whatever they hold; process and predict
// refuse a reference graph the spatial graph's assignment does not take and
// a scalar filter of another family where they use it. Any two filters
// compare equal (class only).
#ifndef KERNEL_COMMON_SRC_TRACKER_RIGIDFILTER_H_
#define KERNEL_COMMON_SRC_TRACKER_RIGIDFILTER_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tracker/interfaces.h"

// What the two rigid filters share; not a class of the table. Each
// filter's own steps (its components, its fit and the transform rebuilt
// from a pose) are reached through DerivedA without virtual calls: the
// filters' table holds only the object's and the filter family's
// operations, then the typed assignment, in the order peers call them.
template <class DerivedA>
class vtr_RigidFilterBase : public vtr_Filter {
 public:
  vtr_RigidFilterBase() {}
  vtr_RigidFilterBase(const vtr_RigidFilterBase& filterA) : ert_RefCounted(), vtr_Filter(filterA) {}

  // Sets the restart flag: the next process restarts the scalar filters.
  void reset() override { restartE = true; }
  // Any value is taken; restarts.
  void smoothness(float smoothnessA) override;
  // Feeds the graph measured at timeStampA and writes the smoothed graph to
  // outGraphA; returns confidenceA. inGraphA may be outGraphA.
  float process(float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override;
  // The reference graph carried by the pose extrapolated to timeA; the last
  // confidence, or 0 (and the centred reference) while restarting.
  float predict(double timeA, egp_SpatialGraph& outGraphA) const override;

  bool restarting() const { return restartE; }
  float lastConfidence() const { return lastConfidenceE; }
  // The pose in the filter's own component order (x, y, log scale, then
  // tilt, pan, roll or the planar roll).
  const float* pose() const { return poseE; }

  ebs_ObjectRef refGraphE;
  ebs_ObjectRef xFilterE;
  ebs_ObjectRef yFilterE;
  ebs_ObjectRef scaleFilterE;
  ebs_ObjectRef rollFilterE;
  float smoothnessE = 1.0f;

 protected:
  // DerivedA provides, not virtual: componentCount(), filterOf(k),
  // measure(centredRef, inGraph, pose) (false when the fit has no valid pose:
  // determinant not above 0, or a non-finite value), transformOf(pose),
  // processSignature() and predictSignature().
  void assignParameters(const vtr_RigidFilterBase& filterA);
  void writeCommon(esm_OutStream& outA, bool withAnglesA, const ebs_ObjectRef* panA,
                   const ebs_ObjectRef* tiltA) const;
  void readCommon(esm_InStream& inA, ebs_ObjectRef* panA, ebs_ObjectRef* tiltA);

  // Run state: room reused by every step's fit (never stored or copied).
  mutable egp_FitWork fitWorkE;

 private:
  // outGraphA: the reference graph centred on its centre of gravity.
  void centredReference(const char* signatureA, egp_SpatialGraph& outGraphA) const;
  // outGraphA (the centred reference) carried by the pose predicted to
  // timeA; the last confidence, or 0 while restarting.
  float predictCentred(double timeA, egp_SpatialGraph& outGraphA) const;

  const DerivedA& self() const { return static_cast<const DerivedA&>(*this); }

  mutable bool restartE = true;
  mutable float lastConfidenceE = 0.0f;
  mutable float poseE[6] = {};
};

class vtr_RigidFilter : public vtr_RigidFilterBase<vtr_RigidFilter> {
 public:
  vtr_RigidFilter() {}
  vtr_RigidFilter(const vtr_RigidFilter& filterA);
  explicit vtr_RigidFilter(const ebs_Object& objectA);
  ~vtr_RigidFilter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vtr_Filter& operator=(const vtr_Filter& filterA) override;
  virtual vtr_RigidFilter& operator=(const vtr_RigidFilter& filterA);

  ebs_ObjectRef panFilterE;
  ebs_ObjectRef tiltFilterE;

 protected:
  friend class vtr_RigidFilterBase<vtr_RigidFilter>;
  int32 componentCount() const { return 6; }
  const ebs_ObjectRef& filterOf(int32 componentA) const;
  bool measure(const egp_SpatialGraph& centredRefA, const egp_SpatialGraph& inGraphA, float* poseA) const;
  ets_Float3DAlt transformOf(const float* poseA) const;
  const char* processSignature() const;
  const char* predictSignature() const;
};

class vtr_RigidPlanarFilter : public vtr_RigidFilterBase<vtr_RigidPlanarFilter> {
 public:
  vtr_RigidPlanarFilter() {}
  vtr_RigidPlanarFilter(const vtr_RigidPlanarFilter& filterA);
  explicit vtr_RigidPlanarFilter(const ebs_Object& objectA);
  ~vtr_RigidPlanarFilter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vtr_Filter& operator=(const vtr_Filter& filterA) override;
  virtual vtr_RigidPlanarFilter& operator=(const vtr_RigidPlanarFilter& filterA);

 protected:
  friend class vtr_RigidFilterBase<vtr_RigidPlanarFilter>;
  int32 componentCount() const { return 4; }
  const ebs_ObjectRef& filterOf(int32 componentA) const;
  bool measure(const egp_SpatialGraph& centredRefA, const egp_SpatialGraph& inGraphA, float* poseA) const;
  ets_Float3DAlt transformOf(const float* poseA) const;
  const char* processSignature() const;
  const char* predictSignature() const;
};

// Both are built once, with the filters.
extern template class vtr_RigidFilterBase<vtr_RigidFilter>;
extern template class vtr_RigidFilterBase<vtr_RigidPlanarFilter>;

#endif  // KERNEL_COMMON_SRC_TRACKER_RIGIDFILTER_H_
