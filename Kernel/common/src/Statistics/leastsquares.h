// Least-squares solutions, pseudo-inverse and LU decomposition of single-
// precision matrices, built on est_svd: A = U diag(d) V^T from the
// eigen-decomposition of A^T A (so the cost grows with the columns and only
// linearly with the rows, at the price of a squared condition number in
// float). A has one equation per row; d holds the n singular values sorted
// descending, V's COLUMNS are the right singular vectors, and U's column c
// is A v_c / d_c, or zero when d_c <= 1e-10. A relative tolerance drops
// small singular values (equality drops too), so rank-deficient and
// under-determined systems get the minimum-norm solution. Size mismatches
// raise ert_Error before any arithmetic; a singular matrix given to the LU
// decomposition is not reported (its tiny pivots scale by +-1e20).
#ifndef KERNEL_COMMON_SRC_STATISTICS_LEASTSQUARES_H_
#define KERNEL_COMMON_SRC_STATISTICS_LEASTSQUARES_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"

// uA (m x n), dA (n) and vA (n x n) are resized (uA or vA may be aA); no
// errors of its own.
void est_svd(const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& dA, ets_FloatMat& vA);

// x minimising |A x - b| over the singular values above toleranceA times
// the largest one.
ets_FloatVec est_solution(const ets_FloatVec& bA, const ets_FloatMat& uA, const ebs_FloatArr& dA,
                          const ets_FloatMat& vA, float toleranceA);
ets_FloatVec est_solution(const ets_FloatVec& bA, const ets_FloatMat& aA, float toleranceA);

// Replaces the m x n matrix aA by its n x m pseudo-inverse.
void est_pseudoInverse(ets_FloatMat& aA, float toleranceA);

// Row perm[i] of aA equals row i of L U; luMatA holds U on and above the
// diagonal and L's multipliers below (L has a unit diagonal). luMatA may be
// aA.
void est_luDecomposition(const ets_FloatMat& aA, ets_FloatMat& luMatA, ebs_IntArr& permArrA);

#endif  // KERNEL_COMMON_SRC_STATISTICS_LEASTSQUARES_H_
