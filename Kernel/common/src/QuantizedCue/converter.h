// vqc_Converter: the pipeline module that turns the face of its carrier
// (byte image, landmark graph, after an optional landmarker) into a
// quantised template under the main visual cue: feature-vector creator,
// quantiser, format id, the byte image's stamp and the relator's inv norm.
// Its pretemplate modes store the face as a pre-cue instead ("out", with a
// scaled pre-cue creator made on demand), make the template from the
// carrier's pre-cue ("in"), or rebuild image and graph from it
// ("restore"); mode names are compared on their first seven characters in
// lower case. Referenced objects of other classes are refused when the
// module runs. Copies own their referenced objects.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_CONVERTER_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_CONVERTER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/QuantizedCue/vqc_internal.h"

class vqc_Converter : public epi_Module {
 public:
  vqc_Converter() {}
  VQC_COMMON_DECLARATIONS(vqc_Converter, epi_Module);
  ~vqc_Converter() override {}

  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void inProcess() const override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;
  virtual vqc_Converter& operator=(const vqc_Converter& moduleA);

  ebs_ObjectRef lmRefE;                 // an epi_Module run on the carrier first
  ebs_ObjectRef featureVectorCreatorE;  // a vcv_FeatureVectorCreator
  ebs_ObjectRef qtzRefE;                // a vqc_Quantizer
  int32 cueFormatIdE = 0;
  ebs_ObjectRef normRelatorRefE;  // empty or a vqc_Relator
  bool setConfidenceE = false;
  int32 preCueModeE = 0;          // 0 off, 1 out, 2 in, 3 restore; others act as 0
  ebs_ObjectRef preCueCreatorE;  // an evc_PreCueCreator
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_CONVERTER_H_
