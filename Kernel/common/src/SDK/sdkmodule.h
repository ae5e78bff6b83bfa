// The SDK's module handles. vtk_Module is the abstract handle that the
// streaming operator and the text commands are written against;
// vtk_GeneralModule holds one pipeline module (epi_Module) read from a
// memory buffer (text or binary, told apart by the first byte) or from a
// file along ORN_PATH. A handle counts as loaded once a read has succeeded;
// a failed read leaves it not loaded (never holding a half-read object or
// one that is no module). in feeds a carrier handle to the module; out hands
// the module's carrier back as a new handle sharing its objects (the
// approval reaches the caller only that way). Every failure raises
// vtk_Error. A module and the carriers it has been fed are used by one
// thread at a time.
#ifndef KERNEL_COMMON_SRC_SDK_SDKMODULE_H_
#define KERNEL_COMMON_SRC_SDK_SDKMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/SDK/sdkdcr.h"

class vtk_Module {
 public:
  vtk_Module() {}
  vtk_Module(const vtk_Module&) = default;
  vtk_Module& operator=(const vtk_Module&) = default;
  virtual ~vtk_Module() {}
  virtual epi_Module& module() = 0;
  virtual const epi_Module& module() const = 0;
  virtual void in(const vtk_DCR& dcrA) const;
  virtual vtk_DCR out() const;

  // argPtrA is handed to the module's pointer command form unchanged.
  void* execute(const char* nameA, const void* argPtrA);
  bool canExecute(const char* nameA) const;
};

// Runs moduleA's in with dcrA; returns moduleA so that out() can follow.
vtk_Module& operator>>(const vtk_DCR& dcrA, vtk_Module& moduleA);

class vtk_GeneralModule : public vtk_Module {
 public:
  vtk_GeneralModule();
  // Clones the other handle's module (the module class's own copy).
  vtk_GeneralModule(const vtk_GeneralModule& moduleA);
  ~vtk_GeneralModule() override;
  epi_Module& module() override;
  const epi_Module& module() const override;
  void in(const vtk_DCR& dcrA) const override;
  vtk_DCR out() const override;
  virtual vtk_GeneralModule& operator=(const vtk_GeneralModule& moduleA);

  void read(void* bufferPtrA, uint32 bufferSizeA);
  void read(const char* fileA);
  bool loaded() const { return !moduleRefE->isNull(); }

 private:
  ebs_ObjectRef* moduleRefE;  // owned, never null
};

#endif  // KERNEL_COMMON_SRC_SDK_SDKMODULE_H_
