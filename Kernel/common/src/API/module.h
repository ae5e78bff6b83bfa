// epi_Module: the base of every processing stage. A module owns one carrier:
// in shares the input's object set into it and runs inProcess (skipped for
// carriers without the approved flag when processApprovedOnlyE is set); out
// runs outProcess and hands out a carrier sharing the same objects. Errors
// of inProcess come out of in wrapped in one "In module" line per enclosing
// module, outermost first. Commands are texts: canExecute answers true
// exactly for the texts execute handles, and the base refuses every text.
// Shared objects are looked up through the enclosing module lists. Every
// module stores a section (version 2.01) before its own fields. A module and
// its carrier are used by one thread at a time.
#ifndef KERNEL_COMMON_SRC_API_MODULE_H_
#define KERNEL_COMMON_SRC_API_MODULE_H_

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/processingenums.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"

class ebs_ObjectFRef;
class ebs_ObjectList;

class epi_Module : public ebs_Object {
 public:
  epi_Module();
  // A new carrier and no parent; the typed assignment's fields are copied.
  epi_Module(const epi_Module& moduleA);
  ~epi_Module() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  virtual epi_CommonDCR& dcr() { return dcrE; }
  virtual void inProcess() const {}
  virtual void outProcess() const {}
  // Module id, graphics target, approval setting; never carrier or parent.
  virtual epi_Module& operator=(const epi_Module& moduleA);
  virtual bool approved() const;
  virtual epi_DataFlowType dataFlowType() const { return epi_DATA_PROCESS; }
  virtual egr_GraphicsPtr& graphicsPtr() { return graphicsPtrE; }
  virtual ebs_ObjectPtr getParameter(const ebs_String& idStringA) const;
  virtual void graphicsPtr(const egr_GraphicsPtr& graphicsPtrA) { graphicsPtrE = graphicsPtrA; }
  virtual void setParameter(const ebs_String& idStringA, const ebs_Object& objectA);
  virtual const epi_Module& in(const epi_CommonDCR& commonDCRA) const;
  virtual epi_CommonDCR out();
  virtual void reset() {}
  // The name the recognition modules use for reset.
  void reinit() { reset(); }
  virtual ebs_ObjectPtr execute(const ebs_String& commandA, const ebs_ObjectList& objectListA);
  // The one pointer form of every module's commands: modules that take
  // commands override exactly this slot.
  virtual void* execute(const ebs_String& commandA, void* argPtrA);
  virtual bool canExecute(const ebs_String& commandA) const;
  virtual ebs_ObjectPtr sharedObject(const ebs_String& nameA) const;

  // The object shared under the name; raises when no enclosing list has it.
  const ebs_Object& share(const ebs_String& nameA) const;

  epi_Module* parent() const { return parentPtrE; }
  // Set by the module list that holds this module; never owned.
  void parent(epi_Module* parentA) { parentPtrE = parentA; }

  int32 moduleIdE;
  bool processApprovedOnlyE;

 protected:
  mutable epi_CommonDCR dcrE;
  egr_GraphicsPtr graphicsPtrE;
  epi_Module* parentPtrE;
};

// The object under the id, held so that a later output replacing the entry
// cannot free it; an absent id raises formatA (printf form, one %s for the
// id's name).
ebs_ObjectPtr epi_heldInput(const epi_CommonDCR& dcrA, uint32 idA, const char* formatA);

// The object under the id made of the class (epi_CommonDCR::set), held in
// holdA: a later output configured under the same id replaces the entry but
// cannot free the object while it is still written.
ebs_Object& epi_heldOutput(epi_CommonDCR& dcrA, uint32 idA, const ebs_ClassId& cidA, ebs_ObjectPtr& holdA);

// The object of a file reference: the held one, or else the named file
// loaded along ORN_PATH when the platform's access test accepts the file
// found there; null when there is none (nothing loaded).
ebs_Object* epi_accessibleObject(const ebs_ObjectFRef& refA);

// A module's own version line read as an ebs_Version: on text streams the
// class name, "version =" and the token major.minor, on binary streams the
// int32. A stored version above versionA raises ebs_Version::checkNewer's
// "Detected data block with higher version number" error for the class.
// Returns the stored version.
int32 epi_readModuleVersion(esm_InStream& inA, const ebs_ClassId& classIdA, int32 versionA);

// moduleA read whole: into a copy of it through readA (what an older form
// lacks, or a text form adds to, keeps the module's values), then assigned,
// so that a refused or cut form leaves moduleA as it was. Read in place, a
// refused form left the module part and the fields before the refusal
// taken (a module in use then wrote, or ran, what was refused). The module
// part goes both ways through its own assignment: a class whose copy starts
// it afresh and whose typed assignment copies only its own fields (the copy
// and status converters) still reads into the module's part and takes all
// of it, not a list of its fields that one added later would miss.
template <class Module>
esm_InStream& epi_readWhole(Module& moduleA, esm_InStream& inA, esm_InStream& (Module::*readA)(esm_InStream&)) {
  Module stored(moduleA);
  stored.epi_Module::operator=(moduleA);
  (stored.*readA)(inA);
  moduleA.epi_Module::operator=(stored);
  moduleA = stored;
  return inA;
}

// The closing comment line of a module's text form: "#### END OF ", the
// class name and " ####"; readers skip it as a comment.
void epi_writeEndLine(esm_OutStream& outA, const ebs_ClassId& classIdA);

#endif  // KERNEL_COMMON_SRC_API_MODULE_H_
