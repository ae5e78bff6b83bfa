// Helpers shared by the feature-space tests: a fixture that registers the
// image, graph and operator libraries (the operator library's scalar maps
// serve as held maps) and then the feature-space library, as its users do,
// and small vector and array builders.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_TESTING_FS_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_TESTING_FS_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

namespace vfs_test {

using fa_test::formOf;

// The message of the plain ert_Error fA raises, without the "ert_Error "
// the error writes before it (other error kinds keep their name), or
// "(no error)".
inline std::string errorOf(const std::function<void()>& fA) {
  std::string message = fa_test::errorOf(fA);
  const std::string plain = "ert_Error ";
  return message.compare(0, plain.size(), plain) == 0 ? message.substr(plain.size()) : message;
}

class FeatureSpaceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    eim_init();
    egp_init();
    vop_init();
    vfs_init();
  }
};

using vop_test::vecOf;

inline ebs_FloatArr arrOf(const std::vector<float>& valuesA) {
  ebs_FloatArr a;
  a.size(static_cast<int32>(valuesA.size()));
  for (int32 i = 0; i < a.size(); ++i) a[i] = valuesA[static_cast<size_t>(i)];
  return a;
}

inline std::vector<float> valuesOf(const ert_TmplArr<float>& arrA) {
  return std::vector<float>(arrA.data, arrA.data + arrA.size());
}

inline ets_FloatVecArr vecArrOf(std::initializer_list<ets_FloatVec> vecsA) {
  ets_FloatVecArr arr(static_cast<int32>(vecsA.size()));
  int32 i = 0;
  for (const ets_FloatVec& v : vecsA) arr[i++] = v;
  return arr;
}

inline ebs_IntArr intArrOf(std::initializer_list<int32> valuesA) {
  ebs_IntArr a;
  a.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (int32 v : valuesA) a[i++] = v;
  return a;
}

// gotA holds wantA's values within tolA each.
inline void expectNear(const std::vector<float>& wantA, const ert_TmplArr<float>& gotA, float tolA = 1e-6f) {
  ASSERT_EQ(wantA.size(), static_cast<size_t>(gotA.size()));
  for (size_t i = 0; i < wantA.size(); ++i) EXPECT_NEAR(wantA[i], gotA[static_cast<int32>(i)], tolA) << i;
}

}  // namespace vfs_test

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_TESTING_FS_TEST_UTIL_H_
