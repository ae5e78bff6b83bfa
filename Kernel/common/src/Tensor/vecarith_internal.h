// The arithmetic the float and the double vector share, written once over
// the vector class (an ert_TmplArr of float or double). In sums and
// differences an empty operand stands for the zero vector of the other's
// size; unequal non-empty sizes raise ert_Error before any change. Not for
// callers outside Tensor/.
#ifndef KERNEL_COMMON_SRC_TENSOR_VECARITH_INTERNAL_H_
#define KERNEL_COMMON_SRC_TENSOR_VECARITH_INTERNAL_H_

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/types.h"

namespace ets_internal {

// countA elements of srcA from startA on, both clipped into the source.
template <class Vec>
void copyRun(Vec& dstA, const Vec& srcA, int32 countA, int32 startA) {
  int32 start = startA < 0 ? 0 : (startA > srcA.size() ? srcA.size() : startA);
  int32 left = srcA.size() - start;
  int32 count = countA < 0 ? 0 : (countA > left ? left : countA);
  dstA.size(count);
  for (int32 i = 0; i < count; ++i) dstA.data[i] = srcA.data[start + i];
}

template <class Vec>
Vec negated(const Vec& vecA) {
  Vec result(vecA);
  for (int32 i = 0; i < result.sizeE; ++i) result.data[i] = -result.data[i];
  return result;
}

// Adds (or subtracts) srcA; formatA is the size error's text with the
// signature, the argument's size and the vector's size as its arguments.
template <class Vec>
Vec& accumulate(Vec& dstA, const Vec& srcA, bool subtractA, const char* formatA, const char* sigA) {
  if (srcA.size() == 0) return dstA;
  if (dstA.size() == 0) return dstA = subtractA ? negated(srcA) : srcA;
  if (srcA.size() != dstA.size()) throw ert_Error(formatA, sigA, srcA.size(), dstA.size());
  if (subtractA) {
    for (int32 i = 0; i < dstA.sizeE; ++i) dstA.data[i] -= srcA.data[i];
  } else {
    for (int32 i = 0; i < dstA.sizeE; ++i) dstA.data[i] += srcA.data[i];
  }
  return dstA;
}

template <class Vec, class Scalar>
Vec scaled(const Vec& vecA, Scalar factorA) {
  Vec result(vecA);
  for (int32 i = 0; i < result.sizeE; ++i) result.data[i] = factorA * result.data[i];
  return result;
}

// The length taken on the elements divided by the largest magnitude, for a
// sum of squares that under- or overflowed the type; false (nothing changed)
// when an element is not finite or all are zero.
template <class Vec>
bool normalizeScaled(Vec& vecA) {
  auto largest = std::fabs(vecA.data[0]);
  for (int32 i = 0; i < vecA.sizeE; ++i) {
    auto magnitude = std::fabs(vecA.data[i]);
    if (!std::isfinite(magnitude)) return false;
    if (magnitude > largest) largest = magnitude;
  }
  if (largest == 0) return false;
  for (int32 i = 0; i < vecA.sizeE; ++i) vecA.data[i] /= largest;
  auto factor = decltype(largest)(1) / std::sqrt(ebs_dot(vecA.data, vecA.data, vecA.sizeE));
  for (int32 i = 0; i < vecA.sizeE; ++i) vecA.data[i] *= factor;
  return true;
}

// Multiplies by 1 / length; a zero (or NaN) length leaves the vector. Finite
// elements whose squares sum to 0, a subnormal or infinity are scaled first:
// unscaled, a vector of huge elements came out zero and one of tiny elements
// unchanged.
template <class Vec>
void normalize(Vec& vecA) {
  auto dot = ebs_dot(vecA.data, vecA.data, vecA.sizeE);
  if (vecA.sizeE > 0 && !std::isnormal(dot) && !std::isnan(dot) && normalizeScaled(vecA)) return;
  auto norm = std::sqrt(dot);
  if (norm == 0 || std::isnan(norm)) return;
  auto factor = decltype(norm)(1) / norm;
  for (int32 i = 0; i < vecA.sizeE; ++i) vecA.data[i] *= factor;
}

}  // namespace ets_internal

#endif  // KERNEL_COMMON_SRC_TENSOR_VECARITH_INTERNAL_H_
