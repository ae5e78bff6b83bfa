// egp_GraphPtr, the counted pointer whose pointee is always a graph: it
// creates graphs by class id, takes objects from untyped pointers and file
// references only after checking that they are graphs, reads a graph of any
// class from a stream or a file (named as given), and stores itself as an
// optional graph. egp_GraphFRPtr is a file reference to a graph: a name
// ('\' stored as '/') and the graph read from it on demand, the file found
// along ORN_PATH; nested references are bounded and a file that refers back
// to one being read is refused. A failing operation keeps the graph held
// before (read releases first). Counts are plain integers: one thread.
#ifndef KERNEL_COMMON_SRC_GRAPH_GRAPHPTR_H_
#define KERNEL_COMMON_SRC_GRAPH_GRAPHPTR_H_

#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Graph/graph.h"

class egp_GraphPtr : public ert_TmplPtr<egp_Graph> {
 public:
  egp_GraphPtr() {}
  egp_GraphPtr(const egp_GraphPtr& ptrA) : ert_TmplPtr<egp_Graph>(ptrA) {}
  ~egp_GraphPtr() override {}
  egp_GraphPtr& operator=(const egp_GraphPtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }

  egp_GraphPtr& create(const ebs_ClassId& classIdA);
  egp_GraphPtr& operator=(const ebs_ObjectPtr& objectPtrA);
  // Reads the reference's file first when it holds no object.
  egp_GraphPtr& operator=(const ebs_ObjectFRPtr& objectFRPtrA);
  // One object of any registered class; it must be a graph.
  esm_InStream& load(esm_InStream& inA);
  void load(const char* fileA);

  // Binary: a presence byte, then the graph; text: the graph or nothing.
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  // Text: a graph follows exactly when the next class tag names one; any
  // other token stays unread.
  virtual esm_InStream& read(esm_InStream& inA);
};

class egp_GraphFRPtr : public ert_TmplFRPtr<egp_Graph> {
 public:
  egp_GraphFRPtr() {}
  explicit egp_GraphFRPtr(const egp_GraphPtr& ptrA) { objectE.take(ptrA.get()); }
  egp_GraphFRPtr(const egp_GraphFRPtr& ptrA) : ert_TmplFRPtr<egp_Graph>(ptrA) {}
  explicit egp_GraphFRPtr(const ebs_ClassId& classIdA) { create(classIdA); }
  explicit egp_GraphFRPtr(const ebs_ObjectPtr& objectPtrA) { operator=(objectPtrA); }
  explicit egp_GraphFRPtr(const ebs_ObjectFRPtr& objectFRPtrA) { operator=(objectFRPtrA); }
  explicit egp_GraphFRPtr(const ert_String& fileA) : ert_TmplFRPtr<egp_Graph>(fileA.cStr()) {}
  explicit egp_GraphFRPtr(const char* fileA) : ert_TmplFRPtr<egp_Graph>(fileA) {}
  egp_GraphFRPtr(egp_Graph* graphA, const char* fileA) : ert_TmplFRPtr<egp_Graph>(fileA) { objectE.take(graphA); }
  ~egp_GraphFRPtr() override {}

  egp_GraphFRPtr& operator=(const egp_GraphFRPtr& ptrA) {
    if (this == &ptrA) return *this;
    objectE.take(ptrA.objectE.get());
    fileNameE = ptrA.fileNameE;
    return *this;
  }
  // The name does not change.
  egp_GraphFRPtr& create(const ebs_ClassId& classIdA);
  egp_GraphFRPtr& operator=(const ebs_ObjectPtr& objectPtrA);
  // Name and (loaded) object; no file is read.
  egp_GraphFRPtr& operator=(const ebs_ObjectFRPtr& objectFRPtrA);
  operator ebs_ObjectFRPtr() const;

  // Through egp_GraphPtr::load: any class may stand in the stream, and one
  // that is not a graph raises that pointer's message.
  esm_InStream& load(esm_InStream& inA) const override;
  using ert_TmplFRPtr<egp_Graph>::load;
  // The graph, its file read first when none is held (null for an empty file).
  egp_Graph* graph() const {
    if (!loaded()) load();
    return get();
  }
};

#endif  // KERNEL_COMMON_SRC_GRAPH_GRAPHPTR_H_
