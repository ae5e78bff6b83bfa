// The statistics library's own eigen-solver for real symmetric float
// matrices: Householder reduction to tridiagonal form, an explicitly shifted
// QR iteration for the eigenvalues (in double), inverse iteration with
// Rayleigh refinement for the eigenvectors, and a complete variant that
// fills the vectors inverse iteration cannot separate. Eigenvectors come
// back as ROWS of the matrix, row r belonging to eigenvalue r. Every result
// is reproducible to the bit: the pseudo-random start vectors are seeded
// from the data and each formula keeps its precision and order. Stateless
// and reentrant; no errors of their own (only the arrays' allocation and
// negative-size errors), non-convergence is silent. The band, factor and
// vector routines need matrices of at least 2 x 2; the drivers also answer
// 1 x 1 (eigenvector (1)) and empty matrices.
#ifndef KERNEL_COMMON_SRC_STATISTICS_EIGENSPACE_H_
#define KERNEL_COMMON_SRC_STATISTICS_EIGENSPACE_H_

#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

// valueA, or +-1e-20 (the float bound widened) when its magnitude is below
// that bound; 0 gives -1e-20.
double est_nonZero(double valueA);
float est_nonZero(float valueA);

// The band of an n x n matrix as d0, e0, d1, e1, ..., d(n-1) (2n-1 floats).
void est_tridiagonalBand(const ets_FloatMat& matA, ebs_FloatArr& bandA);
// LU factors of T - shiftA*I without pivoting, one triple (multiplier,
// pivot, superdiagonal) a row.
void est_factorShiftedTridiagonal(const ebs_FloatArr& bandA, ebs_DoubleArr& factorArrA, float shiftA);
// Solves (T - s*I) y = b; rhsArrA may be outArrA.
void est_solveShiftedTridiagonal(const ebs_DoubleArr& factorArrA, const ebs_DoubleArr& rhsArrA,
                                 ebs_DoubleArr& outArrA);
// out = T vec; vecA may be outArrA.
void est_multiplyTridiagonal(const ebs_FloatArr& bandA, const ebs_DoubleArr& vecA, ebs_DoubleArr& outArrA);
void est_multiplyTridiagonal(const ebs_FloatArr& bandA, const ebs_FloatArr& vecA, ebs_FloatArr& outArrA);

// sizeA elements, each state - 0.5 after a step of ebs_random from seedA;
// returns the final state.
double est_randomArr(int32 sizeA, ebs_FloatArr& arrA, double seedA);
// Modified Gram-Schmidt in array order, in place; a zero vector stays zero.
void est_orthonormalize(ets_FloatVecArr& vecArrA);

// In place: matA becomes exactly tridiagonal; with a transform matrix the
// orthogonal Q with input = Q T Q^T is accumulated there.
void est_tridiagonalize(ets_FloatMat& matA, ets_FloatMat* transformMatPtrA);
// Eigenvalues of the band of triMatA, unsorted (diagonal order).
void est_tridiagonalEigenvalues(const ets_FloatMat& triMatA, ebs_FloatArr& eigenValueArrA);
// Selective inverse iteration: only the eigenvalues whose vectors can be
// resolved come back (fewer rows and values than given; callers compare).
ebs_FloatArr est_tridiagonalEigenvectors(const ets_FloatMat& triMatA, const ebs_FloatArr& eigenValueArrA,
                                         ets_FloatMat& eigenVectorMatA);
// Complete variant: one vector per given eigenvalue, at its index.
ebs_FloatArr est_tridiagonalEigenbasis(const ets_FloatMat& triMatA, const ebs_FloatArr& eigenValueArrA,
                                       ets_FloatMat& eigenVectorMatA);

// Positive semi-definite matrices: eigenvalues clamped at 0 and sorted
// descending; firstA/countA (-1: all) select a range, zeroCountA forces the
// last values to 0. The complete variant runs exactly for firstA 0 and
// countA -1. The non-const form leaves matA tridiagonal.
void est_semiDefiniteEigenspace(ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA,
                                int32 firstA, int32 countA, int32 zeroCountA);
void est_semiDefiniteEigenspace(const ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA,
                                ets_FloatMat& eigenVectorMatA, int32 firstA, int32 countA);
// Indefinite matrices: signed eigenvalues by descending magnitude.
void est_symmetricEigenspace(ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA,
                             int32 firstA, int32 countA);
void est_symmetricEigenspace(const ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA, ets_FloatMat& eigenVectorMatA,
                             int32 firstA, int32 countA);
// Eigenvalues only, by descending magnitude.
void est_eigenvalues(const ets_FloatMat& matA, ebs_FloatArr& eigenValueArrA);

#endif  // KERNEL_COMMON_SRC_STATISTICS_EIGENSPACE_H_
