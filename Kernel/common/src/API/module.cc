/*
 * Implements the behaviour that processing stages share: taking in a carrier, running the stage,
 * handing the result out, and storing the common settings. in assigns the carrier to dcrE, the
 * member that inProcess works on, and out runs outProcess before copying that carrier. Commands,
 * parameters and shared objects have base versions that refuse or pass the request to the parent.
 * The free functions at the end help derived modules with version lines, carrier entries and file
 * references.
 */
#include "Kernel/common/src/API/module.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

// Written as 2.01. Sections up to 200 hold two process masks where newer ones hold the approval
// setting, and read tells them apart by this number.
const int32 kModuleVersion = 201;

}  // namespace

epi_Module::epi_Module() : moduleIdE(0), processApprovedOnlyE(true), parentPtrE(nullptr) {}

// The reference count is a virtual base and starts afresh, since nobody refers to the new object
// yet. The assignment then replaces the default id and approval setting.
epi_Module::epi_Module(const epi_Module& moduleA)
    : ert_RefCounted(), ebs_Object(), moduleIdE(0), processApprovedOnlyE(true), parentPtrE(nullptr) {
  epi_Module::operator=(moduleA);
}

epi_Module::~epi_Module() {}

const ebs_ClassId& epi_Module::classId() const { return epi_classIdOf(epi_CID_Module); }

ebs_Object& epi_Module::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(epi_classIdOf(epi_CID_Module))) {
    throw ert_Error("ebs_Object& epi_Module::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "epi_Module");
  }
  // A virtual call, so a derived class that overrides the epi_Module form gets control here.
  operator=(static_cast<const epi_Module&>(objectA));
  return *this;
}

epi_Module& epi_Module::operator=(const epi_Module& moduleA) {
  moduleIdE = moduleA.moduleIdE;
  graphicsPtrE = moduleA.graphicsPtrE;
  processApprovedOnlyE = moduleA.processApprovedOnlyE;
  return *this;
}

// dcr() is virtual and not const. Going through it, instead of reading dcrE, respects a derived
// module that supplies another carrier.
bool epi_Module::approved() const { return const_cast<epi_Module*>(this)->dcr().approved(); }

ebs_ObjectPtr epi_Module::getParameter(const ebs_String& idStringA) const {
  throw ert_Error("ebs_ObjectPtr epi_Module::getParameter( const ebs_String& idStringA ) const: '%s' is not handled",
                  idStringA.cStr());
}

void epi_Module::setParameter(const ebs_String& idStringA, const ebs_Object&) {
  throw ert_Error("void epi_Module::setParameter( const ebs_String& idStringA, const ebs_Object& ): '%s' is not handled",
                  idStringA.cStr());
}

// Const for the caller, yet it replaces the mutable dcrE. The module keeps the new carrier even
// when processing is skipped or fails. Exceptions other than ert_Error pass through without the
// module line.
const epi_Module& epi_Module::in(const epi_CommonDCR& commonDCRA) const {
  dcrE = commonDCRA;
  // The flag is read from the copy just taken: commonDCRA may be a carrier
  // that only the set dcrE held until now keeps, freed by the assignment.
  if (processApprovedOnlyE && !dcrE.approved()) return *this;
  try {
    inProcess();
  } catch (const ert_Error& errorA) {
    // In nested modules the inner text, already wrapped, becomes the message here, so each level
    // adds its line in front.
    throw ert_Error("const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module '%s':\n-> %s",
                    classId().name, errorA.message);
  }
  return *this;
}

epi_CommonDCR epi_Module::out() {
  // Runs before the copy, so entries it adds to the carrier are handed out too. The approved flag
  // of the module's own carrier is cleared only after the copy is made.
  outProcess();
  epi_CommonDCR result(dcr());
  dcr().setApproved(false);
  return result;
}

ebs_ObjectPtr epi_Module::execute(const ebs_String& commandA, const ebs_ObjectList&) {
  throw ert_Error("ebs_ObjectPtr epi_Module::execute( const ebs_String& commandA, const ebs_ObjectList& ): no "
                  "function matches comand '%s'",
                  commandA.cStr());
}

void* epi_Module::execute(const ebs_String& commandA, void*) {
  throw ert_Error("virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function matches command "
                  "'%s'",
                  commandA.cStr());
}

bool epi_Module::canExecute(const ebs_String&) const { return false; }

ebs_ObjectPtr epi_Module::sharedObject(const ebs_String& nameA) const {
  // Climbs from parent to parent until an override answers; a module without a parent ends the
  // search with a null pointer.
  return parentPtrE != nullptr ? parentPtrE->sharedObject(nameA) : ebs_ObjectPtr();
}

const ebs_Object& epi_Module::share(const ebs_String& nameA) const {
  ebs_ObjectPtr shared = sharedObject(nameA);
  if (shared.isNull()) {
    throw ert_Error("const ebs_Object& epi_Module::share( const ebs_String& nameA ) const:\nshared object of name '%s' "
                    "not found",
                    nameA.cStr());
  }
  // The holder of the shared item keeps the object alive.
  return *shared.get();
}

esm_OutStream& epi_Module::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.put('\n');
    outA.write("epi_Module version =    ");
    ebs_Version(kModuleVersion).write(outA);
    outA.put('\n');
    outA.write("module id =             ");
    outA.write(moduleIdE);
    outA.put('\n');
    outA.write("process approved only = ");
    outA.write(processApprovedOnlyE);
    outA.put('\n');
    return outA;
  }
  // The binary form has no field names, so read depends on this order: version, id, approval
  // setting.
  outA.write(kModuleVersion);
  outA.write(moduleIdE);
  outA.write(processApprovedOnlyE);
  return outA;
}

// Values go into locals first and reach the members at the end, so a refused version or a cut
// section leaves both members unchanged.
esm_InStream& epi_Module::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  // Modules stored without a section read as if it said 0 and false.
  if (text && !inA.match("epi_Module version =")) {
    moduleIdE = 0;
    processApprovedOnlyE = false;
    return inA;
  }
  ebs_Version version;
  if (text) {
    version.read(inA);
  } else {
    inA.read(version.version);
  }
  // Checked before further fields are read, as a newer section may be laid out differently.
  ebs_Version(kModuleVersion).checkNewer(version, epi_classIdOf(epi_CID_Module));
  if (text) inA.expect("module id =");
  int32 moduleId = 0;
  inA.read(moduleId);
  bool approvedOnly = false;
  if (version.version > 200) {
    if (text) inA.expect("process approved only =");
    inA.read(approvedOnly);
  } else {
    uint32 inMask = 0;
    uint32 outMask = 0;
    if (text) inA.expect("input process mask =");
    inA.read(inMask);
    if (text) inA.expect("output process mask =");
    inA.read(outMask);
    // Only the top bit of the old input mask still has a meaning. 0x80000000 gives true without a
    // warning, 0x80000004 gives true with one, and bit 0 is ignored silently.
    approvedOnly = (inMask & 0x80000000u) != 0;
    const char* file = inA.fileName() != nullptr ? inA.fileName() : "";
    if ((inMask & 0x7ffffffeu) != 0) {
      ert_warning("esm_InStream& epi_Module::read( esm_InStream& inA ): module %s reading file %s\nincompatible bits in "
                  "inprocess mask '%lx'",
                  classId().name, file, static_cast<unsigned long>(inMask));
    }
    // The output mask has no counterpart in the current fields, so any set bit is reported and
    // then dropped.
    if (outMask != 0) {
      ert_warning("esm_InStream& epi_Module::read( esm_InStream& inA ): module %s reading file %s\nincompatible bits in "
                  "outprocess mask '%lx'",
                  classId().name, file, static_cast<unsigned long>(outMask));
    }
  }
  moduleIdE = moduleId;
  processApprovedOnlyE = approvedOnly;
  return inA;
}

int32 epi_readModuleVersion(esm_InStream& inA, const ebs_ClassId& classIdA, int32 versionA) {
  ebs_Version version;
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect(classIdA.name);
    inA.expect("version =");
    version.read(inA);
  } else {
    inA.read(version.version);
  }
  // Called on the supported version with the stored one as argument; swapping them would refuse
  // older data instead of newer.
  ebs_Version(versionA).checkNewer(version, classIdA);
  return version.version;
}

void epi_writeEndLine(esm_OutStream& outA, const ebs_ClassId& classIdA) {
  outA.write("#### END OF ");
  outA.write(classIdA.name);
  outA.write(" ####\n");
}

ebs_ObjectPtr epi_heldInput(const epi_CommonDCR& dcrA, uint32 idA, const char* formatA) {
  if (!dcrA.objectSet().contains(static_cast<int32>(idA))) {
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format
    // again.
    throw ert_Error("%s", ebs_String(formatA, epi_name(static_cast<epi_DCRID>(idA))).cStr());
  }
  return dcrA.objectSet().objectRef(static_cast<int32>(idA)).ptr();
}

ebs_Object& epi_heldOutput(epi_CommonDCR& dcrA, uint32 idA, const ebs_ClassId& cidA, ebs_ObjectPtr& holdA) {
  ebs_Object& object = dcrA.set(idA, cidA);
  // Fetched after set, which may have replaced the entry. The caller must keep holdA for as long
  // as it uses the returned reference.
  holdA = dcrA.objectSet().objectRef(static_cast<int32>(idA)).ptr();
  return object;
}

ebs_Object* epi_accessibleObject(const ebs_ObjectFRef& refA) {
  const ebs_ObjectFRPtr& ptr = refA.ptr();
  // An object already loaded is returned without looking at the file.
  if (!ptr.loaded()) {
    const ebs_String& name = ptr.fileName();
    // An empty name ends the test here, before any file search.
    if (name.length == 0 ||
        !ebs_fileAccess(ebs_findFile(name.cStr(), "ORN_PATH", 4, nullptr).cStr(), nullptr, 4)) {
      return nullptr;
    }
    ptr.load();
  }
  return ptr.get();
}
