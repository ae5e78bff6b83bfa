// Conversions between the library's float matrices and Eigen's, the
// independent reference the decompositions are compared with, and symmetric
// test matrices with a chosen spectrum.
#ifndef KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_EIGEN_H_
#define KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_EIGEN_H_

#include <Eigen/Dense>

#include <random>

#include "Kernel/common/src/Statistics/stat_test_util.h"

namespace stat_test {

inline Eigen::MatrixXd toEigen(const ets_FloatMat& mA) {
  Eigen::MatrixXd e(mA.height(), mA.width());
  for (int32 r = 0; r < mA.height(); ++r) {
    for (int32 c = 0; c < mA.width(); ++c) e(r, c) = mA[r][c];
  }
  return e;
}

inline Eigen::VectorXd toEigen(const ebs_FloatArr& aA) {
  Eigen::VectorXd e(aA.size());
  for (int32 i = 0; i < aA.size(); ++i) e(i) = aA[i];
  return e;
}

inline ets_FloatMat fromEigen(const Eigen::MatrixXd& eA) {
  ets_FloatMat m(static_cast<int32>(eA.cols()), static_cast<int32>(eA.rows()));
  for (int32 r = 0; r < m.height(); ++r) {
    for (int32 c = 0; c < m.width(); ++c) m[r][c] = static_cast<float>(eA(r, c));
  }
  return m;
}

// Q diag(valuesA) Q^T with a random orthogonal Q, rounded to float and made
// exactly symmetric.
inline ets_FloatMat symmetricWith(std::mt19937& rngA, const Eigen::VectorXd& valuesA) {
  int32 n = static_cast<int32>(valuesA.size());
  Eigen::MatrixXd g = toEigen(randomMat(rngA, n, n));
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(g);
  Eigen::MatrixXd q = qr.householderQ();
  Eigen::MatrixXd a = q * valuesA.asDiagonal() * q.transpose();
  ets_FloatMat m = fromEigen(a);
  for (int32 r = 0; r < n; ++r) {
    for (int32 c = 0; c < r; ++c) m[c][r] = m[r][c];
  }
  return m;
}

}  // namespace stat_test

#endif  // KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_EIGEN_H_
