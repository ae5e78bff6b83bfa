// The polar value (ebs_AbsPhase), whose stream forms are operators, with the
// member read, write, save and load of the other small values, so that the
// tests and the value-file fuzz target take it alike.
#ifndef KERNEL_COMMON_SRC_BASIC_TESTING_POLAR_VALUE_H_
#define KERNEL_COMMON_SRC_BASIC_TESTING_POLAR_VALUE_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/phase.h"

namespace fa_test {

struct PolarValue {
  ebs_AbsPhase value;
  esm_OutStream& write(esm_OutStream& outA) const { return outA << value; }
  esm_InStream& read(esm_InStream& inA) { return inA >> value; }
  void save(const char* fileA, esm_IOType typeA) const { value.save(fileA, typeA); }
  void load(const char* fileA) { value.load(fileA); }
};

}  // namespace fa_test

#endif  // KERNEL_COMMON_SRC_BASIC_TESTING_POLAR_VALUE_H_
