// vfh_TwinConverter: a processing module that runs two converter modules on
// one carrier and makes a vfh_TwinCue of their visual cues (the cue an
// evc_IdCue references, or the object itself), left under
// epi_MAIN_VISUAL_CUE inside an evc_IdCue with the image id read before
// either converter ran. A first converter without output ends the step with
// no visual cue (the second does not run); a second without output leaves
// the second half empty. Empty or foreign converter references and an id cue
// that references no cue raise; reading refuses foreign references. Nests:
// a twin converter may be one of the two.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TWINCONVERTER_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TWINCONVERTER_H_

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"

class vfh_TwinConverter : public epi_Module {
 public:
  vfh_TwinConverter() {}
  VFH_COMMON_DECLARATIONS(vfh_TwinConverter, epi_Module);
  ~vfh_TwinConverter() override {}

  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;

  virtual vfh_TwinConverter& operator=(const vfh_TwinConverter& moduleA);

  ebs_ObjectRef cnv1RefE;  // an epi_Module: its visual cue is the first half
  ebs_ObjectRef cnv2RefE;  // an epi_Module: its visual cue is the second half
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TWINCONVERTER_H_
