// vde_StdGraphMerger combines two landmark graphs: landmarks in both get the
// blended position, those in only one are kept or dropped by two switches,
// and the principal matrices are blended (not re-orthonormalised). Output
// nodes carry no edges and the group bits of a new node. The output may be
// one of the inputs: the merge then runs into a temporary first. Balances
// are not range-checked (values outside 0..1 extrapolate). Equality is the
// graph merger's (any two mergers compare equal).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_STDGRAPHMERGER_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_STDGRAPHMERGER_H_

#include "Kernel/common/src/Graph/mapbases.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

class vde_StdGraphMerger : public egp_GraphMerger {
 public:
  vde_StdGraphMerger() {}
  vde_StdGraphMerger(const vde_StdGraphMerger& mergerA);
  explicit vde_StdGraphMerger(const ebs_Object& objectA);
  ~vde_StdGraphMerger() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Text: each key optional, in the written order; an absent key keeps its
  // setting.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a merger of another class raises.
  egp_GraphMerger& operator=(const egp_GraphMerger& mergerA) override;
  void merge(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
             egp_SpatialGraph& outGraphA) const override;
  using egp_GraphMerger::merge;
  virtual vde_StdGraphMerger& operator=(const vde_StdGraphMerger& mergerA);

  bool useUnmatched1 = true;
  bool useUnmatched2 = false;
  float matBalance = 0.0f;
  float nodeBalance = 0.5f;

 private:
  void mergeInto(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, egp_SpatialGraph& outGraphA) const;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_STDGRAPHMERGER_H_
