/*
 * Fits a stored reference face to incoming landmarks and hands back the rotation with the fit's
 * scale divided out. The three process forms narrow step by step: a generic input is tested for
 * being a byte image, the image is then dropped, and the graph form does the work through a
 * virtual call. The one piece of state is refGraph, which must be filled by assignment, by read or
 * by hand before the linear form can run. Assignments are funnelled through a class check to the
 * one overload that copies refGraph.
 */
#include "Kernel/common/src/DetectionFramework/poseestimator.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const int32 kLinearVersion = 100;
const char kLinearProcessSig[] =
    "void vde_LinearPoseEstimator::process( const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA ) const";

// Dereferences the reference, so callers must rule out null first, as read and process do.
bool holdsSpatialGraph(const ebs_ObjectRef& refA) {
  return refA.get()->isA(egp_classIdOf(egp_CID_SpatialGraph));
}

}  // namespace

// ---- vde_PoseEstimator ----

ebs_Object& vde_PoseEstimator::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_PoseEstimator>(objectA, vde_CID_PoseEstimator));
}

vde_PoseEstimator& vde_PoseEstimator::operator=(const vde_PoseEstimator&) { return *this; }

// Compares class only: two linear estimators with different reference faces are still equal, so
// equality cannot reveal a changed face.
bool vde_PoseEstimator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_PoseEstimator));
}

const ebs_ClassId& vde_PoseEstimator::classId() const { return vde_classIdOf(vde_CID_PoseEstimator); }

void vde_PoseEstimator::process(const egp_SpatialGraph&, ets_Float3DMat&) const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "void vde_PoseEstimator::process( const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA ) "
                  "const",
                  classId().name);
}

void vde_PoseEstimator::process(const eim_ByteImage&, const egp_SpatialGraph& graphA,
                                ets_Float3DMat& outPoseMatA) const {
  process(graphA, outPoseMatA);
}

void vde_PoseEstimator::process(const ebs_Object& inputA, const egp_SpatialGraph& graphA,
                                ets_Float3DMat& outPoseMatA) const {
  if (inputA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    process(static_cast<const eim_ByteImage&>(inputA), graphA, outPoseMatA);
    return;
  }
  process(graphA, outPoseMatA);
}

// ---- vde_LinearPoseEstimator ----

vde_LinearPoseEstimator::vde_LinearPoseEstimator(const vde_LinearPoseEstimator& estimatorA)
    : ert_RefCounted(), vde_PoseEstimator(estimatorA) {
  operator=(estimatorA);
}

vde_LinearPoseEstimator::vde_LinearPoseEstimator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_LinearPoseEstimator::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_LinearPoseEstimator>(objectA, vde_CID_LinearPoseEstimator));
}

vde_PoseEstimator& vde_LinearPoseEstimator::operator=(const vde_PoseEstimator& estimatorA) {
  // The cast selects the class-checked overload; passing estimatorA unchanged would call this same
  // function without end.
  operator=(static_cast<const ebs_Object&>(estimatorA));
  return *this;
}

vde_LinearPoseEstimator& vde_LinearPoseEstimator::operator=(const vde_LinearPoseEstimator& estimatorA) {
  if (this == &estimatorA) return *this;
  // The qualified name bypasses virtual dispatch, which would lead back here through the class
  // check and recurse.
  vde_PoseEstimator::operator=(static_cast<const vde_PoseEstimator&>(estimatorA));
  refGraph = estimatorA.refGraph;
  return *this;
}

const ebs_ClassId& vde_LinearPoseEstimator::classId() const { return vde_classIdOf(vde_CID_LinearPoseEstimator); }

esm_OutStream& vde_LinearPoseEstimator::write(esm_OutStream& outA) const {
  // The order of base part, version, label and reference has to match read.
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kLinearVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("ref graph = ");
  outA.writeNested(refGraph);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vde_LinearPoseEstimator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kLinearVersion, true);
  if (vde_internal::isText(inA)) inA.expect("ref graph =");
  // Read aside: a stored reference to anything but a spatial graph is
  // refused and the estimator keeps its reference.
  ebs_ObjectRef stored;
  {
    esm_InStream::Nesting nesting(inA);
    stored.read(inA);
  }
  // A null reference is accepted here and raises only when process is called.
  if (!stored.isNull() && !holdsSpatialGraph(stored)) {
    inA.parseError("esm_InStream& vde_LinearPoseEstimator::read( esm_InStream& inA ): ref graph of class '%s' is "
                   "not an egp_SpatialGraph",
                   stored.get()->classId().name);
  }
  refGraph = stored;
  return inA;
}

void vde_LinearPoseEstimator::process(const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const {
  if (refGraph.isNull()) throw ert_Error("%s:\nref graph missing", kLinearProcessSig);
  // Repeated although read checks too, because refGraph is public and can be set by hand; the cast
  // below relies on it.
  if (!holdsSpatialGraph(refGraph)) {
    throw ert_Error("%s:\nref graph of class '%s' is not an egp_SpatialGraph", kLinearProcessSig,
                    refGraph.get()->classId().name);
  }
  const egp_SpatialGraph& reference = static_cast<const egp_SpatialGraph&>(*refGraph.get());
  ets_Float3DMat m = egp_rigidAlt(reference, graphA).mat;
  // The rows of a scaled rotation all have the scale as length, so the first row is enough: for
  // twice the identity, n is 2 and inv 0.5. An all-zero fit skips the division and is returned as
  // it is.
  float n = static_cast<float>(std::sqrt(static_cast<double>(m.xx * m.xx + m.xy * m.xy + m.xz * m.xz)));
  if (n > 0) {
    float inv = 1.0f / n;
    m = ets_Float3DMat(m.xx * inv, m.xy * inv, m.xz * inv, m.yx * inv, m.yy * inv, m.yz * inv, m.zx * inv,
                       m.zy * inv, m.zz * inv);
  }
  outPoseMatA = m;
}
