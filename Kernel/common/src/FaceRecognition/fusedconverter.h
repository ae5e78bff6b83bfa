// vfr_FusedConverter runs its listed converter modules one after another on
// the carrier and fuses the cue each leaves under the main visual cue into
// one vfr_FusedCue, stored there in an evc_IdCue with the image id read
// before the first converter ran. A listed object that is no module, or a
// converter after which nothing is found there, raises naming its place.
// Commands are not passed on. One run at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FUSEDCONVERTER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FUSEDCONVERTER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectlist.h"

class vfr_FusedConverter : public epi_Module {
 public:
  vfr_FusedConverter() {}
  vfr_FusedConverter(const vfr_FusedConverter& converterA);
  explicit vfr_FusedConverter(const ebs_Object& objectA);
  ~vfr_FusedConverter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override { converterListE.collectivate(); }
  void free() override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;

  virtual vfr_FusedConverter& operator=(const vfr_FusedConverter& converterA);

  ebs_ObjectList converterListE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FUSEDCONVERTER_H_
