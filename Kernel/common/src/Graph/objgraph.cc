/*
 * Carries the object held by a node along with the node's spatial data through assignment,
 * comparison and storage. Calls that take a general object test its class and pass on to a typed
 * form. Graph assignment then updates the nodes in place when the topology matches, and otherwise
 * replaces the node list. Writing and reading walk the same sequence of fields, so a change to one
 * needs the matching change in the other; the stored version tells the reader whether a generic
 * object follows.
 */
#include "Kernel/common/src/Graph/objgraph.h"

#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graph_internal.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

// Written into the stored form as 1.01 and used by read() as the highest version it accepts.
const int32 kObjGraphVersion = 101;
// Smallest binary node: a spatial node with its class tag (the reference
// adds at least its own bytes); an edge.
const int64 kObjNodeBytes = 27;
const int64 kEdgeBytes = 8;
const char kReadSig[] = "egp_ObjGraph::read( esm_InStream& inA )";

}  // namespace

// ---- egp_ObjNode

ebs_Object& egp_ObjNode::operator=(const ebs_Object& objectA) {
  // Tested before the spatial node, because an object node passes that test too and would then
  // lose its object on the way.
  if (objectA.classId().isA(egp_classIdOf(egp_CID_ObjNode))) return operator=(static_cast<const egp_ObjNode&>(objectA));
  if (objectA.classId().isA(egp_classIdOf(egp_CID_SpatialNode))) {
    return operator=(static_cast<const egp_SpatialNode&>(objectA));
  }
  return egp_RawNode::operator=(objectA);
}

bool egp_ObjNode::operator==(const ebs_Object& objectA) const {
  if (objectA.classId().isA(egp_classIdOf(egp_CID_ObjNode))) return operator==(static_cast<const egp_ObjNode&>(objectA));
  // The test runs the other way round: it holds when objectA is a plain spatial node or of one of
  // its base classes. Only the spatial part is compared then, so a node holding an object can
  // equal a spatial node that has none.
  if (egp_classIdOf(egp_CID_SpatialNode).isA(objectA.classId())) return egp_SpatialNode::operator==(objectA);
  return false;
}

const ebs_ClassId& egp_ObjNode::classId() const { return egp_classIdOf(egp_CID_ObjNode); }

esm_OutStream& egp_ObjNode::write(esm_OutStream& outA) const {
  egp_SpatialNode::write(outA);
  objectRefE.write(outA);
  return outA;
}

esm_InStream& egp_ObjNode::read(esm_InStream& inA) {
  egp_SpatialNode::read(inA);
  objectRefE.read(inA);
  return inA;
}

egp_ObjNode& egp_ObjNode::operator=(const egp_ObjNode& nodeA) {
  if (this == &nodeA) return *this;
  egp_SpatialNode::operator=(nodeA);
  objectRefE = nodeA.objectRefE;
  return *this;
}

void egp_ObjNode::deepAssign(const egp_ObjNode& nodeA) {
  if (this == &nodeA) return;
  egp_SpatialNode::operator=(nodeA);
  const ebs_Object* source = nodeA.object();
  // An empty source empties this node too, so no object from before the assignment survives beside
  // the new spatial data.
  if (source == nullptr) {
    objectRefE.release();
    return;
  }
  // The new object is completed in a local pointer first. If create() or copy() raises, the node
  // still has its former object, though its spatial part has already been replaced.
  ebs_ObjectPtr created;
  created.create(source->classId());
  created->copy(*source);
  objectRefE = created;
}

esm_InStream& egp_ObjNode::readOptional(esm_InStream& inA) {
  // Drops the held object first, so that a stream without a reference leaves the node empty
  // instead of with its old object.
  free();
  egp_SpatialNode::read(inA);
  bool follows = false;
  if (inA.ioType() == esm_IO_ASCII) {
    follows = inA.match("object:");
  } else {
    inA.read(follows);
  }
  if (follows) objectRefE.read(inA);
  return inA;
}

// ---- egp_ObjGraph

ebs_Object& egp_ObjGraph::operator=(const ebs_Object& objectA) {
  // The more derived class comes first here as well; an object graph taken by the spatial branch
  // would lose its node objects, object tag and generic object.
  if (objectA.classId().isA(egp_classIdOf(egp_CID_ObjGraph))) {
    assign(static_cast<const egp_ObjGraph&>(objectA), false);
    return *this;
  }
  if (objectA.classId().isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    return operator=(static_cast<const egp_SpatialGraph&>(objectA));
  }
  return egp_RawGraph::operator=(objectA);
}

bool egp_ObjGraph::operator==(const ebs_Object& objectA) const {
  if (objectA.classId().isA(egp_classIdOf(egp_CID_ObjGraph))) {
    return operator==(static_cast<const egp_ObjGraph&>(objectA));
  }
  if (egp_classIdOf(egp_CID_SpatialGraph).isA(objectA.classId())) return egp_SpatialGraph::operator==(objectA);
  return false;
}

const ebs_ClassId& egp_ObjGraph::classId() const { return egp_classIdOf(egp_CID_ObjGraph); }

const ebs_ClassId& egp_ObjGraph::nodeClassId() const { return egp_classIdOf(egp_CID_ObjNode); }

ebs_Object& egp_ObjGraph::copy(const ebs_Object& objectA) {
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_ObjGraph))) {
    throw ert_Error("ebs_Object& egp_ObjGraph::copy( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, "egp_ObjGraph");
  }
  // The flag asks for deep copies of the node objects, where the assignment operators pass false.
  assign(static_cast<const egp_ObjGraph&>(objectA), true);
  return *this;
}

void egp_ObjGraph::collectivate() {
  // Reaches the nodes' objects only; the generic object is left as it is.
  for (int32 i = 0; i < numberOfNodes(); ++i) {
    if (node(i).object() != nullptr) node(i).object()->collectivate();
  }
}

void egp_ObjGraph::free() {
  egp_SpatialGraph::free();
  objTagE = "";
}

void egp_ObjGraph::paint(const egr_Graphics&, int32, int32, int32, int32) const {
  throw ert_NotImplementedError("egp_ObjGraph::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented");
}

egp_RawNode& egp_ObjGraph::insertNode(int32 indexA) {
  // The cast relies on the node list holding egp_ObjNode elements, the class that nodeClassId()
  // names. While the generic object is empty, the new node has no object either.
  egp_ObjNode& created = static_cast<egp_ObjNode&>(egp_RawGraph::insertNode(indexA));
  created.objectRefE = genericObjectRefE;
  return created;
}

egp_RawNode& egp_ObjGraph::appendNode() {
  egp_ObjNode& created = static_cast<egp_ObjNode&>(egp_RawGraph::appendNode());
  created.objectRefE = genericObjectRefE;
  return created;
}

egp_ObjGraph& egp_ObjGraph::operator=(const egp_SpatialGraph& graphA) {
  if (this == &graphA) return *this;
  // The source may be the object attached to this graph or held by one of
  // its nodes (or a member of one), which taking the attachment or a node
  // released while the rest of it was still to be read: they are kept
  // until the end.
  const std::vector<ebs_ObjectPtr> former = heldObjects();
  // With equal topology the nodes stay where they are and only their contents change. The general
  // graph part is assigned directly and the tags and matrix by hand, since the full spatial
  // assignment would replace the node list and the objects with it.
  if (equal(graphA, egp_EQUAL_TOPOLOGY)) {
    egp_Graph::operator=(static_cast<const egp_Graph&>(graphA));
    rawTag = graphA.rawTag;
    principalMat = graphA.principalMat;
    spatialTag = graphA.spatialTag;
    // graphA.node(i) has the static type egp_SpatialNode, which selects the node assignment that
    // leaves objectRefE alone.
    for (int32 i = 0; i < numberOfNodes(); ++i) node(i) = graphA.node(i);
    return *this;
  }
  // Here the node list is replaced and the objects are gone. For two nodes without edges,
  // assigning a graph that also has the edge 0-1 ends here and leaves both nodes empty. The object
  // tag and the generic object stay in either case.
  egp_SpatialGraph::operator=(graphA);
  return *this;
}

// Shared by the copy constructor, the typed and general assignments and copy(); deepA changes only
// how the node objects are taken over.
void egp_ObjGraph::assign(const egp_ObjGraph& graphA, bool deepA) {
  if (this == &graphA) return;
  const std::vector<ebs_ObjectPtr> former = heldObjects();  // as in the assignment
  if (equal(graphA, egp_EQUAL_TOPOLOGY)) {
    egp_Graph::operator=(static_cast<const egp_Graph&>(graphA));
    rawTag = graphA.rawTag;
    principalMat = graphA.principalMat;
    spatialTag = graphA.spatialTag;
    for (int32 i = 0; i < numberOfNodes(); ++i) {
      if (deepA) {
        node(i).deepAssign(graphA.node(i));
      } else {
        node(i) = graphA.node(i);
      }
    }
  } else {
    egp_SpatialGraph::operator=(static_cast<const egp_SpatialGraph&>(graphA));
    // The spatial assignment has brought the node count into line with graphA, so the same index
    // is valid in both graphs while the objects are filled in.
    for (int32 i = 0; i < numberOfNodes(); ++i) {
      if (deepA) {
        node(i).deepAssign(graphA.node(i));
      } else {
        node(i).objectRefE = graphA.node(i).objectRefE;
      }
    }
  }
  objTagE = graphA.objTagE;
  genericObjectRefE = graphA.genericObjectRefE;
}

std::vector<ebs_ObjectPtr> egp_ObjGraph::heldObjects() {
  // Gives two entries more than there are nodes; empty references are included as null pointers.
  // Holding the result keeps the objects alive while the graph lets go of them.
  std::vector<ebs_ObjectPtr> held{attachmentE, genericObjectRefE.ptr()};
  for (int32 i = 0; i < numberOfNodes(); ++i) held.push_back(node(i).objectRefE.ptr());
  return held;
}

bool egp_ObjGraph::operator==(const egp_ObjGraph& graphA) const {
  // Has to come first: the loop below indexes graphA with this graph's node count. The generic
  // objects take no part in the comparison.
  if (!egp_SpatialGraph::operator==(static_cast<const egp_SpatialGraph&>(graphA))) return false;
  if (objTagE != graphA.objTagE) return false;
  for (int32 i = 0; i < numberOfNodes(); ++i) {
    if (!(node(i) == graphA.node(i))) return false;
  }
  return true;
}

void egp_ObjGraph::nodeObject(int32 indexA, const ebs_Object& objectA) {
  egp_ObjNode& target = node(indexA);  // checks the index
  ebs_Object* held = target.object();
  // The held object must be of objectA's class or derived from it. It is then assigned in place
  // and pointers to it stay valid: putting a float 4 over a float 1 keeps the address.
  if (held != nullptr && held->classId().isA(objectA.classId())) {
    held->operator=(objectA);
  } else {
    target.objectRefE.assign(objectA);
  }
}

void egp_ObjGraph::nodeObjectClass(int32 indexA, const ebs_ClassId& classIdA) {
  egp_ObjNode& target = node(indexA);
  // Compares the exact class number, so an object of a derived class is replaced, while one of
  // this very class keeps its value.
  if (target.object() != nullptr && target.object()->classId().number == classIdA.number) return;
  target.objectRefE.ptr().create(classIdA);
}

void egp_ObjGraph::objectClass(const ebs_ClassId& classIdA) {
  for (int32 i = 0; i < numberOfNodes(); ++i) nodeObjectClass(i, classIdA);
}

esm_OutStream& egp_ObjGraph::write(esm_OutStream& outA) const {
  const char sig[] = "esm_OutStream& egp_ObjGraph::write( esm_OutStream& outA ) const";
  // The tags are checked before the first byte goes out, so a refused tag leaves nothing half
  // written. Each is stored as one line, hence a line end is refused in both forms; text also
  // refuses a leading blank and a zero byte.
  egp_internal::checkLineTag(rawTag, sig, "raw tag");
  egp_internal::checkLineTag(spatialTag, sig, "spatial tag");
  egp_internal::checkLineTag(objTagE, sig, "obj tag");
  if (outA.ioType() == esm_IO_ASCII) {
    egp_internal::checkTextLineTag(rawTag, sig, "raw tag");
    egp_internal::checkTextLineTag(spatialTag, sig, "spatial tag");
    egp_internal::checkTextLineTag(objTagE, sig, "obj tag");
  }
  egp_Graph::write(outA);
  ebs_Version(kObjGraphVersion).write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  int32 n = numberOfNodes();
  int32 m = numberOfEdges();
  // Labels appear in text only; the values and their order are the same in binary.
  if (text) outA.write("raw tag = ");
  egp_internal::writeLineTag(outA, rawTag);
  if (text) outA.write("spatial tag = ");
  egp_internal::writeLineTag(outA, spatialTag);
  if (text) outA.write("obj tag = ");
  egp_internal::writeLineTag(outA, objTagE);
  writePrincipalMat(outA);
  if (text) {
    outA.write("number of nodes = ");
    outA.write(n);
    outA.put('\n');
    for (int32 i = 0; i < n; ++i) {
      outA.put('\n');
      outA.write("node index ");
      outA.write(i);
      outA.write(": ");
      node(i).write(outA);
      outA.put('\n');
    }
    outA.write("number of edges = ");
    outA.write(m);
    outA.put('\n');
    for (int32 j = 0; j < m; ++j) {
      outA.write("edge index ");
      outA.write(j);
      outA.write(": ");
      edgeListE.element(j)->write(outA);
      outA.put('\n');
    }
    outA.write("generic object ref = ");
    genericObjectRefE.write(outA);
    outA.put('\n');
  } else {
    outA.write(n);
    for (int32 i = 0; i < n; ++i) node(i).write(outA);
    outA.write(m);
    for (int32 j = 0; j < m; ++j) edgeListE.element(j)->write(outA);
    genericObjectRefE.write(outA);
  }
  return outA;
}

esm_InStream& egp_ObjGraph::read(esm_InStream& inA) {
  egp_Graph::read(inA);
  ebs_Version version;
  version.read(inA);
  // Raises for a stored version above 101, such as 1.02, before any tag is touched.
  ebs_Version(kObjGraphVersion).checkNewer(version, classId());
  bool text = inA.ioType() == esm_IO_ASCII;
  ebs_String* tags[3] = {&rawTag, &spatialTag, &objTagE};
  const char* labels[3] = {"raw tag =", "spatial tag =", "obj tag ="};
  for (int32 k = 0; k < 3; ++k) {
    if (text) {
      inA.expect(labels[k]);
      // Removes the blank between label and tag. Blanks at the end of a tag are kept: "fused
      // weights " comes back whole.
      inA.skipBlanks();
    }
    tags[k]->readLine(inA);
  }
  readPrincipalMat(inA);

  int32 n = 0;
  if (text) inA.expect("number of nodes =");
  inA.read(n);
  // Tests the count against the smallest node size before any node is made. A negative count such
  // as -3 is let through and the loop below then makes no nodes.
  egp_internal::checkStoredCount(inA, n, kObjNodeBytes, kReadSig);
  // Nodes are made as they are read (empty references, no generic clone).
  egp_RawGraph::numberOfNodes(0);
  for (int32 i = 0; i < n; ++i) {
    if (text) {
      // The printed index must match the position: a first node labelled 1 raises with '1' read
      // and '0' expected.
      egp_internal::expectNumbered(inA, "node index", i,
                                   "egp_ObjGraph::read( esm_InStream& inA ): wrong node index '%i' read; '%i' expected");
    }
    // read() is virtual, so the object reference is read along with the spatial part although the
    // call goes through a raw node.
    egp_RawGraph::appendNode().read(inA);
  }
  int32 m = 0;
  if (text) inA.expect("number of edges =");
  inA.read(m);
  egp_internal::checkStoredCount(inA, m, kEdgeBytes, kReadSig);
  numberOfEdges(0);
  for (int32 j = 0; j < m; ++j) {
    if (text) {
      egp_internal::expectNumbered(inA, "edge index", j,
                                   "egp_ObjGraph::read( esm_InStream& inA ): wrong edge index '%i' read; '%i' expected");
    }
    edgeListE.append()->read(inA);
  }
  // The edges were read straight into the list, so the index is reset and the edges are bound to
  // their nodes only now, when both lists are complete.
  resetEdgeIndex();
  bindEdgeNodes();
  // Version 1.00 ends after the edges, and the graph then keeps the generic object it had: one
  // holding 9 still holds 9 after the read.
  if (version.version > 100) {
    if (text) inA.expect("generic object ref =");
    genericObjectRefE.read(inA);
  }
  return inA;
}
