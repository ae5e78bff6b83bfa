// Test helpers: the whole message of the vtk_Error (or of the library's
// ert_Error) that a call raises, "(no error)" when it raises none.
#ifndef KERNEL_COMMON_SRC_SDK_TESTING_SDK_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_SDK_TESTING_SDK_TEST_UTIL_H_

#include <functional>
#include <string>

#include "Kernel/common/src/SDK/sdkerror.h"

namespace sdk_test {

template <class Error>
std::string messageOfType(const std::function<void()>& fA) {
  try {
    fA();
  } catch (const Error& errorA) {
    return errorA.message;
  }
  return "(no error)";
}

inline std::string messageOf(const std::function<void()>& fA) { return messageOfType<vtk_Error>(fA); }
inline std::string libraryMessageOf(const std::function<void()>& fA) { return messageOfType<ert_Error>(fA); }

}  // namespace sdk_test

#endif  // KERNEL_COMMON_SRC_SDK_TESTING_SDK_TEST_UTIL_H_
