// Eigen, the independent reference the decompositions are compared with,
// behind plain functions on the library's float matrices. Eigen's templates
// are costly to compile (above all under the sanitizers), so they are
// instantiated once, in stat_test_oracle.cc, and no test file includes them.
// Every measure is computed in double from the float entries.
#ifndef KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_ORACLE_H_
#define KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_ORACLE_H_

#include <random>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace stat_test {

// Q diag(valuesA) Q^T with a random orthogonal Q (from randomMat's draws),
// rounded to float and made exactly symmetric.
ets_FloatMat symmetricWith(std::mt19937& rngA, const std::vector<double>& valuesA);

// Largest |V V^T - I| over the rows of vA.
double rowOrthonormalityError(const ets_FloatMat& vA);

// Largest |V^T V - I| over the columns of vA.
double columnOrthonormalityError(const ets_FloatMat& vA);

// Largest |A v - lambda v| over the rows v of vectorsA.
double eigenResidual(const ets_FloatMat& aA, const ebs_FloatArr& valuesA, const ets_FloatMat& vectorsA);

// Largest |Q T Q^T - A|.
double similarityError(const ets_FloatMat& qA, const ets_FloatMat& tA, const ets_FloatMat& aA);

// Largest |U diag(d) V^T - A|.
double reconstructionError(const ets_FloatMat& aA, const ets_FloatMat& uA, const ebs_FloatArr& dA,
                           const ets_FloatMat& vA);

// Largest |entry| of mA.
double maxAbs(const ets_FloatMat& mA);

// Largest |aA[i] - bA[i]|; the sizes must match.
double maxAbsDiff(const std::vector<double>& aA, const std::vector<double>& bA);

// The Euclidean length of aA.
double norm(const std::vector<double>& aA);

// The entries in double.
std::vector<double> doublesOf(const ebs_FloatArr& aA);

// Eigen's self-adjoint solver: the eigenvalues in ascending order.
std::vector<double> selfAdjointEigenvalues(const ets_FloatMat& aA);

// Eigen's Jacobi SVD: the singular values, largest first.
std::vector<double> singularValues(const ets_FloatMat& aA);

// Eigen's complete orthogonal decomposition: the minimum-norm least-squares
// solution of A x = b.
std::vector<double> minimumNormSolution(const ets_FloatMat& aA, const ebs_FloatArr& bA);

// Largest |P - pinv(A)|, the pseudo-inverse by the complete orthogonal
// decomposition.
double pseudoInverseError(const ets_FloatMat& aA, const ets_FloatMat& pA);

// The compact LU form luA (unit lower part below the diagonal, upper part on
// and above it) multiplied out: for each row r, the largest
// |(L U)[r] - A[permA[r]]|.
std::vector<double> luRowErrors(const ets_FloatMat& luA, const ebs_IntArr& permA, const ets_FloatMat& aA);

// The largest |L| entry of the compact LU form, with its unit diagonal.
double luLowerMaxAbs(const ets_FloatMat& luA);

// Eigen's VectorXd::Random (entries uniform in [-1, 1] from std::rand),
// rounded to float.
ets_FloatVec randomFloatVec(int32 sizeA);

}  // namespace stat_test

#endif  // KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_ORACLE_H_
