// Helpers shared by the geometry tests: a fixture that initialises the
// Geometry library (and the Graphics library, whose drawing surfaces the
// painting tests clone), the message of a raised error, stream forms and a
// comparison of entry lists.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_TESTING_GEOMETRY_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_GEOMETRY_TESTING_GEOMETRY_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace ege_test {

using fa_test::errorOf;
using fa_test::formOf;

class GeometryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ege_init();
    egr_init();
  }
};

// Reads objectA from the given bytes in the given mode.
template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

// Each entry of gotA within tolA of expectedA's; the lists equally long.
inline void expectNear(const std::vector<float>& expectedA, const std::vector<float>& gotA, float tolA) {
  ASSERT_EQ(expectedA.size(), gotA.size());
  for (size_t i = 0; i < gotA.size(); ++i) EXPECT_NEAR(expectedA[i], gotA[i], tolA) << "entry " << i;
}

}  // namespace ege_test

#endif  // KERNEL_COMMON_SRC_GEOMETRY_TESTING_GEOMETRY_TEST_UTIL_H_
