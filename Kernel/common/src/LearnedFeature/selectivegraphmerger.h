// vlf_SelectiveGraphMerger joins two landmark graphs of one object, each
// trusted for its own node ids: the first graph's nodes listed in idArr1E and
// the second's listed in idArr2E (first graph's order, then the second's
// remaining ones); a node taken from both lies at the nodeBalanceE blend of
// the two positions, and the principal matrix is the matBalanceE blend of
// the two (element by element, not re-orthonormalised). Only ids and
// positions carry over: no edges, tags or group bits of the inputs. The
// output may be one of the inputs: the merge then runs into a temporary
// first. Balances are not range-checked (outside 0..1 they extrapolate).
// Equality is the graph merger's (any two mergers compare equal).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_SELECTIVEGRAPHMERGER_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_SELECTIVEGRAPHMERGER_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Graph/mapbases.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

class vlf_SelectiveGraphMerger : public egp_GraphMerger {
 public:
  vlf_SelectiveGraphMerger() {}
  vlf_SelectiveGraphMerger(const vlf_SelectiveGraphMerger& mergerA);
  explicit vlf_SelectiveGraphMerger(const ebs_Object& objectA);
  ~vlf_SelectiveGraphMerger() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Text: each of the four keys optional, in the written order; an absent
  // key keeps its field.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a merger of another class raises.
  egp_GraphMerger& operator=(const egp_GraphMerger& mergerA) override;
  void merge(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
             egp_SpatialGraph& resultA) const override;
  using egp_GraphMerger::merge;
  virtual vlf_SelectiveGraphMerger& operator=(const vlf_SelectiveGraphMerger& mergerA);

  ebs_IntArr idArr1E;
  ebs_IntArr idArr2E;
  float matBalanceE = 0.0f;
  float nodeBalanceE = 0.5f;

 private:
  void mergeInto(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, egp_SpatialGraph& resultA) const;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_SELECTIVEGRAPHMERGER_H_
