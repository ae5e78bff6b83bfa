/*
 * Implements the counted pointer to a module: creating by class, assigning from general object
 * pointers and file references, and storing or loading the module. Whatever the origin, an object
 * is checked to be an epi_Module before take() puts it in place, so a refused class leaves the
 * held module untouched. Loading from a file goes through loading from a stream, which reads any
 * object and then uses the checked assignment.
 */
#include "Kernel/common/src/API/moduleptr.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/filechain.h"
#include "Kernel/common/src/Basic/fstream.h"

namespace {

const ebs_ClassId& moduleClass() { return epi_classIdOf(epi_CID_Module); }

}  // namespace

epi_ModulePtr& epi_ModulePtr::create(const ebs_ClassId& classIdA) {
  if (!classIdA.isA(moduleClass())) {
    throw ert_Error("epi_ModulePtr& epi_ModulePtr::create( const ebs_ClassId& classIdA ): '%s' is not derived from "
                    "epi_Module",
                    classIdA.name != nullptr ? classIdA.name : "");
  }
  // made owns the new object until take() has it, so the error below does not leak it.
  ebs_ObjectPtr made;
  made.create(classIdA);
  epi_Module* module = dynamic_cast<epi_Module*>(made.get());
  if (module == nullptr) {
    throw ert_Error("epi_ModulePtr& epi_ModulePtr::create( const ebs_ClassId& classIdA ): '%s' is not derived from "
                    "epi_Module",
                    made->classId().name);
  }
  take(module);
  return *this;
}

epi_ModulePtr& epi_ModulePtr::operator=(const ebs_ObjectPtr& objectPtrA) {
  if (objectPtrA.isNull()) {
    release();
    return *this;
  }
  epi_Module* module = objectPtrA->isA(moduleClass()) ? dynamic_cast<epi_Module*>(objectPtrA.get()) : nullptr;
  if (module == nullptr) {
    throw ert_Error("epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectPtr& objectPtrA ): referenced class '%s' "
                    "is not an 'epi_Module'",
                    objectPtrA->classId().name);
  }
  take(module);
  return *this;
}

epi_ModulePtr& epi_ModulePtr::operator=(const ebs_ObjectFRPtr& objectFRPtrA) {
  // A reference with neither an object nor a file name counts as null and empties the pointer.
  if (!objectFRPtrA.loaded() && objectFRPtrA.fileName().length == 0) {
    release();
    return *this;
  }
  // Asked before load(), so a reference to another class is refused without loading its object
  // here.
  ebs_ClassId cid = objectFRPtrA.classId();
  if (!cid.isA(moduleClass())) {
    throw ert_Error("epi_ModulePtr& epi_ModulePtr::operator=( const ebs_ObjectFRPtr& objectFRPtrA ): referenced class "
                    "'%s' is not an 'epi_Module'",
                    cid.name != nullptr ? cid.name : "");
  }
  if (!objectFRPtrA.loaded()) objectFRPtrA.load();
  return operator=(objectFRPtrA.objectPtr());
}

esm_InStream& epi_ModulePtr::load(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_ObjectPtr object;
  ebs_readObject(inA, object);
  operator=(object);
  return inA;
}

void epi_ModulePtr::load(const char* fileNameA) {
  const char* name = fileNameA != nullptr ? fileNameA : "";
  // Must live until load(in) returns, so that files loaded from within this one find its name on
  // the chain and a cycle is noticed.
  ebs_FileChain chain(name, nullptr);
  esm_InFStream in(ert_String(name), esm_IO_DETECT);
  if (!in.open()) throw ert_Error("void epi_ModulePtr::load( const char* fileNameA ): could not open '%s'", name);
  load(in);
}

// As deep as load counts it: its own level, and the load of any object.
void epi_ModulePtr::writeLoaded(esm_OutStream& outA, const epi_Module& moduleA) {
  esm_OutStream::Nesting nesting(outA);
  esm_OutStream::Nesting load(outA);
  moduleA.write(outA);
}

esm_OutStream& epi_ModulePtr::write(esm_OutStream& outA) const {
  // Binary data needs a flag for null. ASCII has none: an empty pointer writes nothing, and read()
  // looks ahead for a module class name instead, leaving the pointer empty when it finds something
  // else.
  if (outA.ioType() != esm_IO_ASCII) outA.write(ptr != nullptr);
  if (ptr != nullptr) writeLoaded(outA, *ptr);
  return outA;
}

esm_InStream& epi_ModulePtr::read(esm_InStream& inA) {
  // The module held before goes only once the read is done: the stream may
  // read a block that it alone keeps (freed under the stream when it went
  // first).
  const epi_ModulePtr held(*this);
  release();
  if (inA.ioType() == esm_IO_ASCII) {
    if (ebs_ClassId::peek(inA).isA(moduleClass())) load(inA);
    return inA;
  }
  bool present = false;
  inA.read(present);
  if (present) load(inA);
  return inA;
}
