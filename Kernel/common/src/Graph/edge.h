// egp_Edge, one undirected connection of a graph: the two node indices
// (positions in the graph's node list, not ids), which are what is stored,
// and counted pointers to the two nodes, which only the owning graph binds.
// Copies take the indices and leave the pointers null, so a copied graph
// never points into its source's nodes. The edge itself does not check its
// indices; the graph refuses indices that name no node when it binds.
#ifndef KERNEL_COMMON_SRC_GRAPH_EDGE_H_
#define KERNEL_COMMON_SRC_GRAPH_EDGE_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Graph/rawnode.h"

class egp_Edge : public virtual ert_RefCounted {
 public:
  egp_Edge() : index1(0), index2(0) {}
  egp_Edge(const egp_Edge& edgeA) : ert_RefCounted(), index1(edgeA.index1), index2(edgeA.index2) {}
  ~egp_Edge() override {
    node2Ptr.release();
    node1Ptr.release();
  }

  virtual const ebs_ClassId& classId() const;
  // Text "connection a, b" (no line end); binary two int32.
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  egp_Edge& operator=(const egp_Edge& edgeA) {
    index1 = edgeA.index1;
    index2 = edgeA.index2;
    node1Ptr.release();
    node2Ptr.release();
    return *this;
  }
  // Ordered: the edge 1, 2 differs from 2, 1.
  bool operator==(const egp_Edge& edgeA) const { return index1 == edgeA.index1 && index2 == edgeA.index2; }
  void reset() {
    index1 = 0;
    index2 = 0;
  }

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  egp_NodePtr node1Ptr;
  egp_NodePtr node2Ptr;
  int32 index1;
  int32 index2;
};

// A default-constructed pointer holds a new edge of its own.
class egp_EdgePtr : public ert_TmplPtr<egp_Edge> {
 public:
  egp_EdgePtr() { adopt(new egp_Edge()); }
  egp_EdgePtr(const egp_EdgePtr& ptrA) : ert_TmplPtr<egp_Edge>(ptrA) {}
  ~egp_EdgePtr() override {}
  egp_EdgePtr& operator=(const egp_EdgePtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
};

#endif  // KERNEL_COMMON_SRC_GRAPH_EDGE_H_
