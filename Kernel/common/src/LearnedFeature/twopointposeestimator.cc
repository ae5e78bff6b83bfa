#include "Kernel/common/src/LearnedFeature/twopointposeestimator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace {

const int32 kVersion = 100;
const char kProcessSig[] =
    "void vlf_TwoPointPoseEstimator::process( const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA ) const";

const egp_SpatialGraph& modelGraph(const ebs_ObjectRef& refA, int32 whichA) {
  const egp_SpatialGraph* graph = vlf_internal::heldAs<egp_SpatialGraph>(refA, egp_classIdOf(egp_CID_SpatialGraph));
  if (graph == nullptr) throw ert_Error("%s:\nmissing or incorrect graph %i", kProcessSig, whichA);
  return *graph;
}

// The position of the model node idA; an id that names no node raises
// instead of reading past the node list.
const ets_Float3DVec& modelPoint(const egp_SpatialGraph& graphA, int32 idA, int32 whichA) {
  const int32 index = graphA.nodeIndex(idA);
  if (index < 0) throw ert_Error("%s:\nid %i is no node of graph %i", kProcessSig, idA, whichA);
  return graphA.node(index).position;
}

struct Wide {
  double x, y, z;
};

Wide carried(const ets_Float3DAlt& altA, const ets_Float3DVec& pA) {
  const ets_Float3DMat& m = altA.mat;
  const double x = pA.x, y = pA.y, z = pA.z;
  return {m.xx * x + m.xy * y + m.xz * z + altA.vec.x, m.yx * x + m.yy * y + m.yz * z + altA.vec.y,
          m.zx * x + m.zy * y + m.zz * z + altA.vec.z};
}

// The unit direction from A1 p1 to A2 p2 (its depth rebuilt from the model
// distance when correctionA is set), all in double.
ets_Float3DVec wideDirection(const ets_Float3DAlt& a1A, const ets_Float3DVec& p1A, const ets_Float3DAlt& a2A,
                             const ets_Float3DVec& p2A, bool correctionA) {
  const Wide q1 = carried(a1A, p1A);
  const Wide q2 = carried(a2A, p2A);
  Wide d = {q2.x - q1.x, q2.y - q1.y, q2.z - q1.z};
  if (correctionA) {
    const double sx = static_cast<double>(p2A.x) - p1A.x, sy = static_cast<double>(p2A.y) - p1A.y,
                 sz = static_cast<double>(p2A.z) - p1A.z;
    const double l = std::sqrt(sx * sx + sy * sy + sz * sz) * vlf_internal::firstRowLength(a1A.mat);
    d.z = std::sqrt(std::max(l * l - d.x * d.x - d.y * d.y, 0.0));
  }
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length > 0.0)) return ets_Float3DVec(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
  return ets_Float3DVec(static_cast<float>(d.x / length), static_cast<float>(d.y / length),
                        static_cast<float>(d.z / length));
}

}  // namespace

vlf_TwoPointPoseEstimator::vlf_TwoPointPoseEstimator(const vlf_TwoPointPoseEstimator& estimatorA)
    : ert_RefCounted(), vde_PoseEstimator(estimatorA) {
  operator=(estimatorA);
}

vlf_TwoPointPoseEstimator::vlf_TwoPointPoseEstimator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_TwoPointPoseEstimator::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_TwoPointPoseEstimator>(objectA, vlf_CID_TwoPointPoseEstimator));
}

vde_PoseEstimator& vlf_TwoPointPoseEstimator::operator=(const vde_PoseEstimator& estimatorA) {
  operator=(static_cast<const ebs_Object&>(estimatorA));
  return *this;
}

vlf_TwoPointPoseEstimator& vlf_TwoPointPoseEstimator::operator=(const vlf_TwoPointPoseEstimator& estimatorA) {
  if (this == &estimatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerGraph1 = graph1E.ptr();
  const ebs_ObjectPtr formerGraph2 = graph2E.ptr();
  vde_PoseEstimator::operator=(static_cast<const vde_PoseEstimator&>(estimatorA));
  graph1E = estimatorA.graph1E;
  graph2E = estimatorA.graph2E;
  id1E = estimatorA.id1E;
  id2E = estimatorA.id2E;
  sphericZCorrectionE = estimatorA.sphericZCorrectionE;
  return *this;
}

const ebs_ClassId& vlf_TwoPointPoseEstimator::classId() const {
  return vlf_classIdOf(vlf_CID_TwoPointPoseEstimator);
}

esm_OutStream& vlf_TwoPointPoseEstimator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vlf_internal::writeField(outA, "graph 1 =              ", graph1E);
  vlf_internal::writeField(outA, "graph 2 =              ", graph2E);
  vlf_internal::writeField(outA, "id 1 =                 ", id1E);
  vlf_internal::writeField(outA, "id 2 =                 ", id2E);
  vlf_internal::writeField(outA, "spheric z correction = ", sphericZCorrectionE);
  return outA;
}

esm_InStream& vlf_TwoPointPoseEstimator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  vlf_internal::readField(inA, "graph 1 =", graph1E);
  vlf_internal::readField(inA, "graph 2 =", graph2E);
  vlf_internal::readField(inA, "id 1 =", id1E);
  vlf_internal::readField(inA, "id 2 =", id2E);
  vlf_internal::readField(inA, "spheric z correction =", sphericZCorrectionE);
  return inA;
}

void vlf_TwoPointPoseEstimator::process(const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const {
  const egp_SpatialGraph& model1 = modelGraph(graph1E, 1);
  const egp_SpatialGraph& model2 = modelGraph(graph2E, 2);
  const ets_Float3DVec p1 = modelPoint(model1, id1E, 1);
  const ets_Float3DVec p2 = modelPoint(model2, id2E, 2);
  const ets_Float3DAlt a1 = egp_rigidAlt(model1, graphA);
  const ets_Float3DAlt a2 = egp_rigidAlt(model2, graphA);
  const ets_Float3DVec q1 = a1.mat * p1 + a1.vec;
  const ets_Float3DVec q2 = a2.mat * p2 + a2.vec;
  ets_Float3DVec d = q2 - q1;
  if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) {
    // Points near the float range's end (model nodes at +-2e38 one side
    // each) made q2 - q1, or a carried point itself, infinite and the
    // direction no number: there it is formed again in double, where only
    // its direction is kept.
    d = wideDirection(a1, p1, a2, p2, sphericZCorrectionE);
  } else if (sphericZCorrectionE) {
    auto square = [](float vA) { return static_cast<double>(vA) * vA; };
    const float scale = vlf_internal::firstRowLength(a1.mat);
    const ets_Float3DVec span = p2 - p1;
    const double length = std::sqrt(square(span.x) + square(span.y) + square(span.z));
    const float expected = static_cast<float>(length * scale);
    const float depth2 = expected * expected - d.x * d.x - d.y * d.y;
    if (std::isfinite(depth2)) {
      d.z = std::sqrt(std::max(depth2, 0.0f));
    } else {
      // Squares past the float range (inf - inf is no number, and then so
      // is the whole direction): formed again in double, a depth beyond
      // the float range held at its end (only the direction counts).
      const double l = length * scale;
      const double depth = std::sqrt(std::max(l * l - square(d.x) - square(d.y), 0.0));
      d.z = static_cast<float>(std::min(depth, static_cast<double>(FLT_MAX)));
    }
  }
  d.normalize();
  // Rows from the fixed axes as they are: only d = (0, 0, 1) gives a rotation.
  const ets_Float3DVec row2 = d.cross(ets_Float3DVec(1.0f, 0.0f, 0.0f));
  const ets_Float3DVec row1 = ets_Float3DVec(0.0f, 1.0f, 0.0f).cross(d);
  outPoseMatA = ets_Float3DMat(row1.x, row1.y, row1.z, row2.x, row2.y, row2.z, d.x, d.y, d.z);
}
