// Helpers shared by the neural-net tests: a fixture that initialises the
// library, the message of a raised error, stream forms and reading an object
// back from given bytes.
#ifndef KERNEL_COMMON_SRC_NEURALNET_TESTING_NN_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_NEURALNET_TESTING_NN_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace enn_test {

using fa_test::errorOf;
using fa_test::formOf;

// The message an ert_Error with the given text carries.
inline std::string err(const std::string& textA) { return "ert_Error " + textA; }

class NeuralNetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { enn_init(); }
};

// A float array of the given values.
inline ebs_FloatArr values(std::initializer_list<float> valuesA) {
  ebs_FloatArr arr;
  arr.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float v : valuesA) arr[i++] = v;
  return arr;
}

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

}  // namespace enn_test

#endif  // KERNEL_COMMON_SRC_NEURALNET_TESTING_NN_TEST_UTIL_H_
