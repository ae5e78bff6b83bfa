#include "Kernel/common/src/FaceRecognition/simnorm.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/string.h"

namespace {

const char* const kSimNormNames[3] = {"vfr_SIM_NORM_MAX", "vfr_SIM_NORM_AVG", "vfr_SIM_NORM_RMS"};

}  // namespace

vfr_SimNorm vfr_simNorm(const char* nameA) {
  for (int32 i = 0; i < 3; ++i) {
    if (nameA != nullptr && std::strcmp(nameA, kSimNormNames[i]) == 0) return static_cast<vfr_SimNorm>(i);
  }
  throw ert_Error("vfr_SimNorm vfr_simNorm( const char* nameA ): could not parse '%s'", nameA != nullptr ? nameA : "");
}

const char* vfr_name(vfr_SimNorm simNormA) {
  const uint32 value = static_cast<uint32>(simNormA);
  if (value > 2) {
    throw ert_Error("const char* vfr_name( vfr_SimNorm simNormA ): unhandled type value '%lu'",
                    static_cast<unsigned long>(value));
  }
  return kSimNormNames[value];
}

esm_InStream& operator>>(esm_InStream& inA, vfr_SimNorm& simNormA) {
  if (inA.ioType() == esm_IO_ASCII) {
    ert_String token;
    inA >> token;
    simNormA = vfr_simNorm(token.cStr());
  } else {
    int32 raw;
    inA.read(raw);
    simNormA = static_cast<vfr_SimNorm>(raw);
  }
  return inA;
}

esm_OutStream& operator<<(esm_OutStream& outA, vfr_SimNorm simNormA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write(vfr_name(simNormA));
  } else {
    outA.write(static_cast<int32>(simNormA));
  }
  return outA;
}
