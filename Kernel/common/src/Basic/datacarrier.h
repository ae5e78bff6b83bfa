// ebs_DataCarrier: base of the carriers that processing modules pass along.
// Holds a 32-flag status word (bit 31: approved) and writes the framing every
// carrier begins with: class tag, then the status (no version field). It
// cannot be created by class id and cannot be copy-constructed.
#ifndef KERNEL_COMMON_SRC_BASIC_DATACARRIER_H_
#define KERNEL_COMMON_SRC_BASIC_DATACARRIER_H_

#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_DataCarrier : public ebs_Object {
 public:
  ebs_DataCarrier() : statusE(0) {}
  ebs_DataCarrier(const ebs_DataCarrier& carrierA);
  ~ebs_DataCarrier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  virtual ebs_DataCarrier& operator=(const ebs_DataCarrier& carrierA);
  virtual bool approved() const;

  ebs_BitField status() const;
  void resetStatus() { statusE.word = 0; }
  // The stored word as it is (subclasses set and clear their own bits).
  ebs_BitField& storedStatus() { return statusE; }

 protected:
  ebs_BitField statusE;
};

#endif  // KERNEL_COMMON_SRC_BASIC_DATACARRIER_H_
