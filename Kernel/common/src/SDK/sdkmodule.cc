/*
 * Wraps the library's epi_Module objects in handles that take an image in, give an image out and
 * run functions by name. The base class refuses in and out, while its execute and canExecute work
 * on whatever object module() returns. A vtk_GeneralModule gets that object from one of its read
 * functions, or from another handle by copying; until then module() throws, and with it every call
 * that needs the object. An ert_Error raised by the wrapped work leaves as a vtk_Error that names
 * the function called.
 */
#include "Kernel/common/src/SDK/sdkmodule.h"

#include <cstring>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/memstream.h"

namespace {

const char kReadMemSig[] = "void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA )";
const char kColorAdvice[] =
    "This module requires a color image.\nUse function vtk_DCR::readImage or vtk_DCR::putImage with type "
    "vtk_RGB_BYTE.\nIf your original image is monochrome, pass same values as RGB.\n";

// The casts in module() are unchecked and rely on this test: both read functions store an object
// only after it has passed.
bool isModule(const ebs_Object& objectA) { return objectA.isA(epi_classIdOf(epi_CID_Module)); }

}  // namespace

// Reached by module types that do not override in; out below does the same for types without an
// output image.
void vtk_Module::in(const vtk_DCR&) const {
  throw vtk_Error("void vtk_Module::in( const vtk_DCR& dcrA ) const: function is not available");
}

vtk_DCR vtk_Module::out() const { throw vtk_Error("vtk_DCR vtk_Module::out() const: function is not available"); }

void* vtk_Module::execute(const char* nameA, const void* argPtrA) {
  epi_Module& m = module();
  return vtk_wrapped("void* vtk_Module::execute( const char* nameA, const void* argPtrA ):\n%s", [&] {
    // A null name is looked up as the empty text. The const of argPtrA ends here, since the
    // module's execute takes a plain pointer.
    return m.execute(ebs_String(nameA != nullptr ? nameA : ""), const_cast<void*>(argPtrA));
  });
}

// On a vtk_GeneralModule that is not loaded this throws from module() instead of returning false.
bool vtk_Module::canExecute(const char* nameA) const {
  const epi_Module& m = module();
  return vtk_wrapped("bool vtk_Module::canExecute( const char* nameA ) const:\n%s",
                     [&] { return m.canExecute(ebs_String(nameA != nullptr ? nameA : "")); });
}

vtk_Module& operator>>(const vtk_DCR& dcrA, vtk_Module& moduleA) {
  moduleA.in(dcrA);
  return moduleA;
}

// The handle owns this reference object for its whole life; "not loaded" means that the reference
// inside is null, not that moduleRefE is.
vtk_GeneralModule::vtk_GeneralModule() : moduleRefE(new ebs_ObjectRef()) {}

vtk_GeneralModule::vtk_GeneralModule(const vtk_GeneralModule& moduleA)
    : vtk_Module(moduleA), moduleRefE(new ebs_ObjectRef()) {
  // The assignment writes through moduleRefE, so the initializer list has to allocate it first.
  operator=(moduleA);
}

vtk_GeneralModule::~vtk_GeneralModule() { delete moduleRefE; }

vtk_GeneralModule& vtk_GeneralModule::operator=(const vtk_GeneralModule& moduleA) {
  if (&moduleA != this) *moduleRefE = *moduleA.moduleRefE;
  return *this;
}

epi_Module& vtk_GeneralModule::module() {
  if (moduleRefE->isNull()) throw vtk_Error("epi_Module& vtk_GeneralModule::module(): module is not loaded");
  return *static_cast<epi_Module*>(moduleRefE->get());
}

const epi_Module& vtk_GeneralModule::module() const {
  if (moduleRefE->isNull()) {
    throw vtk_Error("const epi_Module& vtk_GeneralModule::module() const: module is not loaded");
  }
  return *static_cast<const epi_Module*>(moduleRefE->get());
}

void vtk_GeneralModule::read(void* bufferPtrA, uint32 bufferSizeA) {
  // Read into a fresh reference: the handle takes the result only when it
  // is a whole module, and is left not loaded on any failure. The former
  // module is held until the end: the buffer may be its own data (the
  // entries of the carrier it was fed), which letting it go freed first.
  const ebs_ObjectPtr former = moduleRefE->ptr();
  moduleRefE->release();
  ebs_ObjectRef fresh;
  try {
    esm_InMemStream in(bufferPtrA, static_cast<int64>(bufferSizeA), esm_IO_DETECT);
    fresh.read(in);
  } catch (const ert_Error& errorA) {
    throw vtk_Error("Error in %s:\nReading memory buffer\n%s", kReadMemSig, errorA.message);
  }
  // The null test comes first because isModule needs an object. Data that reads without error but
  // holds another class is refused here, with that class's name in the message.
  if (fresh.isNull() || !isModule(*fresh.get())) {
    throw vtk_Error("%s: invalid object '%s' in memory buffer", kReadMemSig,
                    fresh.isNull() ? "NULL" : fresh.get()->classId().name);
  }
  *moduleRefE = fresh.ptr();
}

void vtk_GeneralModule::read(const char* fileA) {
  const char* name = fileA != nullptr ? fileA : "";
  // Held until the end, as for a buffer: the name may be the module's own.
  const ebs_ObjectPtr former = moduleRefE->ptr();
  moduleRefE->release();
  ebs_ObjectRef fresh;
  try {
    // The search is inside the try too, so an ert_Error from it is reported like a failed load,
    // with the name as the caller gave it and not the path found.
    ebs_String path = ebs_findFile(name, "ORN_PATH", 4, nullptr);
    fresh.load(path.cStr());
  } catch (const ert_Error& errorA) {
    throw vtk_Error("Error in function vtk_GeneralModule::read( fileA )\nReading file %s\n%s", name, errorA.message);
  }
  if (fresh.isNull() || !isModule(*fresh.get())) {
    throw vtk_Error("vtk_GeneralModule::read( fileA ): invalid object '%s' in file %s",
                    fresh.isNull() ? "NULL" : fresh.get()->classId().name, name);
  }
  *moduleRefE = fresh.ptr();
}

void vtk_GeneralModule::in(const vtk_DCR& dcrA) const {
  const epi_Module& m = module();
  try {
    m.in(*dcrA.commonDCR());
  } catch (const ert_Error& errorA) {
    // The case is recognised by the wording of the library's message alone. If that wording
    // changes, the advice is lost and the error takes the general form below.
    if (strstr(errorA.message, "Color image required") != nullptr) {
      throw vtk_Error("void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const:\n%s\nOriginal Error: %s", kColorAdvice,
                      errorA.message);
    }
    throw vtk_Error("void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const:\n%s", errorA.message);
  }
}

vtk_DCR vtk_GeneralModule::out() const {
  // The module's out is not const: the handle's module is its own.
  epi_Module& m = const_cast<epi_Module&>(module());
  // The vtk_DCR is built inside the lambda, so an ert_Error from that conversion is translated as
  // well as one from the module's out.
  return vtk_wrapped("vtk_DCR vtk_GeneralModule::out() const:\n%s", [&] { return vtk_DCR(m.out()); });
}
