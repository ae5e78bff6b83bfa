// Helpers shared by the learned-feature library's tests: the library
// initialised for the suite, error texts, stream forms, reading from bytes,
// int arrays from lists and small gray and counting images.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/library_test_util.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"

namespace vlf_test {

using fa_test::errorOf;
using fa_test::formOf;

inline std::string err(const std::string& textA) { return "ert_Error " + textA; }

using fa_test::readFrom;

inline ebs_IntArr intArr(std::initializer_list<int32> valuesA) {
  ebs_IntArr arr;
  for (int32 v : valuesA) arr.append(v);
  return arr;
}

// Pixels 1, 2, 3, ... row by row of a sizeA x sizeA image, or all 1.
inline eim_ByteImage countingImage(int32 sizeA, bool flatA = false) {
  eim_ByteImage image(sizeA, sizeA, true);
  for (int32 i = 0; i < sizeA * sizeA; ++i) image.data[i] = static_cast<uint8>(flatA ? 1 : i + 1);
  return image;
}

// A w x h gray image of the given pixels, row by row (missing ones 0).
inline eim_ByteImage grayImage(int32 wA, int32 hA, std::initializer_list<int> pixelsA = {}) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = 0;
  int32 i = 0;
  for (int p : pixelsA) image.data[i++] = static_cast<uint8>(p);
  return image;
}

using LearnedFeatureTest = fa_test::InitializedLibraryTest<vlf_init>;

}  // namespace vlf_test

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_TESTING_LF_TEST_UTIL_H_
