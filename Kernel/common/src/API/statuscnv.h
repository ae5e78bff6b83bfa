// epi_StatusCnv: a module that rewrites the status word of the carrier
// passing through it by one bit rule, new = (old & status AND) ^ status XOR,
// all 32 bits at once (bit 31 is the approved flag); no object is touched.
// The defaults pass every status unchanged; processes every carrier,
// approved or not, by default.
#ifndef KERNEL_COMMON_SRC_API_STATUSCNV_H_
#define KERNEL_COMMON_SRC_API_STATUSCNV_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/bitfield.h"

class epi_StatusCnv : public epi_Module {
 public:
  epi_StatusCnv();
  epi_StatusCnv(const epi_StatusCnv& cnvA);
  ~epi_StatusCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The two masks only: the module part stays as it is.
  epi_StatusCnv& operator=(const epi_StatusCnv& cnvA);

  ebs_BitField statusAndE;
  ebs_BitField statusXorE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_API_STATUSCNV_H_
