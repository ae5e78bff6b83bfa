// ets_AltType names the family of transform a fitting operation produces.
// Names are matched exactly (case and length); an unknown name or a value
// outside 1..9 raises ert_Error (not a stream parse error). The stream
// operators write and read the bare name as one token.
#ifndef KERNEL_COMMON_SRC_TENSOR_ALTTYPE_H_
#define KERNEL_COMMON_SRC_TENSOR_ALTTYPE_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

enum ets_AltType : int32 {
  ets_IDENTITY = 1,
  ets_TRANS = 2,
  ets_TRANS_SCALE = 3,
  ets_RIGID = 4,
  ets_LINEAR = 5,
  ets_TRANS_SCALE_XYZ = 6,
  ets_RIGID_MIRROR = 7,
  ets_RIGID_L2 = 8,
  ets_RIGID_MIRROR_L2 = 9,
};

ets_AltType ets_altType(ebs_String stringA);
ebs_String ets_string(ets_AltType altTypeA);

esm_OutStream& operator<<(esm_OutStream& outA, ets_AltType altTypeA);
// The target keeps its value when the token names no type.
esm_InStream& operator>>(esm_InStream& inA, ets_AltType& altTypeA);

#endif  // KERNEL_COMMON_SRC_TENSOR_ALTTYPE_H_
