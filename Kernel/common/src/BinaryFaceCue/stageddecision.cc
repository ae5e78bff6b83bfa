#include "Kernel/common/src/BinaryFaceCue/stageddecision.h"

#include <cmath>
#include <string>

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"

namespace {

// a when a > b, else b (so NaN a gives b); a when a < b, else b.
float maxOf(float aA, float bA) { return aA > bA ? aA : bA; }
float minOf(float aA, float bA) { return aA < bA ? aA : bA; }

const char* const kKeys[12] = {"ls 1 bound =", "us 1 bound =", "ls 2 bound =", "us 2 bound =",
                               "ls 1 thr =",   "us 1 thr =",   "min sim =",    "lth sim =",
                               "uth sim =",    "max sim =",    "wgt 1 =",      "wgt 2 ="};


// Where a zone's two limits coincide, the value the zone gives.
enum Collapsed { kAtFrom, kHalfWay, kAtTo };

// atFrom + (x - from) / (to - from) * (atTo - atFrom), step by step as
// written. A zone whose limits coincide gave 0 / 0 = NaN (a default relator
// gave NaN for every pair); such a zone gives its lower or upper value, or
// the value half way for the middle zone, whose one point s1 meets both
// thresholds.
template <typename T>
T alongIn(T xA, T fromA, T toA, T atFromA, T atToA, Collapsed collapsedA) {
  if (toA == fromA) {
    if (collapsedA == kAtFrom) return atFromA;
    if (collapsedA == kAtTo) return atToA;
    return atFromA + (atToA - atFromA) / 2;
  }
  return atFromA + (xA - fromA) / (toA - fromA) * (atToA - atFromA);
}

// The same in float. Finite limits whose float difference leaves the range
// (3e38 against -3e38) gave an infinite or NaN result, or a quotient of 0
// against an infinite span: the formula is taken in double there, where its
// quotient stays within 0 and 1 and the result within the two values.
float along(float xA, float fromA, float toA, float atFromA, float atToA, Collapsed collapsedA) {
  const float result = alongIn<float>(xA, fromA, toA, atFromA, atToA, collapsedA);
  const bool overflowed = !std::isfinite(result) || std::isinf(xA - fromA) || std::isinf(toA - fromA) ||
                          std::isinf(atToA - atFromA);
  if (!overflowed) return result;
  return static_cast<float>(alongIn<double>(xA, fromA, toA, atFromA, atToA, collapsedA));
}

}  // namespace

float vfh_StagedDecision::outer(float s1A) const {
  if (!(s1A >= ls1ThrE)) return along(maxOf(s1A, ls1BoundE), ls1BoundE, ls1ThrE, minSimE, lthSimE, kAtFrom);
  return along(minOf(s1A, us1BoundE), us1ThrE, us1BoundE, uthSimE, maxSimE, kAtTo);
}

float vfh_StagedDecision::inner(float s1A, bool hasS2A, float s2A) const {
  if (!hasS2A) return along(s1A, ls1ThrE, us1ThrE, lthSimE, uthSimE, kHalfWay);
  float c = wgt1E * s1A + wgt2E * s2A;
  const float lo = wgt1E * ls1ThrE + wgt2E * ls2BoundE;
  const float hi = wgt1E * us1ThrE + wgt2E * us2BoundE;
  // Finite weights and limits whose products leave the float range made lo
  // or hi infinite, and every result of the zone NaN: the weighted sums are
  // taken in double there.
  // (An infinite c alone clamps to the side it lies on, as it should.)
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    double cd = static_cast<double>(wgt1E) * s1A + static_cast<double>(wgt2E) * s2A;
    const double lod = static_cast<double>(wgt1E) * ls1ThrE + static_cast<double>(wgt2E) * ls2BoundE;
    const double hid = static_cast<double>(wgt1E) * us1ThrE + static_cast<double>(wgt2E) * us2BoundE;
    cd = cd < hid ? cd : hid;
    cd = cd > lod ? cd : lod;
    return static_cast<float>(alongIn<double>(cd, lod, hid, lthSimE, uthSimE, kHalfWay));
  }
  c = minOf(c, hi);
  c = maxOf(c, lo);
  return along(c, lo, hi, lthSimE, uthSimE, kHalfWay);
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
