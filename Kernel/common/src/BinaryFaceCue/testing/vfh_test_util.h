// Helpers shared by the binary-face-cue tests: a fixture that registers the
// image and graph libraries and then the binary-face-cue library, as its
// users do, the message of an error without its kind, and seeded random
// words and images.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_VFH_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_VFH_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace vfh_test {

using fa_test::formOf;

// The message of the plain ert_Error fA raises, without the "ert_Error "
// the error writes before it (other error kinds keep their name), or
// "(no error)".
inline std::string errorOf(const std::function<void()>& fA) {
  std::string message = fa_test::errorOf(fA);
  const std::string plain = "ert_Error ";
  return message.compare(0, plain.size(), plain) == 0 ? message.substr(plain.size()) : message;
}

class BinaryFaceCueTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    eim_init();
    egp_init();
    vfh_init();
  }
};

inline std::vector<uint32> randomWords(std::mt19937& rngA, int countA) {
  std::vector<uint32> words(static_cast<size_t>(countA));
  for (uint32& w : words) w = static_cast<uint32>(rngA());
  return words;
}

inline eim_ByteImage randomImage(std::mt19937& rngA, int32 widthA, int32 heightA) {
  eim_ByteImage image;
  image.size(widthA, heightA);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(rngA());
  return image;
}

}  // namespace vfh_test

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_VFH_TEST_UTIL_H_
