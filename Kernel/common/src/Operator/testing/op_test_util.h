// Helpers shared by the operator tests: a fixture that registers the image
// and graph libraries and then the operator library (as the library's users
// do), small vector builders (gray values too) and comparison, vector
// lengths, and the text form of an object.
#ifndef KERNEL_COMMON_SRC_OPERATOR_TESTING_OP_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_OPERATOR_TESTING_OP_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace vop_test {

using fa_test::errorOf;
using fa_test::formOf;
using fa_test::readFrom;

class OperatorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    eim_init();
    egp_init();
    vop_init();
  }
};

inline ets_FloatVec vecOf(std::initializer_list<float> valuesA) {
  ets_FloatVec v;
  v.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float x : valuesA) v[i++] = x;
  return v;
}

// gotA equals expectedA element by element.
inline void expectVec(const ets_FloatVec& expectedA, const ets_FloatVec& gotA) {
  ASSERT_EQ(expectedA.size(), gotA.size());
  for (int32 i = 0; i < gotA.size(); ++i) EXPECT_EQ(expectedA[i], gotA[i]) << "element " << i;
}

// nA pseudo-random gray values 0..255 (a fixed generator per seed).
inline ets_FloatVec grayValues(int32 nA, uint32 seedA) {
  ets_FloatVec v;
  v.size(nA);
  for (int32 i = 0; i < nA; ++i) {
    seedA = seedA * 1103515245u + 12345u;
    v[i] = static_cast<float>((seedA >> 16) & 0xff);
  }
  return v;
}

// The Euclidean length of vA, in double.
inline double lengthOf(const ets_FloatVec& vA) {
  double s = 0;
  for (int32 i = 0; i < vA.size(); ++i) s += static_cast<double>(vA[i]) * vA[i];
  return std::sqrt(s);
}

inline std::string err(const char* textA) { return std::string("ert_Error ") + textA; }

}  // namespace vop_test

#endif  // KERNEL_COMMON_SRC_OPERATOR_TESTING_OP_TEST_UTIL_H_
