#include "Kernel/common/src/BinaryFaceCue/stageddecision.h"

#include <string>

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"

namespace {

// a when a > b, else b (so NaN a gives b); a when a < b, else b.
float maxOf(float aA, float bA) { return aA > bA ? aA : bA; }
float minOf(float aA, float bA) { return aA < bA ? aA : bA; }

const char* const kKeys[12] = {"ls 1 bound =", "us 1 bound =", "ls 2 bound =", "us 2 bound =",
                               "ls 1 thr =",   "us 1 thr =",   "min sim =",    "lth sim =",
                               "uth sim =",    "max sim =",    "wgt 1 =",      "wgt 2 ="};

}  // namespace

float vfh_StagedDecision::outer(float s1A) const {
  if (!(s1A >= ls1ThrE)) return minSimE + (maxOf(s1A, ls1BoundE) - ls1BoundE) / (ls1ThrE - ls1BoundE) * (lthSimE - minSimE);
  return uthSimE + (minOf(s1A, us1BoundE) - us1ThrE) / (us1BoundE - us1ThrE) * (maxSimE - uthSimE);
}

float vfh_StagedDecision::inner(float s1A, bool hasS2A, float s2A) const {
  if (!hasS2A) return lthSimE + (s1A - ls1ThrE) / (us1ThrE - ls1ThrE) * (uthSimE - lthSimE);
  float c = wgt1E * s1A + wgt2E * s2A;
  const float lo = wgt1E * ls1ThrE + wgt2E * ls2BoundE;
  const float hi = wgt1E * us1ThrE + wgt2E * us2BoundE;
  c = minOf(c, hi);
  c = maxOf(c, lo);
  return lthSimE + (c - lo) / (hi - lo) * (uthSimE - lthSimE);
}

void vfh_StagedDecision::writeStages(esm_OutStream& outA, int32 padA, int32 weightPadA) const {
  const float* values[12] = {&ls1BoundE, &us1BoundE, &ls2BoundE, &us2BoundE, &ls1ThrE, &us1ThrE,
                             &minSimE,   &lthSimE,   &uthSimE,   &maxSimE,   &wgt1E,   &wgt2E};
  for (int32 i = 0; i < 12; ++i) {
    std::string key = kKeys[i];
    key.resize(static_cast<size_t>(i < 10 ? padA : weightPadA), ' ');
    vfh_internal::writeField(outA, key.c_str(), [&] { outA.write(*values[i]); });
  }
}

void vfh_StagedDecision::readStages(esm_InStream& inA) {
  float* values[12] = {&ls1BoundE, &us1BoundE, &ls2BoundE, &us2BoundE, &ls1ThrE, &us1ThrE,
                       &minSimE,   &lthSimE,   &uthSimE,   &maxSimE,   &wgt1E,   &wgt2E};
  for (int32 i = 0; i < 12; ++i) {
    vfh_internal::expectKey(inA, kKeys[i]);
    inA.read(*values[i]);
  }
}
