// Helpers shared by the tensor classes' own sources: the relative tolerance
// of the float and double equalities, the file save/load of value
// classes, growth by one element, a polygon's rectangle corners. Not for callers outside Tensor/.
#ifndef KERNEL_COMMON_SRC_TENSOR_TENSOR_INTERNAL_H_
#define KERNEL_COMMON_SRC_TENSOR_TENSOR_INTERNAL_H_

#include <cfloat>
#include <cmath>
#include <type_traits>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

namespace ets_internal {

// A double as float, beyond the float range as the infinity of its sign (the
// plain conversion of such a value is undefined).
inline float floatOrInfinity(double vA) {
  if (std::fabs(vA) > FLT_MAX) return vA > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(vA);
}

// A polygon set to a rectangle's corners (min.x, min.y), (max.x, min.y),
// (max.x, max.y), (min.x, max.y) as stored. The corners come by value: the
// rectangle may live in the polygon's owner.
template <class Arr, class Vec>
void setCorners(Arr& polygonA, Vec minA, Vec maxA) {
  polygonA.size(4);
  polygonA[0] = Vec(minA.x, minA.y);
  polygonA[1] = Vec(maxA.x, minA.y);
  polygonA[2] = Vec(maxA.x, maxA.y);
  polygonA[3] = Vec(minA.x, maxA.y);
}

// A pair differs when |a - b| > max(|a|, |b|) * 1e-4: difference and
// magnitudes in the element type, the comparison in double with the float
// nearest 1e-4 for floats. Exactly equal values never differ.
inline bool differs(float aA, float bA) {
  float d = std::fabs(aA - bA);
  float m = std::fabs(aA) > std::fabs(bA) ? std::fabs(aA) : std::fabs(bA);
  return static_cast<double>(d) > static_cast<double>(m) * static_cast<double>(1e-4f);
}

inline bool differs(double aA, double bA) {
  double d = std::fabs(aA - bA);
  double m = std::fabs(aA) > std::fabs(bA) ? std::fabs(aA) : std::fabs(bA);
  return d > m * 1e-4;
}

// Whether the squares of a small vector's finite components, summed in their
// own type as sumA, under- or overflowed: a non-zero vector whose sum came
// to 0, a subnormal or infinity. Lengths and unit vectors of such vectors
// are taken by scaledLength instead.
template <class Real, int N>
bool squaresFailed(Real sumA, const Real (&componentsA)[N]) {
  if (std::isnormal(sumA)) return false;
  bool nonZero = false;
  for (Real c : componentsA) {
    if (!std::isfinite(c)) return false;
    if (c != 0) nonZero = true;
  }
  return nonZero;
}

// The length of finite components taken on them divided by the largest
// magnitude, so that no square under- or overflows; in double.
template <class Real, int N>
double scaledLength(const Real (&componentsA)[N]) {
  double largest = 0;
  for (Real c : componentsA) largest = std::fmax(largest, std::fabs(static_cast<double>(c)));
  if (largest == 0) return 0;
  double sum = 0;
  for (Real c : componentsA) {
    double q = static_cast<double>(c) / largest;
    sum += q * q;
  }
  return largest * std::sqrt(sum);
}

// Writes a value (through its virtual write) into a new file; the stream is
// closed on every path, and a failed last write reaches the caller.
template <class Value>
void saveValue(const Value& valueA, const char* fileA, esm_IOType ioTypeA) {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  valueA.write(out);
  out.close();
}

// Reads a value from a file whose kind (text or binary) the stream detects.
template <class Value>
void loadValue(Value& valueA, const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  valueA.read(in);
  in.close();
}

// Appends one element: a full block is replaced by one of twice the count
// (at least 1) holding the elements, whatever fitMemory says. The new block
// is taken before the old one is released, and the value is copied first,
// so appending an element of the array itself is safe.
template <class Type>
void pushBackCopy(ert_TmplArr<Type>& arrA, const Type& valueA) {
  ebs_checkRoomForOne(arrA);
  Type value = valueA;
  int32 n = arrA.size();
  if (n == arrA.allocatedSize) {
    ert_TmplArr<Type> grown;
    grown.size(ebs_doubledCapacity(n));
    for (int32 i = 0; i < n; ++i) grown.data[i] = arrA.data[i];
    ebs_takeBlock(arrA, grown);
  }
  arrA.data[n] = value;
  arrA.sizeE = n + 1;
}

// The body of an array of small vectors after its tag: text "size = n
// ( e, e )" and endA, binary the count and the elements' raw forms.
template <class Arr>
void writeVecArrBody(const Arr& arrA, esm_OutStream& outA, const char* endA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("size = ");
    outA.write(arrA.size());
    outA.write(" ( ");
    for (int32 i = 0; i < arrA.size(); ++i) {
      if (i > 0) outA.write(", ");
      arrA.data[i].write(outA);
    }
    outA.write(endA);
  } else {
    outA.write(arrA.size());
    for (int32 i = 0; i < arrA.size(); ++i) arrA.data[i].write(outA);
  }
}

// Reads that body from the count on (the text label is the caller's); the
// count is checked against the bytes left before the array is sized.
// openA and separatorA are the text literals around the elements: the
// float point arrays take "(" and ",", the integer arrays "( " and ", ".
// The vectors go into a fresh array that arrA takes once all are read
// (ebs_readArrFresh): read in place, a refused one left the array at the
// stored count with the vectors not reached as they were.
template <class Arr>
void readVecArrBody(Arr& arrA, esm_InStream& inA, int32 elementBytesA, const char* sigA, const char* openA = "(",
                    const char* separatorA = ",") {
  using Vec = std::remove_reference_t<decltype(arrA.data[0])>;
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, elementBytesA, sigA);
  ebs_readArrFresh(static_cast<ert_TmplArr<Vec>&>(arrA), [&](ert_TmplArr<Vec>& freshA) {
    freshA.size(count);
    if (text) inA.expect(openA);
    for (int32 i = 0; i < count; ++i) {
      if (text && i > 0) inA.expect(separatorA);
      freshA.data[i].read(inA);
    }
    if (text) inA.expect(")");
  });
}

// Stream forms of the small vectors: "( x, y )" / "( x, y, z )" in text
// ("%g" or "%i"), raw components in binary; no tag, no version.
template <class Vec>
esm_OutStream& writeVec2(const Vec& vecA, esm_OutStream& outA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("( ");
    outA.write(vecA.x);
    outA.write(", ");
    outA.write(vecA.y);
    outA.write(" )");
  } else {
    outA.write(vecA.x);
    outA.write(vecA.y);
  }
  return outA;
}

template <class Vec>
esm_InStream& readVec2(Vec& vecA, esm_InStream& inA) {
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("(");
    inA.read(vecA.x);
    inA.expect(",");
    inA.read(vecA.y);
    inA.expect(")");
  } else {
    inA.read(vecA.x);
    inA.read(vecA.y);
  }
  return inA;
}

template <class Vec>
esm_OutStream& writeVec3(const Vec& vecA, esm_OutStream& outA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("( ");
    outA.write(vecA.x);
    outA.write(", ");
    outA.write(vecA.y);
    outA.write(", ");
    outA.write(vecA.z);
    outA.write(" )");
  } else {
    outA.write(vecA.x);
    outA.write(vecA.y);
    outA.write(vecA.z);
  }
  return outA;
}

template <class Vec>
esm_InStream& readVec3(Vec& vecA, esm_InStream& inA) {
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("(");
    inA.read(vecA.x);
    inA.expect(",");
    inA.read(vecA.y);
    inA.expect(",");
    inA.read(vecA.z);
    inA.expect(")");
  } else {
    inA.read(vecA.x);
    inA.read(vecA.y);
    inA.read(vecA.z);
  }
  return inA;
}

// The body of the affine transforms' stream form behind their class tag:
// "mat = " matrix, line end, "vec = " vector, line end in text; the two
// members' own binary forms otherwise.
template <class Mat, class Vec>
void writeMatAndVec(esm_OutStream& outA, const Mat& matA, const Vec& vecA) {
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("mat = ");
  matA.write(outA);
  if (text) outA.newLine(), outA.write("vec = ");
  vecA.write(outA);
  if (text) outA.newLine();
}

// The body of the matrices stored as one span of columns a row (sparse and
// quantised): width, height, the rows and their first columns, behind labels
// padded to 11 characters in text.
template <class Rows>
void writeRowSpans(esm_OutStream& outA, int32 widthA, int32 heightA, const Rows& rowsA, const ebs_IntArr& offsA) {
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(widthA);
    outA.write(heightA);
    rowsA.write(outA);
    offsA.write(outA);
    return;
  }
  outA.write("width =    ");
  outA.write(widthA);
  outA.newLine();
  outA.write("height =   ");
  outA.write(heightA);
  outA.newLine();
  outA.write("vec arr =  ");
  rowsA.write(outA);
  outA.newLine();
  outA.write("offs arr = ");
  offsA.write(outA);
  outA.newLine();
}

// Reads that body into the caller's (fresh) fields and refuses negative
// sizes (the sub-matrix clamps would get an upper bound below their lower
// one) and row or offset counts other than the height (the rows and offsets
// up to the height are read unchecked); the spans are the caller's to check
// (checkRowSpan).
template <class Rows>
void readRowSpans(esm_InStream& inA, int32& widthA, int32& heightA, Rows& rowsA, ebs_IntArr& offsA, const char* sigA) {
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("width =");
  inA.read(widthA);
  if (text) inA.expect("height =");
  inA.read(heightA);
  if (text) inA.expect("vec arr =");
  rowsA.read(inA);
  if (text) inA.expect("offs arr =");
  offsA.read(inA);
  if (widthA < 0 || heightA < 0) inA.parseError("%s:\nnegative size %i x %i", sigA, widthA, heightA);
  if (rowsA.size() != heightA || offsA.size() != heightA) {
    inA.parseError("%s:\n%i rows and %i offsets for height %i", sigA, rowsA.size(), offsA.size(), heightA);
  }
}

// Row indexA's countA values from column offsetA must lie inside the width.
inline void checkRowSpan(esm_InStream& inA, int32 indexA, int32 countA, int32 offsetA, int32 widthA, const char* sigA) {
  if (offsetA < 0 || int64(offsetA) + countA > widthA) {
    inA.parseError("%s:\nrow %i spans %i values from column %i in width %i", sigA, indexA, countA, offsetA, widthA);
  }
}

}  // namespace ets_internal

#endif  // KERNEL_COMMON_SRC_TENSOR_TENSOR_INTERNAL_H_
