#include "Kernel/common/src/LearnedFeature/selectivegraphmerger.h"

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace {

const int32 kVersion = 100;

// (id, node index) of the nodes that any group selects and whose id is
// listed, in node order.
std::vector<std::pair<int32, int32>> selection(const egp_SpatialGraph& graphA, const ebs_IntArr& idsA) {
  std::vector<std::pair<int32, int32>> picked;
  const int32 n = graphA.numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    const egp_SpatialNode& node = graphA.node(i);
    if (node.groupBF.word != 0 && idsA.contains(node.id)) picked.emplace_back(node.id, i);
  }
  return picked;
}

// The index recorded for idA, or -1.
int32 indexOf(const std::vector<std::pair<int32, int32>>& pickedA, int32 idA) {
  for (const auto& entry : pickedA) {
    if (entry.first == idA) return entry.second;
  }
  return -1;
}

const char kMergeSig[] =
    "void vlf_SelectiveGraphMerger::merge( const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, "
    "egp_SpatialGraph& resultA ) const";

// keepA aA + balanceA bA. Balances far outside 0 ... 1 extrapolate: the two
// float products may pass the float range and meet as inf - inf although
// the weighted sum fits; those are formed again in double. A sum of finite
// values beyond the float range has no position to give and is refused.
float mixed(float keepA, float aA, float balanceA, float bA) {
  const float v = keepA * aA + balanceA * bA;
  if (std::isfinite(v) || !std::isfinite(aA) || !std::isfinite(bA)) return v;
  const double wide = aA + static_cast<double>(balanceA) * (static_cast<double>(bA) - aA);
  if (!(std::fabs(wide) <= FLT_MAX)) {
    throw ert_Error("%s:\nbalance %g of %g and %g is beyond the float range", kMergeSig,
                    static_cast<double>(balanceA), static_cast<double>(aA), static_cast<double>(bA));
  }
  return static_cast<float>(wide);
}

void appendNode(egp_SpatialGraph& graphA, int32 idA, const ets_Float3DVec& positionA) {
  egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graphA.appendNode());
  node.id = idA;
  node.position = positionA;
}

}  // namespace

vlf_SelectiveGraphMerger::vlf_SelectiveGraphMerger(const vlf_SelectiveGraphMerger& mergerA)
    : ert_RefCounted(), egp_GraphMerger(mergerA) {
  operator=(mergerA);
}

vlf_SelectiveGraphMerger::vlf_SelectiveGraphMerger(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_SelectiveGraphMerger::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_SelectiveGraphMerger>(objectA, vlf_CID_SelectiveGraphMerger));
}

egp_GraphMerger& vlf_SelectiveGraphMerger::operator=(const egp_GraphMerger& mergerA) {
  operator=(static_cast<const ebs_Object&>(mergerA));
  return *this;
}

vlf_SelectiveGraphMerger& vlf_SelectiveGraphMerger::operator=(const vlf_SelectiveGraphMerger& mergerA) {
  if (this == &mergerA) return *this;
  egp_GraphMerger::operator=(static_cast<const egp_GraphMerger&>(mergerA));
  idArr1E = mergerA.idArr1E;
  idArr2E = mergerA.idArr2E;
  matBalanceE = mergerA.matBalanceE;
  nodeBalanceE = mergerA.nodeBalanceE;
  return *this;
}

const ebs_ClassId& vlf_SelectiveGraphMerger::classId() const { return vlf_classIdOf(vlf_CID_SelectiveGraphMerger); }

esm_OutStream& vlf_SelectiveGraphMerger::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vlf_internal::writeField(outA, "id arr 1 =     ", idArr1E);
  vlf_internal::writeField(outA, "id arr 2 =     ", idArr2E);
  vlf_internal::writeField(outA, "mat balance =  ", matBalanceE);
  vlf_internal::writeField(outA, "node balance = ", nodeBalanceE);
  return outA;
}

esm_InStream& vlf_SelectiveGraphMerger::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  vlf_internal::readOptionalField(inA, "id arr 1 =", idArr1E);
  vlf_internal::readOptionalField(inA, "id arr 2 =", idArr2E);
  vlf_internal::readOptionalField(inA, "mat balance =", matBalanceE);
  vlf_internal::readOptionalField(inA, "node balance =", nodeBalanceE);
  return inA;
}

void vlf_SelectiveGraphMerger::merge(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
                                     egp_SpatialGraph& resultA) const {
  // A balance that is not finite mixes into no number (its 1 - balance
  // times 0 at the least): refused before the result is cleared.
  if (!std::isfinite(matBalanceE) || !std::isfinite(nodeBalanceE)) {
    throw ert_Error("%s:\nbalances %g and %g are not finite", kMergeSig, static_cast<double>(matBalanceE),
                    static_cast<double>(nodeBalanceE));
  }
  // Clearing a result that is also an input would lose that input.
  if (&resultA == &graph1A || &resultA == &graph2A) {
    egp_SpatialGraph merged;
    mergeInto(graph1A, graph2A, merged);
    resultA = merged;
    return;
  }
  mergeInto(graph1A, graph2A, resultA);
}

void vlf_SelectiveGraphMerger::mergeInto(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
                                         egp_SpatialGraph& resultA) const {
  // Every value is formed before the result is cleared: a blend beyond the
  // float range raises, and raised part-way it had left the caller's graph
  // cleared and half filled.
  const ets_Float3DMat& a = graph1A.principalMat;
  const ets_Float3DMat& b = graph2A.principalMat;
  const float keepMat = 1.0f - matBalanceE;
  auto mix = [&](float aA, float bA) { return mixed(keepMat, aA, matBalanceE, bA); };
  const ets_Float3DMat principal(mix(a.xx, b.xx), mix(a.xy, b.xy), mix(a.xz, b.xz), mix(a.yx, b.yx),
                                 mix(a.yy, b.yy), mix(a.yz, b.yz), mix(a.zx, b.zx), mix(a.zy, b.zy),
                                 mix(a.zz, b.zz));

  const std::vector<std::pair<int32, int32>> s1 = selection(graph1A, idArr1E);
  const std::vector<std::pair<int32, int32>> s2 = selection(graph2A, idArr2E);
  const float keepNode = 1.0f - nodeBalanceE;
  std::vector<std::pair<int32, ets_Float3DVec>> nodes;
  nodes.reserve(s1.size() + s2.size());
  for (const auto& [id, index1] : s1) {
    const ets_Float3DVec& p1 = graph1A.node(index1).position;
    const int32 index2 = indexOf(s2, id);
    if (index2 < 0) {
      nodes.emplace_back(id, p1);
      continue;
    }
    const ets_Float3DVec& p2 = graph2A.node(index2).position;
    const float x = mixed(keepNode, p1.x, nodeBalanceE, p2.x);
    const float y = mixed(keepNode, p1.y, nodeBalanceE, p2.y);
    const float z = mixed(keepNode, p1.z, nodeBalanceE, p2.z);
    nodes.emplace_back(id, ets_Float3DVec(x, y, z));
  }
  for (const auto& [id, index2] : s2) {
    if (indexOf(s1, id) < 0) nodes.emplace_back(id, graph2A.node(index2).position);
  }

  resultA.free();
  resultA.principalMat = principal;
  for (const auto& [id, position] : nodes) appendNode(resultA, id, position);
}
