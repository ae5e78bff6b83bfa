// epi_ModulePtr: the counted pointer through which lists and wrappers hold
// modules. It takes over only objects whose class is a module (every refusal
// leaves it as it was), creates modules by class id, and reads and writes
// the module it holds (binary: a presence byte first; text: nothing for an
// empty pointer). Stream reads nest under the stream's depth guard; files
// go through the file chain (depth and cycle bounded).
#ifndef KERNEL_COMMON_SRC_API_MODULEPTR_H_
#define KERNEL_COMMON_SRC_API_MODULEPTR_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectfrptr.h"

class epi_ModulePtr : public ert_TmplPtr<epi_Module> {
 public:
  epi_ModulePtr() {}
  epi_ModulePtr(const epi_ModulePtr& ptrA) : ert_TmplPtr<epi_Module>(ptrA) {}
  ~epi_ModulePtr() override {}

  epi_ModulePtr& operator=(const epi_ModulePtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
  epi_ModulePtr& create(const ebs_ClassId& classIdA);
  epi_ModulePtr& operator=(const ebs_ObjectPtr& objectPtrA);
  epi_ModulePtr& operator=(const ebs_ObjectFRPtr& objectFRPtrA);
  esm_InStream& load(esm_InStream& inA);
  // Exactly that file (format detected on opening); no search path.
  void load(const char* fileNameA);

  virtual esm_OutStream& write(esm_OutStream& outA) const;
  // moduleA written as deep as load reads it.
  static void writeLoaded(esm_OutStream& outA, const epi_Module& moduleA);
  // Empties the pointer, then reads a module if one comes next (text: a
  // module's class tag, nothing consumed otherwise; binary: presence byte).
  virtual esm_InStream& read(esm_InStream& inA);
};

// The loading helpers of single module classes: a new module of the class,
// held by ptrA alone (the module it held is released), reads itself from
// inA, or from exactly the named file, its form detected on opening (a null
// name is the empty name; failures to open are the file stream's).
template <class Module>
esm_InStream& epi_readNewModule(epi_ModulePtr& ptrA, esm_InStream& inA) {
  // The module held before goes only once the read is done: the stream may
  // read a block that it alone keeps (freed under the stream when it went
  // first).
  const epi_ModulePtr held(ptrA);
  ptrA.adopt(new Module());
  return ptrA->read(inA);
}

template <class Module>
void epi_loadNewModule(epi_ModulePtr& ptrA, const char* fileNameA) {
  esm_InStreamPtr in(ert_String(fileNameA != nullptr ? fileNameA : ""), esm_IO_DETECT);
  epi_readNewModule<Module>(ptrA, *in);
}

#endif  // KERNEL_COMMON_SRC_API_MODULEPTR_H_
