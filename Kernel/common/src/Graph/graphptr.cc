/*
 * Puts a class check in front of each way an untyped object can become a held graph. Creation,
 * assignment and stream loading first bring the object into a local pointer or use the caller's,
 * then test its class id and its C++ type, and call take last, so an error leaves the held graph
 * in place. The file reference reuses this path by loading and creating through a temporary
 * egp_GraphPtr. The checks follow the base chains of the class table, so the library has to be
 * registered beforehand.
 */
#include "Kernel/common/src/Graph/graphptr.h"

#include "Kernel/common/src/Graph/graphlib.h"

namespace {

bool isGraph(const ebs_ClassId& classIdA) { return classIdA.isA(egp_classIdOf(egp_CID_Graph)); }

}  // namespace

egp_GraphPtr& egp_GraphPtr::create(const ebs_ClassId& classIdA) {
  // Checking the id first means that no object of a foreign class is constructed merely to be
  // rejected.
  if (!isGraph(classIdA)) {
    throw ert_Error("egp_GraphPtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that is not "
                    "derived from egp_Graph",
                    classIdA.name != nullptr ? classIdA.name : "");
  }
  // The local pointer owns the new object, so it is freed if the cast below fails. take then adds
  // the count of this pointer, and when the local one goes a single count remains.
  ebs_ObjectPtr created;
  created.adopt(classIdA.create());
  egp_Graph* graph = dynamic_cast<egp_Graph*>(created.get());
  if (graph == nullptr) {
    throw ert_Error("egp_GraphPtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that is not "
                    "derived from egp_Graph",
                    created->classId().name);
  }
  take(graph);
  return *this;
}

egp_GraphPtr& egp_GraphPtr::operator=(const ebs_ObjectPtr& objectPtrA) {
  // A null source is valid input and empties this pointer; the class check below needs an object
  // to ask.
  if (objectPtrA.isNull()) {
    release();
    return *this;
  }
  egp_Graph* graph = dynamic_cast<egp_Graph*>(objectPtrA.get());
  if (!isGraph(objectPtrA->classId()) || graph == nullptr) {
    throw ert_Error("egp_GraphPtr& egp_GraphPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert '%s&' "
                    "into '%s&'",
                    objectPtrA->classId().name, "egp_Graph");
  }
  take(graph);
  return *this;
}

egp_GraphPtr& egp_GraphPtr::operator=(const ebs_ObjectFRPtr& objectFRPtrA) {
  // An unloaded reference without a file name stands for no graph. With a name its file is read
  // now, and the object stays in the reference, which then shares it with this pointer.
  if (!objectFRPtrA.loaded()) {
    if (objectFRPtrA.fileName().length == 0) {
      release();
      return *this;
    }
    objectFRPtrA.load();
  }
  // load can return without an object, as for an empty file, so the state is asked again before
  // the object is used.
  if (!objectFRPtrA.loaded()) {
    release();
    return *this;
  }
  ebs_ObjectPtr object = objectFRPtrA.objectPtr();
  egp_Graph* graph = dynamic_cast<egp_Graph*>(object.get());
  if (!isGraph(object->classId()) || graph == nullptr) {
    throw ert_Error("egp_GraphPtr& egp_GraphPtr::operator=( const ebs_ObjectFRPtr& objectFRPtrA ): pointer references "
                    "wrong class '%s'",
                    object->classId().name);
  }
  take(graph);
  return *this;
}

esm_InStream& egp_GraphPtr::load(esm_InStream& inA) {
  ebs_ObjectPtr object;
  object.load(inA);
  // The stream may deliver any registered class. Until the checked assignment accepts it, the
  // graph held before is untouched.
  operator=(object);
  return inA;
}

void egp_GraphPtr::load(const char* fileA) {
  ert_String name(fileA);
  // The file joins the chain of files being read, so a reference inside it
  // back to itself is refused instead of recursing.
  ebs_FileChain chain(name.cStr(), nullptr);
  // The format is detected from the file, so text and binary graphs load through the same call.
  esm_InStreamPtr in(name, esm_IO_DETECT);
  load(*in);
}

esm_OutStream& egp_GraphPtr::write(esm_OutStream& outA) const {
  // Text carries no flag: a null pointer writes nothing there, and read has to decide from the
  // next class tag.
  if (outA.ioType() != esm_IO_ASCII) outA.write(!isNull());
  // As deep as read counts it: the load of any object.
  if (!isNull()) outA.writeNested(*get());
  return outA;
}

esm_InStream& egp_GraphPtr::read(esm_InStream& inA) {
  release();
  bool follows = false;
  if (inA.ioType() == esm_IO_ASCII) {
    // peek leaves the tag in the stream, because load needs it to find the class, and a foreign
    // tag belongs to the next reader.
    follows = isGraph(ebs_ClassId::peek(inA));
  } else {
    inA.read(follows);
  }
  if (follows) load(inA);
  return inA;
}

egp_GraphFRPtr& egp_GraphFRPtr::create(const ebs_ClassId& classIdA) {
  egp_GraphPtr created;
  created.create(classIdA);
  // The graph is taken over once creation has succeeded; if it throws, object and name both stay
  // as they were.
  objectE.take(created.get());
  return *this;
}

egp_GraphFRPtr& egp_GraphFRPtr::operator=(const ebs_ObjectPtr& objectPtrA) {
  if (objectPtrA.isNull()) {
    objectE.release();
    return *this;
  }
  egp_Graph* graph = dynamic_cast<egp_Graph*>(objectPtrA.get());
  if (!isGraph(objectPtrA->classId()) || graph == nullptr) {
    throw ert_Error("egp_GraphFRPtr& egp_GraphFRPtr::operator=( const ebs_ObjectPtr& objectPtrA ): connot convert "
                    "'%s&' into '%s&'",
                    objectPtrA->classId().name, "egp_Graph");
  }
  objectE.take(graph);
  return *this;
}

egp_GraphFRPtr& egp_GraphFRPtr::operator=(const ebs_ObjectFRPtr& objectFRPtrA) {
  if (objectFRPtrA.loaded()) {
    ebs_ObjectPtr object = objectFRPtrA.objectPtr();
    egp_Graph* graph = dynamic_cast<egp_Graph*>(object.get());
    if (!isGraph(object->classId()) || graph == nullptr) {
      throw ert_Error("egp_GraphFRPtr& egp_GraphFRPtr::operator=( const ebs_ObjectFRPtr& objectFRPtrA ): cannot "
                      "convert '%s&' into '%s&'",
                      object->classId().name, "egp_Graph");
    }
    objectE.take(graph);
  } else {
    // An unloaded source clears the graph held here. Keeping it would pair the old graph with the
    // new name.
    objectE.release();
  }
  // Setting the name last means that a refused object changes neither the name nor the graph.
  setFileName(objectFRPtrA.fileName().cStr());
  return *this;
}

egp_GraphFRPtr::operator ebs_ObjectFRPtr() const {
  ebs_ObjectFRPtr reference(fileNameE);
  // The result shares the graph instead of copying it. Without a loaded graph it carries the name
  // alone, and no file is read.
  if (loaded()) reference.share(ebs_ObjectPtr(objectE.get()));
  return reference;
}

esm_InStream& egp_GraphFRPtr::load(esm_InStream& inA) const {
  egp_GraphPtr read;
  read.load(inA);
  // Const although it replaces the held graph, so that graph() can load on first use through a
  // const reference. A failed read throws before this line and keeps the earlier graph.
  objectE.take(read.get());
  return inA;
}
