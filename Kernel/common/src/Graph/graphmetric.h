// egp_GraphMetric, the abstract measure of how alike two graphs are, and
// egp_StdGraphMetric, its one implementation: the x-y similarity over the
// nodes two spatial graphs share by id (egp_similarityXY), 1 for identical
// positions, falling towards 0. No fields: every metric equals every other
// and the stored form is the class tag and a version. Stateless.
#ifndef KERNEL_COMMON_SRC_GRAPH_GRAPHMETRIC_H_
#define KERNEL_COMMON_SRC_GRAPH_GRAPHMETRIC_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

class egp_GraphMetric : public ebs_Object {
 public:
  egp_GraphMetric() {}
  egp_GraphMetric(const egp_GraphMetric&) : ert_RefCounted(), ebs_Object() {}
  ~egp_GraphMetric() override {}

  // Any metric through the typed assignment; other classes raise.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // True for any metric; nothing else is compared.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual egp_GraphMetric& operator=(const egp_GraphMetric&) { return *this; }
  virtual float sim(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) const {
    return sim(static_cast<const egp_Graph&>(graph1A), static_cast<const egp_Graph&>(graph2A));
  }
  virtual float sim(const egp_Graph& graph1A, const egp_Graph& graph2A) const = 0;
};

class egp_StdGraphMetric : public egp_GraphMetric {
 public:
  egp_StdGraphMetric() {}
  egp_StdGraphMetric(const egp_StdGraphMetric& metricA) : ert_RefCounted(), egp_GraphMetric() { operator=(metricA); }
  explicit egp_StdGraphMetric(const ebs_Object& objectA) { operator=(objectA); }
  ~egp_StdGraphMetric() override {}

  // Only a standard metric (or derived) is accepted, also through the base.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // The tag and version 1.00; a newer stored version is refused.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  egp_GraphMetric& operator=(const egp_GraphMetric& metricA) override;
  using egp_GraphMetric::sim;
  // Both graphs must be spatial graphs (or derived); else ert_Error.
  float sim(const egp_Graph& graph1A, const egp_Graph& graph2A) const override;
  virtual egp_StdGraphMetric& operator=(const egp_StdGraphMetric& metricA);
};

#endif  // KERNEL_COMMON_SRC_GRAPH_GRAPHMETRIC_H_
