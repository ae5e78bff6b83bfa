// vfr_AdvancedConverter turns the carrier's face into a template cue with
// an attached feature-vector creator: the vector optionally mapped, cut and
// normalised, packed as a float, compact or object cue and stored in an
// evc_IdCue with the image id under the main visual cue. A landmarker may
// run first. A missing image or graph, a creator, landmarker or mapper
// entry of another class are refused naming the class; "out dim" below -1
// keeps nothing. "get template id" answers the cue format id. One step at a
// time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_ADVANCEDCONVERTER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_ADVANCEDCONVERTER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"

class vfr_AdvancedConverter : public epi_Module {
 public:
  vfr_AdvancedConverter() {}
  vfr_AdvancedConverter(const vfr_AdvancedConverter& converterA);
  explicit vfr_AdvancedConverter(const ebs_Object& objectA);
  ~vfr_AdvancedConverter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  ebs_ObjectPtr execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vfr_AdvancedConverter& operator=(const vfr_AdvancedConverter& converterA);

  ebs_ObjectRef lmRefE;
  ebs_ObjectRef featureVectorCreatorE;
  ebs_ObjectRef cueMapperRefE;
  int32 outDimE = -1;
  int32 cueBitsE = 8;
  int32 cueFormatIdE = 0;
  float fermiCenterE = -1.0f;
  float fermiFactorE = -1.0f;
  bool setConfidenceE = false;
  bool normalizeVecE = true;
  bool createObjectCueE = false;
  bool createConfCueE = false;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  mutable int32 templateIdE = 0;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_ADVANCEDCONVERTER_H_
