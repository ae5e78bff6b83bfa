// The abstract graph merger (two spatial graphs into a third) and spatial
// map (a spatial graph from an input graph) that other subsystems derive
// their concrete classes from. No data: any two mergers (or maps) compare
// equal, the stored form is the class tag, and the class-checked assignment
// runs the concrete class's typed assignment. A map that does not override
// the spatial form, or an input that is not spatial, raises ert_Error.
#ifndef KERNEL_COMMON_SRC_GRAPH_MAPBASES_H_
#define KERNEL_COMMON_SRC_GRAPH_MAPBASES_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

class egp_GraphMerger : public ebs_Object {
 public:
  egp_GraphMerger() {}
  // The class-checked assignment from objectA: a class outside the family
  // raises its error.
  explicit egp_GraphMerger(const ebs_Object& objectA) { operator=(objectA); }
  egp_GraphMerger(const egp_GraphMerger&) : ert_RefCounted(), ebs_Object() {}
  ~egp_GraphMerger() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual egp_GraphMerger& operator=(const egp_GraphMerger&) { return *this; }
  virtual void merge(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
                     egp_SpatialGraph& outGraphA) const = 0;
  // A new, empty spatial graph filled by the three-argument form.
  virtual egp_SpatialGraph merge(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) const;
};

class egp_SpatialMap : public ebs_Object {
 public:
  egp_SpatialMap() {}
  explicit egp_SpatialMap(const ebs_Object& objectA) { operator=(objectA); }
  egp_SpatialMap(const egp_SpatialMap&) : ert_RefCounted(), ebs_Object() {}
  ~egp_SpatialMap() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual egp_SpatialMap& operator=(const egp_SpatialMap&) { return *this; }
  // Raises unless a concrete map overrides it.
  virtual void map(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const;
  // Spatial graphs (and derived) go to the form above; others raise.
  virtual void map(const egp_Graph& inGraphA, egp_SpatialGraph& outGraphA) const;
};

#endif  // KERNEL_COMMON_SRC_GRAPH_MAPBASES_H_
