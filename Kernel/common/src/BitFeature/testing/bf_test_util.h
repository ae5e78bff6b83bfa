// Helpers shared by the bit-feature tests: a fixture that initialises the
// library and silences the empty-array warnings of the table builds, typed
// arrays from lists, random patches and uniform images.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/testing/bf_families.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace vbf_test {

using fa_test::errorOf;
using fa_test::formOf;

inline std::string err(const std::string& textA) { return "ert_Error " + textA; }

class BitFeatureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vbf_init(); }
  void SetUp() override { previous_ = ert_setWarningHook([](const char*) {}); }
  void TearDown() override { ert_setWarningHook(previous_); }

 private:
  ert_HookFPtr previous_ = nullptr;
};

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

// A widthA x heightA image of valueA everywhere.
inline eim_ByteImage imageOf(int32 widthA, int32 heightA, uint8 valueA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 y = 0; y < heightA; ++y)
    for (int32 x = 0; x < widthA; ++x) image.row(y)[x] = valueA;
  return image;
}

// A scanner whose window was widened after its words were loaded: patch()
// and bitPatch (its first rowsA rows) show wordOfA( x ) for the columns x of
// the bit image and zeros beyond it.
template <class Scanner, class WordOf>
void expectWidenedWindow(const Scanner& sA, int32 rowsA, WordOf wordOfA) {
  eim_ByteImage image;
  sA.bitPatch(image);
  ASSERT_EQ(sA.patchWidthE, image.width());
  const uint32* words = sA.patch();
  for (int32 c = 0; c < sA.patchWidthE; ++c) {
    const int32 x = sA.xE + c;
    const uint32 expected = x < sA.bitWidthE ? wordOfA(x) : 0u;
    ASSERT_EQ(expected, words[c]) << "column " << c;
    for (int32 r = 0; r < rowsA; ++r) ASSERT_EQ((expected >> r) & 1 ? 255 : 0, image.row(r)[c]) << c << "," << r;
  }
}

}  // namespace vbf_test

#endif  // KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_TEST_UTIL_H_
