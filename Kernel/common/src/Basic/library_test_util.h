// A test suite whose library is initialised once (initA, its xxx_init) and
// whose cases run with the library's warnings quiet (empty arrays and the
// like).
#ifndef KERNEL_COMMON_SRC_BASIC_LIBRARY_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_BASIC_LIBRARY_TEST_UTIL_H_

#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/error.h"

namespace fa_test {

template <void (*initA)()>
class InitializedLibraryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { initA(); }
  void SetUp() override { previousE = ert_setWarningHook([](const char*) {}); }
  void TearDown() override { ert_setWarningHook(previousE); }

 private:
  ert_HookFPtr previousE = nullptr;
};

}  // namespace fa_test

#endif  // KERNEL_COMMON_SRC_BASIC_LIBRARY_TEST_UTIL_H_
