// vcv_ConverterModule: the pipeline module that turns the face of its
// carrier (byte image, optional chrominance image, landmark graph) into the
// template cue through a cue creator, after an optional landmarker has
// refined the graph and given its confidence. Its pretemplate modes store
// the face as a pre-cue instead ("out"), make the cue from the carrier's
// pre-cue ("in"), or rebuild image and graph from it ("restore"). The
// referenced objects are checked when the module runs, never when read.
// Copies own their landmarker and creators.
#ifndef KERNEL_COMMON_SRC_CONVERTER_CONVERTERMODULE_H_
#define KERNEL_COMMON_SRC_CONVERTER_CONVERTERMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"

class vcv_ConverterModule : public epi_Module {
 public:
  vcv_ConverterModule() {}
  vcv_ConverterModule(const vcv_ConverterModule& moduleA);
  explicit vcv_ConverterModule(const ebs_Object& objectA);
  ~vcv_ConverterModule() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  // templateIdE stays: it belongs to the last "get template id".
  virtual vcv_ConverterModule& operator=(const vcv_ConverterModule& moduleA);

  ebs_ObjectRef lmRefE;          // an epi_Module run on the carrier first
  ebs_ObjectRef cueCreatorE;     // a vcv_CueCreator
  ebs_ObjectRef preCueCreatorE;  // an evc_PreCueCreator
  int32 processModeE = 0;        // 0 off, 1 out, 2 in, 3 restore; others act as 0
  int32 templateIdE = -1;        // never stored or copied
};

#endif  // KERNEL_COMMON_SRC_CONVERTER_CONVERTERMODULE_H_
