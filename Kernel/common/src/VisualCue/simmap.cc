/*
 * Converts map types to and from their names and applies a map to a similarity, clamping the
 * result to 0..1.
 */
#include "Kernel/common/src/VisualCue/simmap.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/VisualCue/cue.h"

namespace {

// Indexed by the enum's values, so the order must follow evc_SimMapType.
const char* const kNames[] = {"evc_SM_RAW_SIM", "evc_SM_STD_FERMI_SIM", "evc_SM_SOFT_FERMI_SIM"};

}  // namespace

evc_SimMapType evc_simMapType(const char* nameA) {
  const char* name = nameA != nullptr ? nameA : "";
  for (int32 i = 0; i < 3; ++i) {
    if (std::strcmp(name, kNames[i]) == 0) return static_cast<evc_SimMapType>(i);
  }
  throw ert_Error("evc_SimMapType evc_simMapType( const char* nameA ): could not parse '%s'", name);
}

const char* evc_name(evc_SimMapType typeA) {
  // As unsigned, a negative value becomes huge, so one comparison covers both ends.
  uint32 value = static_cast<uint32>(typeA);
  if (value > 2) throw ert_Error("const char* evc_name( evc_SimMapType typeA ): unhandled type value '%u'", value);
  return kNames[value];
}

float evc_mapSim(evc_SimMapType mapA, float simA, float centerA, float factorA) {
  float result = 0.0f;
  switch (mapA) {
    case evc_SM_RAW_SIM:
      result = (simA + 1.0f) * 0.5f;
      break;
    case evc_SM_STD_FERMI_SIM:
      result = evc_fermi(factorA * (simA - centerA));
      break;
    case evc_SM_SOFT_FERMI_SIM:
      // Nine tenths Fermi, one tenth raw score: s = c = 0.3 gives 0.45 + 0.065 = 0.515.
      result = evc_fermi(factorA * (simA - centerA)) * 0.9f + (simA + 1.0f) * 0.05f;
      break;
    default:
      return 0.0f;
  }
  // NaN fails the first test and becomes 0.
  if (!(result >= 0.0f)) result = 0.0f;
  if (result > 1.0f) result = 1.0f;
  return result;
}
