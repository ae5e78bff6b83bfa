/*
 * Copies, compares, writes and reads a graph node's raw part together with its 3-D position. The
 * generic operators check the other object's class at run time and hand over to the typed operator
 * or to the raw node's. Writing and reading both handle the raw part first and then the position,
 * so a change to the field order on one side needs the same change on the other.
 */
#include "Kernel/common/src/Graph/spatialnode.h"

#include "Kernel/common/src/Graph/graphlib.h"

ebs_Object& egp_SpatialNode::operator=(const ebs_Object& objectA) {
  if (objectA.classId().isA(egp_classIdOf(egp_CID_SpatialNode))) {
    return operator=(static_cast<const egp_SpatialNode&>(objectA));
  }
  return egp_RawNode::operator=(objectA);
}

bool egp_SpatialNode::operator==(const ebs_Object& objectA) const {
  if (objectA.classId().isA(egp_classIdOf(egp_CID_SpatialNode))) {
    return operator==(static_cast<const egp_SpatialNode&>(objectA));
  }
  // The test is turned round: the raw node class must be of the other object's class. Another
  // class derived from the raw node thus compares unequal.
  if (egp_classIdOf(egp_CID_RawNode).isA(objectA.classId())) return egp_RawNode::operator==(objectA);
  return false;
}

const ebs_ClassId& egp_SpatialNode::classId() const { return egp_classIdOf(egp_CID_SpatialNode); }

esm_OutStream& egp_SpatialNode::write(esm_OutStream& outA) const {
  egp_RawNode::write(outA);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("position ");
    position.write(outA);
    outA.put('\n');
  } else {
    outA.write(position.x);
    outA.write(position.y);
    outA.write(position.z);
    // The format byte that read checks; it must stay last and 0.
    outA.write(false);
  }
  return outA;
}

esm_InStream& egp_SpatialNode::read(esm_InStream& inA) {
  egp_RawNode::read(inA);
  if (inA.ioType() == esm_IO_ASCII) {
    float x = 0, y = 0, z = 0;
    inA.expect("position");
    inA.expect("(");
    inA.read(x);
    inA.expect(",");
    inA.read(y);
    // isNext just looks ahead, so the comma still has to be consumed. Without a third component z
    // keeps its 0.
    if (inA.isNext(",")) {
      inA.expect(",");
      inA.read(z);
    }
    inA.expect(")");
    position = ets_Float3DVec(x, y, z);
  } else {
    inA.read(position.x);
    inA.read(position.y);
    inA.read(position.z);
    // A stream that ends before the format byte is cut short, not a node of
    // the current format.
    if (inA.eof()) inA.parseError("egp_SpatialNode::read( esm_InStream&, esm_IOType ): node ends before its format byte");
    uint8 old = 0;
    inA.read(old);
    if (old != 0) throw ert_Error("egp_SpatialNode::read( esm_InStream&, esm_IOType ): old file format");
  }
  return inA;
}
