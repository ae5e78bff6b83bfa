/*
 * Merges two landmark graphs into one by matching nodes on their id. The public merge protects an
 * output that is also an input and leaves the work to mergeInto, which blends the principal
 * matrices, then walks the first graph and, if asked to, the second. Both balances are the share
 * of the second graph: 0 gives the first graph's values, 1 the second's. The remaining methods
 * copy, write and read the four settings that steer this.
 */
#include "Kernel/common/src/DetectionFramework/stdgraphmerger.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"

using vde_internal::writeField;

namespace {

const int32 kStdGraphMergerVersion = 100;

// keepA * aA + weightA * bA. A balance outside 0 to 1 extrapolates, and on
// values near the float range's end (1.5e38 and 1.6e38 at balance 3) a
// product ran past the range: the blend came out infinite or NaN though it
// lies within it. Only such a blend is redone in double.
float mixed(float keepA, float aA, float weightA, float bA) {
  // At balance 3 the first graph's share is -2. For 1.5e38 and 1.6e38 the products are -3e38 and
  // 4.8e38; the second is past the float range of about 3.4e38, while the sum, 1.8e38, fits.
  float r = keepA * aA + weightA * bA;
  // An input that is itself infinite or NaN keeps the float result, as double could not make it
  // finite.
  if (!std::isfinite(r) && std::isfinite(keepA) && std::isfinite(aA) && std::isfinite(weightA) &&
      std::isfinite(bA)) {
    // Casting one factor of each product is enough, because the other is then widened too and the
    // sum is also formed in double.
    r = static_cast<float>(static_cast<double>(keepA) * aA + static_cast<double>(weightA) * bA);
  }
  return r;
}

ets_Float3DVec blend(const ets_Float3DVec& aA, const ets_Float3DVec& bA, float weightA) {
  // The two weights add up to 1. With weight 0.25, the coordinates 2 and 6 give 0.75 * 2 + 0.25 *
  // 6 = 3.
  float keep = 1.0f - weightA;
  return ets_Float3DVec(mixed(keep, aA.x, weightA, bA.x), mixed(keep, aA.y, weightA, bA.y),
                        mixed(keep, aA.z, weightA, bA.z));
}

void appendNode(egp_SpatialGraph& graphA, int32 idA, const ets_Float3DVec& positionA) {
  egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graphA.appendNode());
  node.id = idA;
  node.position = positionA;
}

}  // namespace

vde_StdGraphMerger::vde_StdGraphMerger(const vde_StdGraphMerger& mergerA)
    : ert_RefCounted(), egp_GraphMerger(mergerA) {
  operator=(mergerA);
}

vde_StdGraphMerger::vde_StdGraphMerger(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_StdGraphMerger::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_StdGraphMerger>(objectA, vde_CID_StdGraphMerger));
}

egp_GraphMerger& vde_StdGraphMerger::operator=(const egp_GraphMerger& mergerA) {
  // The cast selects the class-checked overload. Without it this operator would call itself
  // without end.
  operator=(static_cast<const ebs_Object&>(mergerA));
  return *this;
}

vde_StdGraphMerger& vde_StdGraphMerger::operator=(const vde_StdGraphMerger& mergerA) {
  if (this == &mergerA) return *this;
  useUnmatched1 = mergerA.useUnmatched1;
  useUnmatched2 = mergerA.useUnmatched2;
  matBalance = mergerA.matBalance;
  nodeBalance = mergerA.nodeBalance;
  return *this;
}

const ebs_ClassId& vde_StdGraphMerger::classId() const { return vde_classIdOf(vde_CID_StdGraphMerger); }

esm_OutStream& vde_StdGraphMerger::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kStdGraphMergerVersion, true);
  writeField(outA, "use unmatched 1 = ", useUnmatched1);
  writeField(outA, "use unmatched 2 = ", useUnmatched2);
  writeField(outA, "mat balance =     ", matBalance);
  writeField(outA, "node balance =    ", nodeBalance);
  return outA;
}

esm_InStream& vde_StdGraphMerger::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kStdGraphMergerVersion, true);
  // Read into a copy: a cut or refused form left the settings before the
  // refusal read and the others as they were, a merger of neither.
  vde_StdGraphMerger stored(*this);
  // The binary form has no keys, so the four values are read by position and in the order write
  // puts them.
  if (!vde_internal::isText(inA)) {
    inA.read(stored.useUnmatched1);
    inA.read(stored.useUnmatched2);
    inA.read(stored.matBalance);
    inA.read(stored.nodeBalance);
  } else {
    // A key that does not match leaves its setting at the value copied from this object. A text
    // holding only "node balance = 0.75" changes that one setting.
    if (inA.match("use unmatched 1 =")) inA.read(stored.useUnmatched1);
    if (inA.match("use unmatched 2 =")) inA.read(stored.useUnmatched2);
    if (inA.match("mat balance =")) inA.read(stored.matBalance);
    if (inA.match("node balance =")) inA.read(stored.nodeBalance);
  }
  *this = stored;
  return inA;
}

void vde_StdGraphMerger::merge(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
                               egp_SpatialGraph& outGraphA) const {
  // Emptying an output that is also an input would lose that input.
  if (&outGraphA == &graph1A || &outGraphA == &graph2A) {
    // The inputs stay intact until the merge is complete; only then is the result copied over the
    // one that doubles as output.
    egp_SpatialGraph merged;
    mergeInto(graph1A, graph2A, merged);
    outGraphA = merged;
    return;
  }
  mergeInto(graph1A, graph2A, outGraphA);
}

void vde_StdGraphMerger::mergeInto(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
                                   egp_SpatialGraph& outGraphA) const {
  // The output is emptied before the inputs are read, so it must not be one of them; merge sees to
  // that.
  outGraphA.free();
  const ets_Float3DMat& a = graph1A.principalMat;
  const ets_Float3DMat& b = graph2A.principalMat;
  float keep = 1.0f - matBalance;
  auto mix = [&](float aA, float bA) { return mixed(keep, aA, matBalance, bA); };
  outGraphA.principalMat = ets_Float3DMat(mix(a.xx, b.xx), mix(a.xy, b.xy), mix(a.xz, b.xz), mix(a.yx, b.yx),
                                          mix(a.yy, b.yy), mix(a.yz, b.yz), mix(a.zx, b.zx), mix(a.zy, b.zy),
                                          mix(a.zz, b.zz));

  const ebs_BitField allGroups(0xffffffffu);
  ebs_IntArr ids1 = graph1A.nodeIdArr(allGroups);
  ebs_IntArr ids2 = graph2A.nodeIdArr(allGroups);
  int32 n1 = graph1A.numberOfNodes();
  // Output follows the first graph's node order, then the second's. With ids 3, 5 and 5, 8 the
  // default switches give 3 and a blended 5; useUnmatched2 adds 8 at the end. An id repeated in
  // the first graph gives a node for each occurrence.
  for (int32 i = 0; i < n1; ++i) {
    const egp_SpatialNode& node = graph1A.node(i);
    // The lookup by id below relies on this test, which establishes that the second graph has the
    // id.
    if (ids2.contains(node.id)) {
      const ets_Float3DVec& p2 = graph2A.node(graph2A.nodeIndex(node.id)).position;
      appendNode(outGraphA, node.id, blend(node.position, p2, nodeBalance));
    } else if (useUnmatched1) {
      appendNode(outGraphA, node.id, node.position);
    }
  }
  if (!useUnmatched2) return;
  int32 n2 = graph2A.numberOfNodes();
  for (int32 i = 0; i < n2; ++i) {
    const egp_SpatialNode& node = graph2A.node(i);
    // Shared ids are skipped because the first loop has already put out their blended nodes.
    if (!ids1.contains(node.id)) appendNode(outGraphA, node.id, node.position);
  }
}
