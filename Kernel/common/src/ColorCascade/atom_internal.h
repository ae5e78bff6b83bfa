// What the atoms of the staged colour features share: the 16 signed 8-bit
// bin activities with one exponent, fitted from real values and turned back
// into floats, and the saturating rounding every real-to-integer step of an
// atom goes through (a plain conversion of NaN or of a value beyond the
// integer would be undefined).
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_ATOM_INTERNAL_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_ATOM_INTERNAL_H_

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fieldform.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/outstream.h"

namespace vcf_internal {

// The exponent byte that stands for 2^-17 (every activity magnitude at most
// 63 / 65536): its entries are taken as e * 2^-17.
const uint8 kFineShift = 255;

// Nearest integer, halves to even, saturated to int32 (NaN gives 0).
inline int32 nearestInt32(float valueA) { return ebs_nearestInt32(valueA); }

// Entry e of a table with exponent byte shiftA as a float: e << shift as a
// 32-bit integer times 2^-16; the fine exponent as e * 2^-17. A quad or
// wave table is refused on reading only where some e << shift leaves the
// 32-bit integer (fitsShift); the rect reader keeps its valid 0..16.
inline float binActivity(int8 entryA, uint8 shiftA) {
  if (shiftA == kFineShift) return static_cast<float>(entryA) * 7.62939453125e-06f;
  return static_cast<float>(static_cast<int32>(static_cast<int64>(entryA) * (int64(1) << shiftA))) *
         1.52587890625e-05f;
}

inline bool validShift(uint8 shiftA) { return shiftA <= 16 || shiftA == kFineShift; }

// Every entry of the 16 shifted left by shiftA stays a 32-bit integer (the
// fine exponent shifts nothing). A larger product would overflow, and a
// shift of 31 or more is beyond the integer itself.
inline bool fitsShift(uint8 shiftA, const int8* entriesA) {
  if (shiftA == kFineShift) return true;
  if (shiftA > 30) return false;
  for (int32 i = 0; i < 16; ++i) {
    const int64 v = static_cast<int64>(entriesA[i]) * (int64(1) << shiftA);
    if (v < INT32_MIN || v > INT32_MAX) return false;
  }
  return true;
}

// The 16 activities of actArrA: the smallest s in 0..16 with (largest
// magnitude) * 2^s > 63 (17 when none), shift = 16 - s as a byte, entries
// the low 8 bits of round( a * 2^s ) (only with shift 16, an activity
// beyond 63, can a value leave -128..127; it is cut, not clamped). The
// rounding saturates to int32 first: a plain conversion of a value beyond
// it, or of NaN, would be undefined. Nothing changes when the array does
// not hold 16 values.
inline void fitActivities(const ebs_FloatArr& actArrA, int8* entriesA, uint8& shiftA, const char* signatureA) {
  if (actArrA.size() != 16) {
    throw ert_Error("%s:\nactArrA.size() = %i must be 16", signatureA, actArrA.size());
  }
  float lo = actArrA[0];
  float hi = actArrA[0];
  for (int32 i = 1; i < 16; ++i) {
    if (actArrA[i] < lo) lo = actArrA[i];
    if (actArrA[i] > hi) hi = actArrA[i];
  }
  float m = -lo > hi ? -lo : hi;
  int32 s = 0;
  while (s <= 16 && !(m * static_cast<float>(int32(1) << s) > 63.0f)) ++s;
  shiftA = static_cast<uint8>(16 - s);
  float scale = std::ldexp(1.0f, s);
  for (int32 i = 0; i < 16; ++i) {
    entriesA[i] = static_cast<int8>(static_cast<uint8>(nearestInt32(actArrA[i] * scale)));
  }
}

// The response scale of a binned atom (minA .. maxA onto 0 .. 256: weight
// 256 / (maxA - minA), 0 when that is not positive; offset -minA), the 15
// thresholds on it rounded and clamped to 0..255 (NaN below 0), and the
// activities reset to each bin's own index. thrArrA holds 15 values. With
// int32BelowA (the quad's rule) a rounded threshold that does not convert
// to an int32 (2^31 or more) counts as below 0, as a conversion to int32
// before the clamp gives; otherwise it clamps to 255.
inline void fitThresholds(float minA, float maxA, const ebs_FloatArr& thrArrA, float& weightA, float& offsetA,
                          uint8* thrA, int8* actA, bool int32BelowA) {
  float d = maxA - minA;
  weightA = d > 0.0f ? static_cast<float>(1.0 / static_cast<double>(d)) * 256.0f : 0.0f;
  offsetA = -minA;
  for (int32 i = 0; i < 15; ++i) {
    float r = std::nearbyint((thrArrA[i] + offsetA) * weightA);
    const bool below = !(r >= 0.0f) || (int32BelowA && r >= 2147483648.0f);
    thrA[i] = static_cast<uint8>(below ? 0 : (r > 255.0f ? 255 : static_cast<int32>(r)));
  }
  for (int32 i = 0; i < 16; ++i) actA[i] = static_cast<int8>(i);
}

// The bin of q among 15 ascending thresholds (the count of those <= q) by
// four comparisons; unordered thresholds give what the comparisons give.
inline int32 binOf(int32 qA, const uint8* thrA) {
  int32 base = qA >= thrA[7] ? 8 : 0;
  int32 hi, probe;
  if (qA >= thrA[base + 3]) {
    hi = base + 7;
    probe = base + 5;
  } else {
    hi = base + 3;
    probe = base + 1;
  }
  if (qA < thrA[probe]) hi -= 2;
  if (qA < thrA[hi - 1]) hi -= 1;
  return hi;
}

// An atom's stored form: the library's inline record form.
using AtomWriter = esm_FieldWriter;
using AtomReader = esm_FieldReader;

template <class Type>
void writeTable(esm_OutStream& outA, const char* labelA, const Type* valuesA, int32 countA) {
  esm_FieldWriter(outA).table(labelA, valuesA, countA);
}

template <class Type>
void readTable(esm_InStream& inA, const char* labelA, Type* valuesA, int32 countA) {
  esm_FieldReader(inA).table(labelA, valuesA, countA);
}

}  // namespace vcf_internal

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_ATOM_INTERNAL_H_
