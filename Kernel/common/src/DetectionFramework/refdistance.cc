/*
 * Finds two nodes of a spatial graph by id and measures how far apart they are. Both measuring
 * methods go through findPair, which scans the graph once and hands back copies of the two
 * positions, so the graph itself stays unchanged. The result is -1 when no pair is found, a value
 * no real distance can take. The stored reference value takes no part in the measuring; it is only
 * copied, written and read along with the ids.
 */
#include "Kernel/common/src/DetectionFramework/refdistance.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

const int32 kRefDistanceVersion = 100;

// The positions of the first node pair (id1, id2) met in node order; a later
// node of an already met id replaces its position until the pair is whole.
bool findPair(const egp_SpatialGraph& graphA, int32 id1A, int32 id2A, ets_Float3DVec& p1A, ets_Float3DVec& p2A) {
  bool met1 = false, met2 = false;
  int32 n = graphA.numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    const egp_SpatialNode& node = graphA.node(i);
    // With equal ids this branch takes each match, so met2 stays false and the scan ends without a
    // pair.
    if (node.id == id1A) {
      p1A = node.position;
      // The scan stops at the node that completes the pair. For the pair (0, 1) and node ids 0, 1,
      // 1 it returns at the second node, and the third is not looked at.
      if (met2) return true;
      met1 = true;
    } else if (node.id == id2A) {
      p2A = node.position;
      if (met1) return true;
      met2 = true;
    }
  }
  return false;
}

}  // namespace

vde_RefDistance::vde_RefDistance(const vde_RefDistance& distanceA) : ert_RefCounted(), ebs_Object(distanceA) {
  operator=(distanceA);
}

vde_RefDistance::vde_RefDistance(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_RefDistance::operator=(const ebs_Object& objectA) {
  // The checked cast yields a vde_RefDistance, so this call picks the typed overload below and
  // does not come back here.
  return operator=(vde_internal::assignable<vde_RefDistance>(objectA, vde_CID_RefDistance));
}

vde_RefDistance& vde_RefDistance::operator=(const vde_RefDistance& distanceA) {
  if (this == &distanceA) return *this;
  set(distanceA.id1, distanceA.id2, distanceA.value);
  return *this;
}

bool vde_RefDistance::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_RefDistance));
}

const ebs_ClassId& vde_RefDistance::classId() const { return vde_classIdOf(vde_CID_RefDistance); }

esm_OutStream& vde_RefDistance::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kRefDistanceVersion, true);
  writeField(outA, "id1 =  ", id1);
  writeField(outA, "id2 =  ", id2);
  writeField(outA, "value = ", value);
  return outA;
}

esm_InStream& vde_RefDistance::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kRefDistanceVersion, true);
  // Read into a copy: a cut or refused form left a pair of one stored id
  // and one former id.
  vde_RefDistance stored(*this);
  readField(inA, "id1 =", stored.id1);
  readField(inA, "id2 =", stored.id2);
  readField(inA, "value =", stored.value);
  *this = stored;
  return inA;
}

float vde_RefDistance::distance(const egp_SpatialGraph& graphA) const {
  ets_Float3DVec p1, p2;
  if (!findPair(graphA, id1, id2, p1, p2)) return -1.0f;
  return static_cast<float>((p1 - p2).norm());
}

float vde_RefDistance::distanceXY(const egp_SpatialGraph& graphA) const {
  ets_Float3DVec p1, p2;
  if (!findPair(graphA, id1, id2, p1, p2)) return -1.0f;
  // Flattening both local copies after the search leaves x and y alone in the norm: (0, 0, 0) to
  // (3, 4, 12) gives 5 here and 13 in distance.
  p1.z = 0;
  p2.z = 0;
  return static_cast<float>((p1 - p2).norm());
}
