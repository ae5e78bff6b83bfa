// Helpers shared by the pose-feature tests: the bit-feature tests' fixture
// (quiet empty-array warnings), error texts and stream reading, with the
// pose-feature library initialised for the suite.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_TEST_UTIL_H_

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

class PoseFeatureTest : public vbf_test::BitFeatureTest {
 protected:
  static void SetUpTestSuite() { vpf_init(); }
};

}  // namespace vpf_test

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_TEST_UTIL_H_
