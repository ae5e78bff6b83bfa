// Helpers shared by the learned-feature classes: the class check of an
// assignment from an ebs_Object, the keyed fields of the stored forms, the
// class-checked look into a reference, the scale of a rigid fit, the
// wrap of angles into -180..180 and the conversions of floats to int32 that
// evaluation and sizes rely on. Everything here is pure; no state.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_LF_INTERNAL_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_LF_INTERNAL_H_

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <type_traits>

#if defined(__SSE__) && (defined(__x86_64__) || defined(__i386__))
#include <xmmintrin.h>
#endif

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/Tensor/mat3d.h"

namespace vlf_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise the conversion error of the class's assignment, nothing changed.
template <class Type>
const Type& assignable(const ebs_Object& objectA, uint32 classIdA) {
  return ebs_assignableAs<Type>(objectA, vlf_classIdOf(classIdA));
}

// Whether a 64-bit set key can be a node id (node ids are int32).
inline bool isInt32(int64 valueA) { return valueA >= INT32_MIN && valueA <= INT32_MAX; }

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// One stored value: plain numbers and flags through the stream, references
// (nested under the stream's depth bound) and objects through their own
// forms.
template <class Type>
void put(esm_OutStream& outA, const Type& valueA) {
  if constexpr (std::is_arithmetic_v<Type>) {
    outA.write(valueA);
  } else if constexpr (std::is_same_v<Type, ebs_ObjectRef>) {
    outA.writeNested(valueA);
  } else {
    valueA.write(outA);
  }
}
template <class Type>
void take(esm_InStream& inA, Type& valueA) {
  if constexpr (std::is_arithmetic_v<Type>) {
    inA.read(valueA);
  } else if constexpr (std::is_same_v<Type, ebs_ObjectRef>) {
    esm_InStream::Nesting nesting(inA);
    valueA.read(inA);
  } else {
    valueA.read(inA);
  }
}

// Text: keyA (already padded with blanks), the value, a line end. Binary:
// the value alone.
template <class Type>
void writeField(esm_OutStream& outA, const char* keyA, const Type& valueA) {
  if (isText(outA)) outA.write(keyA);
  put(outA, valueA);
  if (isText(outA)) outA.newLine();
}

// Text: the unpadded key is required before the value.
template <class Type>
void readField(esm_InStream& inA, const char* keyA, Type& valueA) {
  if (isText(inA)) inA.expect(keyA);
  take(inA, valueA);
}

// Text: the value is read only when the key comes next; an absent key keeps
// the field. Binary: the value is always there.
template <class Type>
void readOptionalField(esm_InStream& inA, const char* keyA, Type& valueA) {
  if (isText(inA) && !inA.match(keyA)) return;
  take(inA, valueA);
}

using ebs_internal::heldAs;

// A staged feature's confidence after a passed stage: cA + (aA - tA), the
// margin of the running activity aA over the stage's threshold tA. Finite
// values near the float range's end (an activity of 1 over a stored
// threshold of -3e38, in two stages) made the float sum infinite, which the
// opinion handed on as the window's confidence. Only there the step is
// taken in double and held to the float range; every other step keeps its
// float bits, and a value already infinite or NaN passes on as it was.
inline float addMargin(float cA, float aA, float tA) {
  const float c = cA + (aA - tA);
  if (std::isfinite(c) || !std::isfinite(cA) || !std::isfinite(aA) || !std::isfinite(tA)) return c;
  const double wide = static_cast<double>(cA) + (static_cast<double>(aA) - static_cast<double>(tA));
  const double most = static_cast<double>(std::numeric_limits<float>::max());
  return static_cast<float>(wide > most ? most : (wide < -most ? -most : wide));
}

// The length of a fit's first matrix row (the row that yields x): the scale
// of a rigid fit, in double, kept as a float.
inline float firstRowLength(const ets_Float3DMat& matA) {
  auto square = [](float vA) { return static_cast<double>(vA) * vA; };
  return static_cast<float>(std::sqrt(square(matA.xx) + square(matA.xy) + square(matA.xz)));
}

// The most windows one landmark search rates. Each stored count is bounded
// on its own (scan nodes and features by the stream, a scan side by the
// window of 4096 pixels), but not their product: five nodes with a stored
// scan of 2000 x 2000 rate 20 million windows, and a model of many features
// with a scan of 4000 x 4000 billions, hours for one frame. The landmark
// models scan some hundred positions a feature; 2^24 windows lie far beyond.
const double kMaxSearchWindows = 16777216.0;

// Text: keyA padded with blanks to widthA characters, the value written by
// writeA, a line end. Binary: the value alone.
inline void writeKeyed(esm_OutStream& outA, const char* keyA, int32 widthA, const std::function<void()>& writeA) {
  const bool text = isText(outA);
  if (text) {
    outA.write(keyA);
    for (int32 n = static_cast<int32>(std::strlen(keyA)); n < widthA; ++n) outA.put(' ');
  }
  writeA();
  if (text) outA.newLine();
}

// The elements of an object list read aside handed to toA without copying
// them (toA's own released): a list taken whole once its reader's checks
// passed.
template <class List>
void takeElements(List& toA, List& fromA) {
  toA.free();
  for (int32 i = 0; i < fromA.size(); ++i) toA.append() = fromA.ref(i).ptr();
}

// One key of a brace block and how its value is read.
struct BlockKey {
  const char* key;
  std::function<void()> read;
};

// The text brace block of the layer classes: "{", then rounds until "}"
// in which each key, tried in the given order, may stand (followed by "="
// and its value); a round that matches no key raises the stream's "'}'
// expected". Keys may come in any order, twice or not at all.
inline void readBlock(esm_InStream& inA, std::initializer_list<BlockKey> keysA) {
  inA.expect("{");
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    for (const BlockKey& k : keysA) {
      if (inA.match(k.key)) {
        inA.expect("=");
        k.read();
      }
    }
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
}

// An angle brought into -180..180 the way the stored models' code loops:
// subtract 360 while above 180, add 360 while below -180 (180 and -180 stay),
// in float, so that large magnitudes give the float steps' own result.
// Where a step of 360 no longer changes the float (about 2^33 and beyond,
// and the infinities) that loop would never end: such values alone are
// first reduced with fmod, which is exact. NaN fails both tests and stays.
inline float wrap180(float angleA) {
  if (std::isinf(angleA)) return angleA;
  if (angleA - 360.0f == angleA || angleA + 360.0f == angleA) angleA = std::fmod(angleA, 360.0f);
  while (angleA > 180.0f) angleA -= 360.0f;
  while (angleA < -180.0f) angleA += 360.0f;
  return angleA;
}

// The same range reached exactly: large magnitudes are reduced with fmod
// first, so every finite value gives what exact looping gives. For the
// turned passes' own offsets, which no stored loop defines.
inline float wrap180Exact(float angleA) {
  if (!std::isfinite(angleA)) return angleA;
  if (std::fabs(angleA) > 720.0f) angleA = std::fmod(angleA, 360.0f);
  return wrap180(angleA);
}

// floor( vA ) as int32, saturating at the ends of the range; NaN gives 0.
inline int32 floorToInt32(double vA) {
  if (std::isnan(vA)) return 0;
  const double f = std::floor(vA);
  if (f <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (f >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32>(f);
}

// std::nearbyint without the library call (which saves and restores the
// floating-point environment on every call: the windows' bins are decided
// through it millions of times a frame). Adding and taking away 2^52 rounds
// a smaller magnitude to an integer in the current rounding mode, exactly
// as nearbyint does; larger magnitudes, infinities and NaN pass unchanged.
// Only the sign of a zero result may differ.
inline double nearbyIntegral(double vA) {
  const double kTwo52 = 4503599627370496.0;
  if (!(std::fabs(vA) < kTwo52)) return vA;
  return vA >= 0.0 ? (vA + kTwo52) - kTwo52 : (vA - kTwo52) + kTwo52;
}

// Nearest int32 with ties to even (the conversion the stored models were
// trained with), saturating at the ends of the range; NaN gives 0.
inline int32 roundToInt32(double vA) {
  if (std::isnan(vA)) return 0;
  const double r = nearbyIntegral(vA);
  if (r <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (r >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32>(r);
}

// The same, but NaN and values outside the int32 range give the smallest
// int32, as the processor's own conversion does; features that index bins
// with the result rely on this.
inline int32 roundToInt32OrMin(double vA) {
  const double r = nearbyIntegral(vA);
  if (!(r >= static_cast<double>(INT32_MIN) && r <= static_cast<double>(INT32_MAX))) return INT32_MIN;
  return static_cast<int32>(r);
}

// The same for a float, without branches where the processor's own
// conversion (current rounding mode, the smallest int32 for NaN and for
// values out of range) is at hand: a float converts to double exactly, so
// both forms round the same value.
inline int32 roundToInt32OrMin(float vA) {
#if defined(__SSE__) && (defined(__x86_64__) || defined(__i386__))
  return _mm_cvtss_si32(_mm_set_ss(vA));
#else
  return roundToInt32OrMin(static_cast<double>(vA));
#endif
}

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_LF_INTERNAL_H_
