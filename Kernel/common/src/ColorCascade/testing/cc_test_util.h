// What the staged-feature tests share: random RGB images and their turned
// and flipped copies, a patch over a whole image, per-pixel channel values
// read back from the integral images, and atoms whose activity is a
// constant (scale 0 puts every response into bin 15).
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_TESTING_CC_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_TESTING_CC_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"

#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/ColorCascade/quadfeature.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace vcf_test {

inline eim_RGBByteImage randomImage(int32 wA, int32 hA, uint32 seedA) {
  eim_RGBByteImage image(wA, hA);
  for (int32 y = 0; y < hA; ++y) {
    for (int32 x = 0; x < wA; ++x) {
      seedA = seedA * 1664525u + 1013904223u;
      image.row(y)[x] = ebs_RGB(seedA >> 24, (seedA >> 16) & 0xff, (seedA >> 8) & 0xff);
    }
  }
  return image;
}

// The image turned a quarter clockwise on screen (rows growing downwards):
// the top-left pixel goes to the top-right corner.
inline eim_RGBByteImage turnedRight(const eim_RGBByteImage& srcA) {
  int32 w = srcA.width(), h = srcA.height();
  eim_RGBByteImage out(h, w);
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w; ++x) out.row(x)[h - 1 - y] = srcA.row(y)[x];
  }
  return out;
}

inline eim_RGBByteImage flipped(const eim_RGBByteImage& srcA, bool leftRightA) {
  int32 w = srcA.width(), h = srcA.height();
  eim_RGBByteImage out(w, h);
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w; ++x) {
      out.row(leftRightA ? y : h - 1 - y)[leftRightA ? w - 1 - x : x] = srcA.row(y)[x];
    }
  }
  return out;
}

// A patch over the whole image, with the buffer that holds its sums.
struct PatchOf {
  PatchOf(const eim_RGBByteImage& imageA, vcf_ColorFormat formatA) { patch.create(imageA, formatA, buf); }
  vcf_PatchBuf buf;
  vcf_Patch patch;
};

// A feature of constant-activity quads (8 x 8, steps of 0.25): stage s
// holds the given activities, every stage active.
inline vcf_QuadFeature constantFeature(const std::vector<std::vector<float>>& stagesA, const std::vector<float>& thrA) {
  vcf_QuadFeature f;
  f.patchWidthE = f.patchHeightE = 8;
  for (const auto& stage : stagesA) {
    f.stageSizeArrE.pushBack(static_cast<int16>(stage.size()));
    for (float a : stage) {
      vcf_QuadData q;
      q.create(8, 8, 0, 0, 1, 1, 0xFFFF, 0);
      q.actShiftE = 14;  // entries in quarters
      q.actArrE[15] = static_cast<int8>(a * 4.0f);
      int32 n = f.quadDataArrE.size();
      ert_TmplArr<vcf_QuadData> grown;
      grown.size(n + 1);
      for (int32 i = 0; i < n; ++i) grown[i] = f.quadDataArrE[i];
      grown[n] = q;
      f.quadDataArrE = grown;
    }
  }
  for (float t : thrA) f.rejThrArrE.pushBack(t);
  f.resetActiveStages();
  return f;
}

// textA with the first (or last) fromA replaced by toA; a missing fromA
// fails the test.
inline std::string replaced(const std::string& textA, const std::string& fromA, const std::string& toA,
                            bool lastA = false) {
  std::string t = textA;
  size_t at = lastA ? t.rfind(fromA) : t.find(fromA);
  if (at == std::string::npos) {
    ADD_FAILURE() << "'" << fromA << "' not in the text";
    return t;
  }
  return t.replace(at, fromA.size(), toA);
}

// Each named text, read into a fresh Type, must be refused.
template <class Type>
void expectRefused(const std::vector<std::pair<const char*, std::string>>& casesA) {
  for (const auto& c : casesA) {
    SCOPED_TRACE(c.first);
    Type fresh;
    EXPECT_NE("(no error)", fa_test::errorOf([&] { fresh.readFromString(c.second.c_str()); }));
  }
}

}  // namespace vcf_test

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_TESTING_CC_TEST_UTIL_H_
