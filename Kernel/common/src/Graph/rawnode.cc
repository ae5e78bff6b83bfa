#include "Kernel/common/src/Graph/rawnode.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Graph/graphlib.h"

ebs_Object& egp_RawNode::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<egp_RawNode>(objectA, egp_classIdOf(egp_CID_RawNode)));
}

bool egp_RawNode::operator==(const ebs_Object& objectA) const {
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_RawNode))) return false;
  return operator==(static_cast<const egp_RawNode&>(objectA));
}

const ebs_ClassId& egp_RawNode::classId() const { return egp_classIdOf(egp_CID_RawNode); }

esm_OutStream& egp_RawNode::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("id = ");
    outA.write(id);
    outA.put('\n');
    outA.write("group bit field = ");
    groupBF.write(outA);
    outA.put('\n');
  } else {
    outA.write(id);
    groupBF.write(outA);
  }
  return outA;
}

esm_InStream& egp_RawNode::read(esm_InStream& inA) {
  // Graphs may store their nodes without the class tag: only a node tag is
  // consumed, anything else is left for the "id = " label.
  ebs_ClassId tag = ebs_ClassId::peek(inA);
  if (tag.isA(egp_classIdOf(egp_CID_RawNode))) {
    // A node of a derived class stores fields after this node's: taken
    // here, they were left to be read as the fields after the node (a
    // spatial node's zero position as a raw graph's edge count).
    // A binary node of a base class stops before this class's fields: taken
    // here, they were read from the data after it (a raw node in a spatial
    // graph took its position from the edge count and edges). Text labels
    // its fields, so a missing one fails there.
    bool baseInBinary = inA.ioType() != esm_IO_ASCII && !tag.isA(classId());
    if (!classId().isA(tag) || baseInBinary) {
      inA.parseError("esm_InStream& egp_RawNode::read( esm_InStream& inA ): a node of class '%s' cannot be read as "
                     "'%s'",
                     tag.name, classId().name);
    }
    ebs_Object::read(inA);
  }
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("id = ");
    inA.read(id);
    inA.expect("group bit field =");
    if (inA.match("no groups")) {
      groupBF.word = 0;
    } else {
      groupBF.read(inA);
    }
  } else {
    inA.read(id);
    groupBF.read(inA);
  }
  groupBF.mask(0x80000000u, true);
  return inA;
}

egp_NodePtr& egp_NodePtr::create(const ebs_ClassId& classIdA) {
  if (!classIdA.isA(egp_classIdOf(egp_CID_RawNode))) {
    throw ert_Error("egp_NodePtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that is not "
                    "derived from egp_RawNode",
                    classIdA.name != nullptr ? classIdA.name : "");
  }
  ebs_ObjectPtr created;
  created.adopt(classIdA.create());
  // A factory that answers with a foreign class must not end up here.
  egp_RawNode* node = dynamic_cast<egp_RawNode*>(created.get());
  if (node == nullptr) {
    throw ert_Error("egp_NodePtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that is not "
                    "derived from egp_RawNode",
                    created->classId().name);
  }
  take(node);
  return *this;
}
