// epi_GeneralModule: a module that wraps one module of any class and runs
// it as its own work. Commands, the stream form and the release operations
// go to the wrapped module; reset, approval and shared-object lookups stay
// the wrapper's. Assignment wraps a new copy (by the module's own class
// assignment), never the module given. The wrapper writes nothing of its
// own, so it reads back as the module it wrapped; a stream that starts with
// the wrapper's own tag has that tag skipped once (nested wrappers are bounded
// by the stream's depth guard); one that holds no module to wrap (an empty
// reference) is refused, as its empty wrapper would write nothing. One thread
// at a time.
#ifndef KERNEL_COMMON_SRC_API_GENERALMODULE_H_
#define KERNEL_COMMON_SRC_API_GENERALMODULE_H_

#include "Kernel/common/src/API/moduleptr.h"

class epi_GeneralModule : public epi_Module {
 public:
  epi_GeneralModule();
  epi_GeneralModule(const epi_GeneralModule& moduleA);
  ~epi_GeneralModule() override;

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
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }
  ebs_ObjectPtr execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  epi_GeneralModule& operator=(const epi_GeneralModule& moduleA);

  // Empty, or the wrapped module.
  const epi_ModulePtr& modulePtr() const { return modulePtrE; }

 private:
  epi_ModulePtr modulePtrE;
};

#endif  // KERNEL_COMMON_SRC_API_GENERALMODULE_H_
