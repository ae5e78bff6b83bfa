// Helpers shared by the tracking tests: a fixture that initialises the
// library, error texts and stream reading (small graphs: tr_graphs.h).
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_TR_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_TR_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tracker/testing/tr_graphs.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace vtr_test {

using fa_test::errorOf;
using fa_test::formOf;

inline std::string err(const std::string& textA) { return "ert_Error " + textA; }

// The conversion error of familyA's assignment from an object of classA.
inline std::string refused(const std::string& familyA, const std::string& classA) {
  return err("ebs_Object& " + familyA + "::operator=( const ebs_Object& objectA ) : cannot convert class '" + classA +
             "&' into '" + familyA + "&'");
}

class TrackerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vtr_init(); }
};

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

}  // namespace vtr_test

#endif  // KERNEL_COMMON_SRC_TRACKER_TESTING_TR_TEST_UTIL_H_
