// Helpers shared by the tensor classes' own sources: the relative tolerance
// of the float and double equalities and the file save/load of value
// classes. Not for callers outside Tensor/.
#ifndef KERNEL_COMMON_SRC_TENSOR_TENSOR_INTERNAL_H_
#define KERNEL_COMMON_SRC_TENSOR_TENSOR_INTERNAL_H_

#include <cmath>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

namespace ets_internal {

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

// Writes a value (through its virtual write) into a new file; the stream is
// closed on every path, and a failed last write reaches the caller.
template <class Value>
void saveValue(const Value& valueA, const char* fileA, esm_IOType ioTypeA) {
  esm_OutFStream out(ert_String(fileA), ioTypeA);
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

}  // namespace ets_internal

#endif  // KERNEL_COMMON_SRC_TENSOR_TENSOR_INTERNAL_H_
