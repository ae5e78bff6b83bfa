// Helpers shared by the pose-feature tests: the bit-feature tests' fixture
// (quiet empty-array warnings), error texts and stream reading, with the
// pose-feature library initialised for the suite.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_TEST_UTIL_H_

#include <string>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"
#include "Kernel/common/src/PoseFeature/testing/pf_fixtures.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"

namespace vpf_test {

using vbf_test::err;
using vbf_test::errorOf;
using vbf_test::formOf;
using vbf_test::readFrom;

// The text form of holderA, whose reference after keyA is empty, with that
// reference holding foreignA: a form the text writers refuse to make (an
// object the text readers refuse), for the readers' own refusals.
inline std::string textWithRef(const ebs_Object& holderA, const std::string& keyA, const ebs_Object& foreignA) {
  std::string text = formOf(holderA);
  const std::string empty = "ebs_ObjectRef to NULL ";
  const size_t key = text.find(keyA);
  const size_t at = key == std::string::npos ? key : text.find(empty, key);
  // Not found: the text stays as written, and the reader's refusal the
  // test expects does not come.
  if (at == std::string::npos) return text;
  return text.replace(at, empty.size(), "ebs_ObjectRef to " + formOf(foreignA));
}

class PoseFeatureTest : public vbf_test::BitFeatureTest {
 protected:
  static void SetUpTestSuite() { vpf_init(); }
};

}  // namespace vpf_test

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_TEST_UTIL_H_
