#include "Kernel/common/src/Graph/graph.h"

#include "Kernel/common/src/Graph/graphlib.h"

ebs_Object& egp_Graph::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_Graph))) {
    throw ert_Error("ebs_Object& egp_Graph::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "egp_Graph");
  }
  operator=(static_cast<const egp_Graph&>(objectA));
  return *this;
}

const ebs_ClassId& egp_Graph::classId() const { return egp_classIdOf(egp_CID_Graph); }

esm_OutStream& egp_Graph::write(esm_OutStream& outA) const { return ebs_Object::write(outA); }

esm_InStream& egp_Graph::read(esm_InStream& inA) { return ebs_Object::read(inA); }

void egp_Graph::free() { throw ert_NotImplementedError("void egp_Graph::free(): not implemented"); }

egp_Graph& egp_Graph::operator=(const egp_Graph& graphA) {
  // take() raises the new count before it lets the old object go, so a
  // shared attachment never drops to zero on the way.
  attachmentE.take(graphA.attachmentE.get());
  return *this;
}

void egp_Graph::paint(const egr_Graphics&, int32, int32) const {
  throw ert_Error("egp_Graph::paint( const egr_Graphics&, int32, int32 ): '%s' cannot be displayed", classId().name);
}

void egp_Graph::paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) const {
  paint(graphicsA, posA.x, posA.y);
}

void egp_Graph::paint(const egr_Graphics&, int32, int32, int32, int32) const {
  throw ert_Error("egp_Graph::paint( const egr_Graphics&, int32, int32, int32, int32 ): '%s' cannot be displayed",
                  classId().name);
}

void egp_Graph::paint(const egr_Graphics& graphicsA, const ets_IntRect& rectA) const {
  // Differences wrap rather than overflow for hostile rectangles.
  int32 width = static_cast<int32>(static_cast<uint32>(rectA.vecMax.x) - static_cast<uint32>(rectA.vecMin.x));
  int32 height = static_cast<int32>(static_cast<uint32>(rectA.vecMax.y) - static_cast<uint32>(rectA.vecMin.y));
  paint(graphicsA, rectA.vecMin.x, rectA.vecMin.y, width, height);
}

const ebs_Object& egp_Graph::attachment() const {
  if (attachmentE.isNull()) {
    throw ert_Error("const ebs_Object& egp_Graph::attachment() const: not object attached");
  }
  return *attachmentE;
}
