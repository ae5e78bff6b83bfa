// epi_ModuleList: modules run in sequence or as alternatives over one carrier.
// Mode 1 runs them in turn on the list's carrier; modes 2 and 3 run each on a
// deep copy of the input and keep the best confidence (mode 3 stops at the
// first approved result); mode 4 does the same through fresh copies of the
// modules and re-runs the winner. A list whose first module is a source is a
// source, one ending in a sink a sink. Commands go to the one module that
// accepts them (two accepting modules are an error); shared objects are
// looked up in the list's own items, then in the enclosing lists. Stored
// with a banner of '#' comment lines above every module (version 2.01; 2.00
// has no shared items), or read from an object list or an "epi_ModuleList
// via" reference. Nested lists, modules and references read under the
// stream's depth guard and the file chain. Even const use moves the cursor:
// one thread at a time.
#ifndef KERNEL_COMMON_SRC_API_MODULELIST_H_
#define KERNEL_COMMON_SRC_API_MODULELIST_H_

#include <cstddef>

#include "Kernel/common/src/API/moduleptr.h"
#include "Kernel/common/src/API/shareditem.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/tmpllist.h"

class epi_ModuleList : public epi_Module {
 public:
  epi_ModuleList();
  explicit epi_ModuleList(const ebs_Object& objectA);
  explicit epi_ModuleList(const ebs_ObjectCollection& collectionA);
  epi_ModuleList(const epi_ModuleList& listA);
  ~epi_ModuleList() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void free() override;
  void uninit() override;

  void inProcess() const override;
  void outProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  bool approved() const override;
  epi_DataFlowType dataFlowType() const override { return dataFlowTypeE; }
  using epi_Module::graphicsPtr;
  void graphicsPtr(const egr_GraphicsPtr& graphicsPtrA) override;
  void reset() override;
  ebs_ObjectPtr execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  // The list's own pointer form, for a read-only argument: the same dispatch.
  const void* execute(const ebs_String& commandA, const void* argPtrA);
  // A null argument written as nullptr takes the read-only form (it would
  // otherwise fit both pointer forms alike).
  const void* execute(const ebs_String& commandA, std::nullptr_t) {
    return execute(commandA, static_cast<const void*>(nullptr));
  }
  bool canExecute(const ebs_String& commandA) const override;
  ebs_ObjectPtr sharedObject(const ebs_String& nameA) const override;

  // Copies of listA's modules (each by its own class's assignment), its mode,
  // module part and shared items; assigning a list to itself does nothing.
  epi_ModuleList& operator=(const epi_ModuleList& listA);
  // A sequential list of copies of the collection's modules (other objects
  // skipped), "process approved only" cleared.
  epi_ModuleList& operator=(const ebs_ObjectCollection& collectionA);

  int32 size() const { return modulesE.size(); }
  epi_Module& module(int32 indexA);
  const epi_Module& module(int32 indexA) const;
  const epi_ModulePtr& modulePtr(int32 indexA) const;
  // A new module of the class at 0...size() (size() appends); an index
  // outside that range raises the range error before anything is created.
  epi_Module& insert(int32 indexA, const ebs_ClassId& classIdA);
  int32 indexOfClass(const ebs_ClassId& classIdA, int32 nA) const;
  void updateDataFlowType();
  void setParents();
  void init();

  epi_ModuleListMode listModeE;
  epi_SharedItemManager sharedItemManagerE;

 private:
  epi_Module* accepting(const ebs_String& commandA, const char* signatureA);
  epi_CommonDCR run(int32 indexA, const epi_CommonDCR& dcrA) const;
  void selectBest(bool firstApprovalA) const;
  void selectBestByCopies() const;
  // Replaces the modules by those of stagedA (emptied).
  void install(ert_TmplList<epi_ModulePtr>& stagedA);
  // Empties the list; a module that lives on elsewhere loses its link here.
  void clearModules();

  ert_TmplList<epi_ModulePtr> modulesE;
  epi_DataFlowType dataFlowTypeE;
};

// The carrier takes the module's out result.
epi_CommonDCR& operator>>(const epi_Module& moduleA, epi_CommonDCR& dcrA);

// The index-th module (from 0) of the class or a derived one in the tree
// below rootA, pre-order, the root first; a match's own modules are not
// searched. Empty when there are fewer. A motion corrector's named process
// module is loaded to be searched, its file kept on the file chain below it:
// files that lead back to themselves raise the chain's cycle error.
epi_ModulePtr epi_findModule(const epi_Module& rootA, const ebs_ClassId& classIdA, int32 indexA);

// A new module list read from the stream or the named file (no search path).
void epi_readModuleList(epi_ModulePtr& ptrA, esm_InStream& inA);
void epi_loadModuleList(epi_ModulePtr& ptrA, const char* fileNameA);

#endif  // KERNEL_COMMON_SRC_API_MODULELIST_H_
