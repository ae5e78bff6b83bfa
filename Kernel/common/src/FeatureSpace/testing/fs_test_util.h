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
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"
#include "Kernel/common/src/Tensor/floatvec.h"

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

// Reads formA (text) into objectA.
inline void readInto(ebs_Object& objectA, const std::string& formA) { objectA.readFromString(formA.c_str()); }

}  // namespace vfs_test

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_TESTING_FS_TEST_UTIL_H_
