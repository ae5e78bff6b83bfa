// egp_ObjGraph, a spatial graph whose nodes (egp_ObjNode) each own one
// library object through an ebs_ObjectRef, with an object tag and a generic
// object that every node made by appendNode or insertNode receives a clone
// of. Assignment copies node objects as clones (copy() as deep copies);
// assigning a plain spatial graph keeps the node objects while the topology
// stays. Stored form 1.01 (1.00 read, without the generic object). Node
// positions handed in are checked; stored counts and edge indices are too.
// Const operations rebuild the node index: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GRAPH_OBJGRAPH_H_
#define KERNEL_COMMON_SRC_GRAPH_OBJGRAPH_H_

#include <vector>

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

class egp_ObjNode : public egp_SpatialNode {
 public:
  egp_ObjNode() {}
  egp_ObjNode(const egp_ObjNode& nodeA) : ert_RefCounted(), egp_SpatialNode() { operator=(nodeA); }
  ~egp_ObjNode() override {}

  // An object node gives its spatial part and a clone of its object; a
  // spatial node its spatial part (the object stays); others go to the raw
  // node's assignment.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { objectRefE.release(); }

  egp_ObjNode& operator=(const egp_ObjNode& nodeA);
  egp_ObjNode& operator=(const egp_SpatialNode& nodeA) {
    egp_SpatialNode::operator=(nodeA);
    return *this;
  }
  bool operator==(const egp_ObjNode& nodeA) const {
    return egp_SpatialNode::operator==(nodeA) && objectRefE == nodeA.objectRefE;
  }
  ebs_Object* object() { return objectRefE.get(); }
  const ebs_Object* object() const { return objectRefE.get(); }
  // The spatial part, then a new object of the source object's class filled
  // by its copy(); a source without object leaves this one empty.
  void deepAssign(const egp_ObjNode& nodeA);
  // The spatial node's form, then a reference only when "object:" (text) or
  // a set flag byte (binary) comes next.
  esm_InStream& readOptional(esm_InStream& inA);

  ebs_ObjectRef objectRefE;
};

class egp_ObjGraph : public egp_SpatialGraph {
 public:
  egp_ObjGraph() {}
  egp_ObjGraph(const egp_ObjGraph& graphA) : ert_RefCounted(), egp_SpatialGraph() { assign(graphA, false); }
  ~egp_ObjGraph() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Deep assignment from an object graph; other classes raise.
  ebs_Object& copy(const ebs_Object& objectA) override;
  void collectivate() override;
  // The spatial graph's free, then the object tag; the generic object stays.
  void free() override;
  const ebs_ClassId& nodeClassId() const override;
  using egp_SpatialGraph::paint;
  // Raises ert_NotImplementedError (so does the rectangle form).
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) const override;
  egp_RawNode& insertNode(int32 indexA) override;
  egp_RawNode& appendNode() override;
  using egp_SpatialGraph::numberOfNodes;

  egp_ObjGraph& operator=(const egp_ObjGraph& graphA) {
    assign(graphA, false);
    return *this;
  }
  egp_ObjGraph& operator=(const egp_SpatialGraph& graphA);
  bool operator==(const egp_ObjGraph& graphA) const;

  egp_ObjNode& node(int32 indexA) { return static_cast<egp_ObjNode&>(egp_RawGraph::node(indexA)); }
  const egp_ObjNode& node(int32 indexA) const { return static_cast<const egp_ObjNode&>(egp_RawGraph::node(indexA)); }
  // Assigns objectA into the node's object when its class fits, else stores
  // a clone.
  void nodeObject(int32 indexA, const ebs_Object& objectA);
  void nodeObjectClass(int32 indexA, const ebs_ClassId& classIdA);
  void objectClass(const ebs_ClassId& classIdA);

  ebs_String objTagE;
  ebs_ObjectRef genericObjectRefE;

 private:
  // The objects this graph holds: its attachment, its generic object and its
  // nodes' objects.
  std::vector<ebs_ObjectPtr> heldObjects();
  void assign(const egp_ObjGraph& graphA, bool deepA);
};

#endif  // KERNEL_COMMON_SRC_GRAPH_OBJGRAPH_H_
