// egp_Graph, the abstract base of every graph of the library: the virtual
// interface all graphs share (node class, node and edge counts, painting),
// the class check of assignment and one field, an optional attached object
// that assigned graphs share (never copy). The stream form is the class tag
// alone; derived graphs write their fields after it. Painting a graph class
// that does not draw itself raises ert_Error. Graphs take no locks, and even
// their const operations move list cursors and rebuild cached index arrays:
// a graph is used by one thread at a time, also for reading.
#ifndef KERNEL_COMMON_SRC_GRAPH_GRAPH_H_
#define KERNEL_COMMON_SRC_GRAPH_GRAPH_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class egp_Graph : public ebs_Object {
 public:
  egp_Graph() {}
  // While the base part is built only the attachment is shared.
  egp_Graph(const egp_Graph& graphA) : ert_RefCounted(), ebs_Object() { egp_Graph::operator=(graphA); }
  ~egp_Graph() override {}

  // Any graph through the virtual graph assignment; other classes raise.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // The class tag only; neither a version nor the attachment is stored.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Raises ert_NotImplementedError: derived graphs say what freeing means.
  void free() override;

  // Shares graphA's attachment; derived graphs copy their data and call it.
  virtual egp_Graph& operator=(const egp_Graph& graphA);
  virtual const ebs_ClassId& nodeClassId() const = 0;
  // 102 for every graph; nothing interprets it.
  virtual int32 graphType() const { return 102; }
  virtual int32 numberOfNodes() const = 0;
  virtual int32 numberOfEdges() const = 0;
  virtual void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) const;
  virtual void paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) const;
  virtual void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) const;
  virtual void paint(const egr_Graphics& graphicsA, const ets_IntRect& rectA) const;

  // The attached object; raises ert_Error when none is attached.
  const ebs_Object& attachment() const;
  bool hasAttachment() const { return !attachmentE.isNull(); }

  // Holds one reference on the attached object (null when none).
  ebs_ObjectPtr attachmentE;
};

#endif  // KERNEL_COMMON_SRC_GRAPH_GRAPH_H_
