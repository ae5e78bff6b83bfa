// epi_CopyCnv: a module that edits the carrier passing through it by an
// ordered list of actions, each an int array (code, source id, target id):
// a target of epi_UNUSED removes the source entry, code 1 copies the source
// object into an independent object under the target id, any other code
// lets the target id refer to the very same object. Elements after the
// third are kept and stored in binary form but ignored otherwise. Actions
// are stored from outside, so every one is checked to hold three elements
// before it is used. Processes every carrier, approved or not, by default.
#ifndef KERNEL_COMMON_SRC_API_COPYCNV_H_
#define KERNEL_COMMON_SRC_API_COPYCNV_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/API/moduleptr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/tmpllist.h"

class epi_CopyCnv : public epi_Module {
 public:
  epi_CopyCnv();
  epi_CopyCnv(const epi_CopyCnv& cnvA);
  ~epi_CopyCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // The base's release, then every action.
  void free() override;
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The actions only: the module part stays as it is.
  epi_CopyCnv& operator=(const epi_CopyCnv& cnvA);

  void init() { processApprovedOnlyE = false; }
  // The text line of one action; fewer than three elements raise.
  ebs_String convert(const ebs_IntArr& actionA) const;
  // One text line ("copy", "reference" or "remove" and the names) as an
  // action.
  ebs_IntArr convert(const ebs_String& lineA) const;
  // Removes every action equal to the given one.
  epi_CopyCnv& removeAction(const ebs_IntArr& actionA);
  void appendAction(const ebs_IntArr& actionA) { actionListE.append() = actionA; }

  int32 actionCount() const { return actionListE.size(); }
  const ebs_IntArr& action(int32 indexA) const { return actionListE.element(indexA); }

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  ert_TmplList<ebs_IntArr> actionListE;
};

// A new copy converter held by ptrA alone, read from the stream
// (which is returned) or from exactly the named file (format detected on
// opening).
inline esm_InStream& epi_readCopyCnv(epi_ModulePtr& ptrA, esm_InStream& inA) {
  return epi_readNewModule<epi_CopyCnv>(ptrA, inA);
}
inline void epi_loadCopyCnv(epi_ModulePtr& ptrA, const char* fileNameA) {
  epi_loadNewModule<epi_CopyCnv>(ptrA, fileNameA);
}

#endif  // KERNEL_COMMON_SRC_API_COPYCNV_H_
