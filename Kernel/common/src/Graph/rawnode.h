// egp_RawNode, the base node of every graph: an int32 id and a 32-bit group
// bit field (bit 31 set on every node that is constructed or read, so the
// mask 0x80000000 selects all nodes), and egp_NodePtr, the counted pointer
// through which graphs create nodes of their own node class by class id and
// refuse classes that are not nodes. Nodes are read with or without their
// class tag (graphs store them either way). One thread at a time.
#ifndef KERNEL_COMMON_SRC_GRAPH_RAWNODE_H_
#define KERNEL_COMMON_SRC_GRAPH_RAWNODE_H_

#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/object.h"

class egp_RawNode : public ebs_Object {
 public:
  egp_RawNode() : id(0), groupBF(0x80000000u) {}
  egp_RawNode(const egp_RawNode& nodeA) : ert_RefCounted(), ebs_Object(), id(nodeA.id), groupBF(nodeA.groupBF) {}
  ~egp_RawNode() override {}

  // Id and group bits from any node class; other classes raise.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // False for anything that is not a node; else id and group bits compared.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  egp_RawNode& operator=(const egp_RawNode& nodeA) {
    id = nodeA.id;
    groupBF = nodeA.groupBF;
    return *this;
  }
  bool operator==(const egp_RawNode& nodeA) const { return id == nodeA.id && groupBF.word == nodeA.groupBF.word; }
  void reset() {
    id = 0;
    groupBF = 0x80000000u;
  }

  int32 id;
  ebs_BitField groupBF;
};

class egp_NodePtr : public ert_TmplPtr<egp_RawNode> {
 public:
  egp_NodePtr() {}
  egp_NodePtr(const egp_NodePtr& ptrA) : ert_TmplPtr<egp_RawNode>(ptrA) {}
  ~egp_NodePtr() override {}
  egp_NodePtr& operator=(const egp_NodePtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }

  // A new node of classIdA (count 1, this pointer its only holder); a class
  // that is not a node, or a factory refusal, raises and keeps the old node.
  egp_NodePtr& create(const ebs_ClassId& classIdA);
};

#endif  // KERNEL_COMMON_SRC_GRAPH_RAWNODE_H_
