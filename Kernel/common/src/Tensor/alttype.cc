/*
 * Converts transform types to names and back through a single table kept in the enum's order, so
 * entry i belongs to value i + 1. The stream operators go through the same two functions and so
 * share their names and errors.
 */
#include "Kernel/common/src/Tensor/alttype.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"

namespace {

const char* const kNames[9] = {"ets_IDENTITY",        "ets_TRANS",        "ets_TRANS_SCALE",
                               "ets_RIGID",           "ets_LINEAR",       "ets_TRANS_SCALE_XYZ",
                               "ets_RIGID_MIRROR",    "ets_RIGID_L2",     "ets_RIGID_MIRROR_L2"};

}  // namespace

ets_AltType ets_altType(ebs_String stringA) {
  for (int32 i = 0; i < 9; ++i) {
    // strcmp stops at the first null, so the length check is what refuses a name followed by a
    // null and more characters.
    if (stringA.length == static_cast<int32>(strlen(kNames[i])) && strcmp(stringA.cStr(), kNames[i]) == 0) {
      return static_cast<ets_AltType>(i + 1);
    }
  }
  throw ert_Error("ets_AltType ets_altType( ebs_String stringA ): invalid string '%s'", stringA.cStr());
}

ebs_String ets_string(ets_AltType altTypeA) {
  // In unsigned arithmetic 0 wraps to the largest value, so one comparison refuses both ends.
  uint32 index = static_cast<uint32>(altTypeA) - 1;
  if (index > 8) {
    throw ert_Error("ebs_String ets_string( ets_AltType altTypeA ): invalid type number '%i'", static_cast<int32>(altTypeA));
  }
  return ebs_String(kNames[index]);
}

esm_OutStream& operator<<(esm_OutStream& outA, ets_AltType altTypeA) {
  outA.write(ets_string(altTypeA).cStr());
  return outA;
}

esm_InStream& operator>>(esm_InStream& inA, ets_AltType& altTypeA) {
  ert_String token;
  inA >> token;
  altTypeA = ets_altType(ebs_String(token));
  return inA;
}
