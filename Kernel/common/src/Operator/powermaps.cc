/*
 * Expands a vector into its products up to degree two or three, copies it, or scales it to unit
 * length. The expansions first check the input size, then secure an input that does not share
 * memory with the output, and only then resize and fill the output; that order keeps a refused
 * input from changing anything and an aliased one readable. Normalisation instead copies into the
 * output first and works there. The maps hold no fields of their own, so the stored forms written
 * here are the head alone.
 */
#include "Kernel/common/src/Operator/powermaps.h"

#include <cmath>

#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::readHead;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;

// The expansions write the output while they read the input: mapping a
// vector onto itself works from a copy.
const ets_FloatVec& distinctInput(const ets_FloatVec& inVecA, const ets_FloatVec& outVecA, ets_FloatVec& copyA) {
  // Also an input that views the output's block, which the expansion
  // overwrites or frees while it is still read.
  if (&inVecA != &outVecA && !outVecA.holdsPartOf(inVecA)) return inVecA;
  // The copy lives in the caller's local vector, so the returned reference stays valid for the
  // whole expansion, even after the output is resized.
  copyA = inVecA;
  return copyA;
}

// Must run before the term count is narrowed to int32 and before the output is touched.
void checkInput(int32 sizeA, int32 maxA, const char* signatureA) {
  if (sizeA > maxA) {
    throw ert_RangeError("%s:\ninput size %i exceeds the largest the expansion can count (%i)", signatureA, sizeA,
                         maxA);
  }
}

}  // namespace

// ---- vop_SquVecMap ----

VOP_COMMON_MEMBERS(vop_SquVecMap, ets_VectorMap, vop_CID_SquVecMap)

esm_OutStream& vop_SquVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  return outA;
}

esm_InStream& vop_SquVecMap::read(esm_InStream& inA) {
  // The returned version is dropped because no field follows the head whose presence could depend
  // on it.
  readHead(*this, inA, kVersion);
  return inA;
}

const ets_VectorMap& vop_SquVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  const int32 n = inVecA.size();
  checkInput(n, kMaxInput, "const ets_VectorMap& vop_SquVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const");
  ets_FloatVec copy;
  const ets_FloatVec& x = distinctInput(inVecA, outVecA, copy);
  // The exact number of terms: 1, n values and n(n+1)/2 products. For n = 2 that is 3 * 4 / 2 = 6,
  // in the order 1, x0, x0*x0, x0*x1, x1, x1*x1. An empty input gives the constant 1 alone. The
  // product is formed in 64 bits so that it cannot overflow before the halving.
  const int64 count = (static_cast<int64>(n) + 1) * (n + 2) / 2;
  outVecA.size(static_cast<int32>(count));
  float* out = outVecA.data;
  int32 k = 0;
  out[k++] = 1.0f;
  for (int32 i = 0; i < n; ++i) {
    out[k++] = x[i];
    for (int32 j = i; j < n; ++j) out[k++] = x[i] * x[j];
  }
  return *this;
}

// ---- vop_CubVecMap ----

VOP_COMMON_MEMBERS(vop_CubVecMap, ets_VectorMap, vop_CID_CubVecMap)

esm_OutStream& vop_CubVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  return outA;
}

esm_InStream& vop_CubVecMap::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  return inA;
}

const ets_VectorMap& vop_CubVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  const int32 n = inVecA.size();
  checkInput(n, kMaxInput, "const ets_VectorMap& vop_CubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const");
  ets_FloatVec copy;
  const ets_FloatVec& x = distinctInput(inVecA, outVecA, copy);
  // An upper bound for the working size, not the final count: n = 2 reserves 27 places and fills
  // 10. The indices run i <= j <= l, so each product appears once.
  const int64 work = (static_cast<int64>(n) + 1) * (n + 1) * (n + 1);
  outVecA.size(static_cast<int32>(work));
  outVecA.fitMemory = false;
  float* out = outVecA.data;
  int32 k = 0;
  out[k++] = 1.0f;
  for (int32 i = 0; i < n; ++i) {
    out[k++] = x[i];
    for (int32 j = i; j < n; ++j) {
      float p = x[i] * x[j];
      out[k++] = p;
      for (int32 l = j; l < n; ++l) out[k++] = p * x[l];
    }
  }
  // Cuts the output to the k terms written; the unused tail of the working size goes.
  outVecA.size(k);
  return *this;
}

// ---- vop_IdentityVecMap ----

VOP_COMMON_MEMBERS(vop_IdentityVecMap, ets_VectorMap, vop_CID_IdentityVecMap)

const ets_VectorMap& vop_IdentityVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  outVecA = inVecA;
  return *this;
}

// ---- vop_L2NormVecMap ----

VOP_COMMON_MEMBERS(vop_L2NormVecMap, ets_VectorMap, vop_CID_L2NormVecMap)

esm_OutStream& vop_L2NormVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  return outA;
}

esm_InStream& vop_L2NormVecMap::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  return inA;
}

const ets_VectorMap& vop_L2NormVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  vop_l2Normalize(inVecA, outVecA);
  return *this;
}

void vop_l2Normalize(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) {
  // From here on only the output is read, so the scaling loops never depend on the input again.
  outVecA = inVecA;
  const int32 n = outVecA.size();
  if (n == 0) return;
  double s = 0.0;
  for (int32 i = 0; i < n; ++i) {
    // Squares are rounded to single precision and only their sum is kept in double; forming them
    // in double would change the low bits of results.
    float square = outVecA[i] * outVecA[i];
    s += static_cast<double>(square);
  }
  double norm = std::sqrt(s);
  if (std::isinf(norm)) {
    // A finite element above about 1.8e19 overflowed its single-precision
    // square: the factor 1 / norm became 0 and a zero vector came out as the
    // unit-length result. Such inputs are scaled with squares formed in double.
    double wide = 0.0;
    for (int32 i = 0; i < n; ++i) wide += static_cast<double>(outVecA[i]) * outVecA[i];
    // Finite floats cannot overflow a double sum of squares, so this fails only when an element is
    // itself infinite or NaN.
    if (std::isfinite(wide)) {
      const double wideNorm = std::sqrt(wide);
      for (int32 i = 0; i < n; ++i) outVecA[i] = static_cast<float>(outVecA[i] / wideNorm);
      return;
    }
  }
  // A zero vector stays as copied, which avoids dividing by zero, and so does one whose norm is
  // NaN, as the comparison is then false. For (3, 4) the norm is 5 and the result about (0.6,
  // 0.8).
  if (norm > 1e-30) {
    float f = static_cast<float>(1.0 / norm);
    for (int32 i = 0; i < n; ++i) outVecA[i] = outVecA[i] * f;
  }
}
