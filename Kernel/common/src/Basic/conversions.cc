// Conversions between the typed arrays: the target takes the source's size
// (its own resize, contents not kept) and converts element by element.
// Floating values become integers by truncation toward zero, NaN giving 0
// and values beyond int32 saturating; the short array then keeps the low
// 16 bits. Magnitudes of complex values are taken in double and rounded to
// float.
#include <cmath>

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/int64arr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"

namespace {

// `objectA` as an array of the family `familyA`, or null. The class table
// files some classes under an array family they do not derive from in C++
// (the double vector arrays and matrices under the double vector, itself a
// double array), so the family's test is confirmed by the C++ type before
// the conversion reads the object as that array.
template <class Arr>
const Arr* familyMember(const ebs_Object& objectA, int32 familyA) {
  return objectA.isA(ebs_basicClassId(familyA)) ? dynamic_cast<const Arr*>(&objectA) : nullptr;
}

template <class Target, class Source, class Convert>
Target& convert(Target& targetA, const Source& sourceA, Convert convertA) {
  targetA.size(sourceA.size());
  for (int32 i = 0; i < targetA.sizeE; ++i) targetA.data[i] = convertA(sourceA.data[i]);
  return targetA;
}

float magnitude(const ebs_Complex& valueA) { return ebs_magnitude(valueA); }

// Truncation toward zero with NaN as 0 and saturation at the int32 limits.
int32 toInt32(double valueA) { return ebs_truncToInt32(valueA); }

int16 lowBits(int32 valueA) { return static_cast<int16>(static_cast<uint16>(static_cast<uint32>(valueA))); }

// The rounding rules; the comparisons of floor and ceil are made in the
// source's own type. A saturated value is not stepped past its limit.
template <class Real>
int32 rounded(Real valueA, ebs_FloatConvType typeA) {
  if (typeA == ebs_ROUND) {
    double r = std::floor(static_cast<double>(valueA) + 0.5);
    // The largest double below one half plus 0.5 rounds up to 1, which gave
    // 1: a result more than one half above the value is one too high (r - 0.5
    // is exact where it matters, r - value is not).
    if (r - 0.5 > static_cast<double>(valueA)) r -= 1.0;
    return toInt32(r);
  }
  int32 t = toInt32(valueA);
  if (typeA == ebs_FLOOR && static_cast<Real>(t) > valueA && t > INT32_MIN) return t - 1;
  if (typeA == ebs_CEIL && valueA > static_cast<Real>(t) && t < INT32_MAX) return t + 1;
  return t;
}

template <class Real>
void checkConvType(ebs_FloatConvType typeA, const char* sigA) {
  if (typeA != ebs_ROUND && typeA != ebs_FLOOR && typeA != ebs_CEIL) {
    throw ert_Error("%s: unhandled conversion type", sigA);
  }
}

}  // namespace

// --- into the float array ---------------------------------------------------

ebs_FloatArr& ebs_FloatArr::absPart(const ebs_AbsPhaseArr& arrA) {
  return convert(*this, arrA, [](const ebs_AbsPhase& xA) { return xA.abs; });
}
ebs_FloatArr& ebs_FloatArr::absPart(const ebs_ComplexArr& arrA) { return convert(*this, arrA, magnitude); }
ebs_FloatArr& ebs_FloatArr::import(const ebs_DoubleArr& arrA) {
  return convert(*this, arrA, [](double xA) { return static_cast<float>(xA); });
}
ebs_FloatArr& ebs_FloatArr::import(const ebs_IntArr& arrA) {
  return convert(*this, arrA, [](int32 xA) { return static_cast<float>(xA); });
}
ebs_FloatArr& ebs_FloatArr::import(const ebs_ShortArr& arrA) {
  return convert(*this, arrA, [](int16 xA) { return static_cast<float>(xA); });
}
ebs_FloatArr& ebs_FloatArr::import(const ebs_ByteArr& arrA) {
  return convert(*this, arrA, [](uint8 xA) { return static_cast<float>(xA); });
}

ebs_FloatArr::ebs_FloatArr(const ebs_ComplexArr& arrA) { absPart(arrA); }
ebs_FloatArr::ebs_FloatArr(const ebs_AbsPhaseArr& arrA) { absPart(arrA); }
ebs_FloatArr::ebs_FloatArr(const ebs_DoubleArr& arrA) { import(arrA); }
ebs_FloatArr::ebs_FloatArr(const ebs_IntArr& arrA) { import(arrA); }
ebs_FloatArr::ebs_FloatArr(const ebs_ShortArr& arrA) { import(arrA); }
ebs_FloatArr::ebs_FloatArr(const ebs_ByteArr& arrA) { import(arrA); }

// --- into the double array --------------------------------------------------

ebs_DoubleArr& ebs_DoubleArr::import(const ebs_FloatArr& arrA) {
  return convert(*this, arrA, [](float xA) { return static_cast<double>(xA); });
}
ebs_DoubleArr& ebs_DoubleArr::import(const ebs_IntArr& arrA) {
  return convert(*this, arrA, [](int32 xA) { return static_cast<double>(xA); });
}
ebs_DoubleArr& ebs_DoubleArr::import(const ebs_ByteArr& arrA) {
  return convert(*this, arrA, [](uint8 xA) { return static_cast<double>(xA); });
}
ebs_DoubleArr& ebs_DoubleArr::absPart(const ebs_ComplexArr& arrA) {
  return convert(*this, arrA, [](const ebs_Complex& xA) {
    double m = magnitude(xA);
    // A finite value whose magnitude lies beyond the float range (2e38 +
    // 3e38i) came out infinite, which the double holds: kept in double.
    if (std::isinf(m) && std::isfinite(xA.re) && std::isfinite(xA.im)) {
      m = std::sqrt(static_cast<double>(xA.re) * xA.re + static_cast<double>(xA.im) * xA.im);
    }
    return m;
  });
}
ebs_DoubleArr& ebs_DoubleArr::absPart(const ebs_AbsPhaseArr& arrA) {
  return convert(*this, arrA, [](const ebs_AbsPhase& xA) { return static_cast<double>(xA.abs); });
}

ebs_DoubleArr::ebs_DoubleArr(const ebs_FloatArr& arrA) { import(arrA); }
ebs_DoubleArr::ebs_DoubleArr(const ebs_IntArr& arrA) { import(arrA); }
ebs_DoubleArr::ebs_DoubleArr(const ebs_ByteArr& arrA) { import(arrA); }
ebs_DoubleArr::ebs_DoubleArr(const ebs_ComplexArr& arrA) { absPart(arrA); }
ebs_DoubleArr::ebs_DoubleArr(const ebs_AbsPhaseArr& arrA) { absPart(arrA); }

ebs_Object& ebs_DoubleArr::operator=(const ebs_Object& objectA) {
  if (const auto* arr = familyMember<ebs_DoubleArr>(objectA, ebs_CID_DoubleArr)) {
    if (&objectA != this) operator=(*arr);
  } else if (const auto* arr = familyMember<ebs_FloatArr>(objectA, ebs_CID_FloatArr)) {
    import(*arr);
  } else if (const auto* arr = familyMember<ebs_ByteArr>(objectA, ebs_CID_ByteArr)) {
    import(*arr);
  } else if (const auto* arr = familyMember<ebs_IntArr>(objectA, ebs_CID_IntArr)) {
    import(*arr);
  } else if (const auto* arr = familyMember<ebs_ComplexArr>(objectA, ebs_CID_ComplexArr)) {
    absPart(*arr);
  } else if (const auto* arr = familyMember<ebs_AbsPhaseArr>(objectA, ebs_CID_AbsPhaseArr)) {
    absPart(*arr);
  } else {
    throw ert_Error("ebs_Object& ebs_DoubleArr::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, ebs_basicClassId(ebs_CID_DoubleArr).name);
  }
  return *this;
}

// --- into the integer array -------------------------------------------------

ebs_IntArr& ebs_IntArr::import(const ebs_ShortArr& arrA) {
  return convert(*this, arrA, [](int16 xA) { return static_cast<int32>(xA); });
}
ebs_IntArr& ebs_IntArr::import(const ebs_ByteArr& arrA) {
  return convert(*this, arrA, [](uint8 xA) { return static_cast<int32>(xA); });
}
ebs_IntArr& ebs_IntArr::import(const ebs_FloatArr& arrA) {
  return convert(*this, arrA, [](float xA) { return toInt32(xA); });
}
ebs_IntArr& ebs_IntArr::import(const ebs_DoubleArr& arrA) { return convert(*this, arrA, toInt32); }
ebs_IntArr& ebs_IntArr::absPart(const ebs_ComplexArr& arrA) {
  return convert(*this, arrA, [](const ebs_Complex& xA) { return toInt32(magnitude(xA)); });
}
ebs_IntArr& ebs_IntArr::absPart(const ebs_AbsPhaseArr& arrA) {
  return convert(*this, arrA, [](const ebs_AbsPhase& xA) { return toInt32(xA.abs); });
}

ebs_IntArr& ebs_IntArr::import(const ebs_FloatArr& floatArrA, ebs_FloatConvType convTypeA) {
  size(floatArrA.size());
  checkConvType<float>(convTypeA,
                       "ebs_IntArr& ebs_IntArr::import( const ebs_FloatArr& floatArrA, ebs_FloatConvType convTypeA )");
  return convert(*this, floatArrA, [convTypeA](float xA) { return rounded(xA, convTypeA); });
}

ebs_IntArr& ebs_IntArr::import(const ebs_DoubleArr& doubleArrA, ebs_FloatConvType convTypeA) {
  size(doubleArrA.size());
  checkConvType<double>(convTypeA,
                        "ebs_IntArr& ebs_IntArr::import( const ebs_DoubleArr& doubleArrA, ebs_FloatConvType convTypeA )");
  return convert(*this, doubleArrA, [convTypeA](double xA) { return rounded(xA, convTypeA); });
}

ebs_IntArr::ebs_IntArr(const ebs_ShortArr& arrA) { import(arrA); }
ebs_IntArr::ebs_IntArr(const ebs_ByteArr& arrA) { import(arrA); }
ebs_IntArr::ebs_IntArr(const ebs_FloatArr& arrA) { import(arrA); }
ebs_IntArr::ebs_IntArr(const ebs_DoubleArr& arrA) { import(arrA); }
ebs_IntArr::ebs_IntArr(const ebs_ComplexArr& arrA) { absPart(arrA); }
ebs_IntArr::ebs_IntArr(const ebs_AbsPhaseArr& arrA) { absPart(arrA); }

ebs_Object& ebs_IntArr::operator=(const ebs_Object& objectA) {
  if (const auto* arr = familyMember<ebs_IntArr>(objectA, ebs_CID_IntArr)) {
    if (&objectA != this) operator=(*arr);
  } else if (const auto* arr = familyMember<ebs_Int64Arr>(objectA, ebs_CID_Int64Arr)) {
    // The low 32 bits: values beyond int32 wrap.
    const ert_TmplArr<int64>& source = *arr;
    convert(*this, source, [](int64 xA) { return static_cast<int32>(static_cast<uint32>(static_cast<uint64>(xA))); });
  } else if (const auto* arr = familyMember<ebs_FloatArr>(objectA, ebs_CID_FloatArr)) {
    import(*arr);
  } else if (const auto* arr = familyMember<ebs_ByteArr>(objectA, ebs_CID_ByteArr)) {
    import(*arr);
  } else if (const auto* arr = familyMember<ebs_DoubleArr>(objectA, ebs_CID_DoubleArr)) {
    import(*arr);
  } else if (const auto* arr = familyMember<ebs_ComplexArr>(objectA, ebs_CID_ComplexArr)) {
    absPart(*arr);
  } else if (const auto* arr = familyMember<ebs_AbsPhaseArr>(objectA, ebs_CID_AbsPhaseArr)) {
    absPart(*arr);
  } else {
    throw ert_Error("ebs_Object& ebs_IntArr::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, ebs_basicClassId(ebs_CID_IntArr).name);
  }
  return *this;
}

// --- into the short array ---------------------------------------------------

ebs_ShortArr& ebs_ShortArr::import(const ebs_ByteArr& arrA) {
  return convert(*this, arrA, [](uint8 xA) { return static_cast<int16>(xA); });
}
ebs_ShortArr& ebs_ShortArr::import(const ebs_IntArr& arrA) { return convert(*this, arrA, lowBits); }
ebs_ShortArr& ebs_ShortArr::import(const ebs_FloatArr& arrA) {
  return convert(*this, arrA, [](float xA) { return lowBits(toInt32(xA)); });
}
ebs_ShortArr& ebs_ShortArr::import(const ebs_DoubleArr& arrA) {
  return convert(*this, arrA, [](double xA) { return lowBits(toInt32(xA)); });
}
ebs_ShortArr& ebs_ShortArr::absPart(const ebs_ComplexArr& arrA) {
  return convert(*this, arrA, [](const ebs_Complex& xA) { return lowBits(toInt32(magnitude(xA))); });
}
ebs_ShortArr& ebs_ShortArr::absPart(const ebs_AbsPhaseArr& arrA) {
  return convert(*this, arrA, [](const ebs_AbsPhase& xA) { return lowBits(toInt32(xA.abs)); });
}

ebs_ShortArr::ebs_ShortArr(const ebs_ByteArr& arrA) { import(arrA); }
ebs_ShortArr::ebs_ShortArr(const ebs_IntArr& arrA) { import(arrA); }
ebs_ShortArr::ebs_ShortArr(const ebs_FloatArr& arrA) { import(arrA); }
ebs_ShortArr::ebs_ShortArr(const ebs_DoubleArr& arrA) { import(arrA); }
ebs_ShortArr::ebs_ShortArr(const ebs_ComplexArr& arrA) { absPart(arrA); }
ebs_ShortArr::ebs_ShortArr(const ebs_AbsPhaseArr& arrA) { absPart(arrA); }
