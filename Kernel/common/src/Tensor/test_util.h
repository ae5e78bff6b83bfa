// Helpers shared by the tensor tests: a value's or object's stream bytes and
// reading one back from given text or bytes.
#ifndef KERNEL_COMMON_SRC_TENSOR_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_TENSOR_TEST_UTIL_H_

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace ets_test {

using fa_test::errorOf;

template <class Value>
std::string streamOf(const Value& valueA, esm_IOType typeA = esm_IO_ASCII) {
  return fa_test::formOf(valueA, typeA);
}

// Reads valueA from the bytes in the given mode; the stream must be used up
// for a text form only up to what the reader takes.
template <class Value>
void readFrom(Value& valueA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  valueA.read(in);
}

class TensorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ets_init(); }
};

}  // namespace ets_test

#endif  // KERNEL_COMMON_SRC_TENSOR_TEST_UTIL_H_
