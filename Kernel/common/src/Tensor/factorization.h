// Cholesky factorisation of symmetric positive definite float matrices with
// the solve and inverse built on it, inverses of triangular matrices, back
// substitution, and Householder reflections that zero part of a column or a
// row in place (the square-root information filter's tools). Single
// precision throughout, element by element in a fixed order. Numerical
// trouble never raises: a non-positive pivot or a divisor below 1e-8 (or
// NaN) only clears or stores the optional success flag, and the results then
// hold infinities or NaNs. Shape errors raise ert_RangeError before any
// result is made or argument changed. "Clearing" flags are only ever set to
// false (the caller starts them true); "storing" flags take the outcome.
#ifndef KERNEL_COMMON_SRC_TENSOR_FACTORIZATION_H_
#define KERNEL_COMMON_SRC_TENSOR_FACTORIZATION_H_

#include "Kernel/common/src/Tensor/floatmat.h"

// L with matA = L L^T, read from the upper triangle; clearing flag.
ets_FloatMat ets_choleskyDecompose(const ets_FloatMat& matA, bool* successPtr);
// x with (cholA cholA^T) x = vecA, from the lower triangle; storing flag.
ets_FloatVec ets_choleskySolve(const ets_FloatVec& vecA, const ets_FloatMat& cholA, bool* successPtr);
// Storing flags.
ets_FloatMat ets_choleskyInverse(const ets_FloatMat& matA, bool* successPtr);
void ets_choleskyInvert(ets_FloatMat& matA, bool* successPtr);
// Clearing flag (upper), storing flag (lower); square matrices only.
ets_FloatMat ets_upperTriangularInverse(const ets_FloatMat& upperA, bool* successPtr);
ets_FloatMat ets_lowerTriangularInverse(const ets_FloatMat& lowerA, bool* successPtr);
// x with upperA x = vecA; no test of the diagonal.
ets_FloatVec ets_backSubstitution(const ets_FloatMat& upperA, const ets_FloatVec& vecA);

// Reflects from the left so that column `column` is zero below row `row`
// (row may be the height: nothing to do).
void ets_householderZeroColumnBelow(ets_FloatMat& matA, int32 column, int32 row);
// The same, also leaving the scaled reflection vector (n x 1) in reflA and
// the product of its unscaled form with matA as it was (1 x m) in prodA, so
// the caller can apply the reflection elsewhere. Nothing changes (outputs
// included) when the column is already zero.
void ets_householderZeroColumnBelow(ets_FloatMat& matA, int32 column, int32 row, ets_FloatMat& reflA,
                                    ets_FloatMat& prodA);
// Reflects from the right so that row `row` is zero left of column `column`.
void ets_householderZeroRowLeftOf(ets_FloatMat& matA, int32 row, int32 column);

#endif  // KERNEL_COMMON_SRC_TENSOR_FACTORIZATION_H_
