/*
 * Converts kernel types to text and back through one name table, which the stream operators reach
 * by way of the two conversion functions.
 */
#include "Kernel/common/src/Geometry/rbftype.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"

namespace {

// Entry i names enum value i + 1, so the order must follow the enum, and the bounds 10 and 11
// below must follow the table's length.
const char* const kNames[11] = {"ege_RBF_IDENTITY",
                                "ege_RBF_LINEAR",
                                "ege_RBF_THIN_PLATE_SPLINE",
                                "ege_RBF_GAUSSIAN",
                                "ege_RBF_GAUSSIAN_AUTO",
                                "ege_RBF_GAUSSIAN_AUTO_LOCAL",
                                "ege_RBF_TRANS_FUNC",
                                "ege_RBF_ONE_SIDE_CUBIC_SPLINE",
                                "ege_RBF_HAIRY",
                                "ege_RBF_HAIRY_AUTO",
                                "ege_RBF_HAIRY_AUTO_LOCAL"};

}  // namespace

ebs_String ets_string(ege_RBFType typeA) {
  // Unsigned arithmetic lets one upper bound reject both ends: 11 gives index 10, the last name,
  // while 0 wraps to 4294967295.
  uint32 index = static_cast<uint32>(typeA) - 1;
  if (index > 10) throw ert_Error("ets_string( ege_RBFType ): invalid type number '%i'", static_cast<int32>(typeA));
  return ebs_String(kNames[index]);
}

ege_RBFType ege_rbfType(ebs_String stringA) {
  for (int32 i = 0; i < 11; ++i) {
    // strcmp stops at a zero byte; the length test also rejects text that continues after one.
    if (stringA.length == static_cast<int32>(strlen(kNames[i])) && strcmp(stringA.cStr(), kNames[i]) == 0) {
      return static_cast<ege_RBFType>(i + 1);
    }
  }
  throw ert_Error("ege_RBFType( ebs_String stringA ): invalid string '%s'", stringA.cStr());
}

esm_OutStream& operator<<(esm_OutStream& outA, ege_RBFType typeA) {
  outA.write(ets_string(typeA).cStr());
  return outA;
}

esm_InStream& operator>>(esm_InStream& inA, ege_RBFType& typeA) {
  ert_String token;
  inA >> token;
  // An unknown name throws before the assignment, but its token has already been consumed from the
  // stream.
  typeA = ege_rbfType(ebs_String(token));
  return inA;
}
