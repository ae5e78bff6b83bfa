// Helpers of the statistics tests: float matrices from rows or from a
// seeded generator, and conversions to Eigen's matrices, the independent
// reference the decompositions are compared with.
#ifndef KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_UTIL_H_

#include <Eigen/Dense>

#include <initializer_list>
#include <random>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Tensor/floatmat.h"

namespace stat_test {

inline ets_FloatMat matOf(std::initializer_list<std::initializer_list<float>> rowsA) {
  ets_FloatMat m(static_cast<int32>(rowsA.begin()->size()), static_cast<int32>(rowsA.size()));
  int32 r = 0;
  for (const auto& row : rowsA) {
    int32 c = 0;
    for (float v : row) m[r][c++] = v;
    ++r;
  }
  return m;
}

inline ets_FloatVec vecOf(std::initializer_list<float> valuesA) {
  ets_FloatVec v;
  v.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float x : valuesA) v[i++] = x;
  return v;
}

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

// Uniform entries in [-1, 1), rounded to float.
inline ets_FloatMat randomMat(std::mt19937& rngA, int32 rowsA, int32 colsA) {
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  ets_FloatMat m(colsA, rowsA);
  for (int32 r = 0; r < rowsA; ++r) {
    for (int32 c = 0; c < colsA; ++c) m[r][c] = static_cast<float>(uniform(rngA));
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

#endif  // KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_UTIL_H_
