// Helpers shared by the Gabor-library tests: a fixture that initialises the
// library, the message of a raised error, reading an object from bytes, and
// jets built from explicit amplitudes and phases.
#ifndef KERNEL_COMMON_SRC_GABORCUE_TESTING_GC_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_GABORCUE_TESTING_GC_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"

namespace egc_test {

using fa_test::errorOf;
using fa_test::formOf;

inline std::string err(const std::string& textA) { return "ert_Error " + textA; }
inline std::string rangeErr(const std::string& textA) { return "ert_RangeError " + textA; }

class GaborCueTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { egc_init(); }
};

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

// The phase units of an angle, rounded to nearest even, modulo 65536.
inline uint16 units(float radiansA) {
  return static_cast<uint16>(static_cast<int64>(std::nearbyint(10430.378350470453 * radiansA)));
}

// The 5 x 8 family (maximum pi/2, factor 1/sqrt(2), sigma 2 pi, precision 2).
inline egc_GaborParam family5x8() {
  egc_GaborParam p;
  p.init(5, 8, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
  return p;
}

// A jet of parameters paramA with the given amplitudes and phase codes.
inline egc_APhCue jet(const egc_GaborParam& paramA, const std::vector<float>& absA,
                      const std::vector<uint16>& phaseA) {
  egc_APhCue cue;
  cue.gaborParamE = paramA;
  cue.size(static_cast<int32>(absA.size()));
  for (size_t i = 0; i < absA.size(); ++i) {
    cue[static_cast<int32>(i)] = ebs_AbsPhase(absA[i], ebs_Phase(phaseA[i]));
  }
  return cue;
}

// A jet of parameters paramA with amplitudes and phases varied by seedA.
inline egc_APhCue seededJet(const egc_GaborParam& paramA, uint32 seedA) {
  egc_APhCue j;
  j.gaborParamE = paramA;
  j.size(paramA.size());
  for (int32 k = 0; k < paramA.size(); ++k) {
    j[k] = ebs_AbsPhase(0.1f + 0.02f * static_cast<float>((k * seedA) % 9),
                        ebs_Phase(static_cast<uint16>(k * 3001u * seedA)));
  }
  return j;
}

}  // namespace egc_test

#endif  // KERNEL_COMMON_SRC_GABORCUE_TESTING_GC_TEST_UTIL_H_
