// Helpers shared by the geometry tests: a fixture that initialises the
// Geometry library (and the Graphics library, whose drawing surfaces the
// painting tests clone), the message of a raised error and stream forms.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_TESTING_GEOMETRY_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_GEOMETRY_TESTING_GEOMETRY_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>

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

}  // namespace ege_test

#endif  // KERNEL_COMMON_SRC_GEOMETRY_TESTING_GEOMETRY_TEST_UTIL_H_
