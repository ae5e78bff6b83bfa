// Helpers of the statistics tests: float matrices from rows or from a
// seeded generator. The conversions to Eigen, the independent reference of
// the decompositions, are in stat_test_eigen.h: Eigen's headers are costly
// to compile, so only the tests that compare with it include them.
#ifndef KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_UTIL_H_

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

// Uniform entries in [-1, 1), rounded to float.
inline ets_FloatMat randomMat(std::mt19937& rngA, int32 rowsA, int32 colsA) {
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  ets_FloatMat m(colsA, rowsA);
  for (int32 r = 0; r < rowsA; ++r) {
    for (int32 c = 0; c < colsA; ++c) m[r][c] = static_cast<float>(uniform(rngA));
  }
  return m;
}

}  // namespace stat_test

#endif  // KERNEL_COMMON_SRC_STATISTICS_STAT_TEST_UTIL_H_
