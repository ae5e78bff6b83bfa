// Image operations given a view of their own pixel block where no other
// test file gives them one: halving passes whose source views the
// destination's block, histogram equalisation into its own source, and a
// histogram applied into the image it was counted on. All sound (the passes
// write behind what they read; the equalisation maps each pixel in place).
// The assignments, pastes, section copies, rotations, warps, rescales,
// imports, convolutions and pyramid levels from views of their own block
// have their rows beside their classes' tests (numericimages_test,
// byteimage_test, rgbbyteimage_test, segmlcbyteimage_test, filterwarp_test,
// sep2dconvolution_test, pyramidalimage_test). Each row runs in a child,
// where a sanitizer report ends it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/halving.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/shortimage.h"

namespace {

class ImageAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { eim_init(); }
};

template <class Image>
void fill(Image& imageA) {
  uint8* bytes = reinterpret_cast<uint8*>(imageA.data);
  const size_t n = sizeof(*imageA.data) * static_cast<size_t>(imageA.width()) * imageA.height();
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8>((i * 37 + 11) % 97);
}

template <class Image>
bool samePixels(const Image& aA, const Image& bA) {
  return aA.width() == bA.width() && aA.height() == bA.height() &&
         std::memcmp(aA.data, bA.data, sizeof(*aA.data) * static_cast<size_t>(aA.width()) * aA.height()) == 0;
}

// A 6 x 4 source laid at the start of the destination's block, halved in
// width (into 3 x 4) or height (into 6 x 2): what a copy of it gives.
template <class Image>
bool halvesAViewOfItsBlock(bool widthA) {
  Image source(6, 4);
  fill(source);
  Image expected(widthA ? 3 : 6, widthA ? 4 : 2);
  if (widthA) {
    eim_halveWidth(source, expected);
  } else {
    eim_halveHeight(source, expected);
  }
  Image target(6, 4);
  std::memcpy(target.data, source.data, sizeof(*source.data) * 24);
  Image view;
  view.data = target.data;
  view.sizeE = 24;
  view.widthE = 6;
  view.heightE = 4;
  view.ert_TmplArr<typename Image::Pixel>::allocatedSize = 24;
  view.ert_TmplArr<typename Image::Pixel>::ownData = false;
  target.size(widthA ? 3 : 6, widthA ? 4 : 2);
  if (widthA) {
    eim_halveWidth(view, target);
  } else {
    eim_halveHeight(view, target);
  }
  return samePixels(target, expected);
}

TEST_F(ImageAliasing, GivenViewsOfTheirOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"gray halved in width", [] { return halvesAViewOfItsBlock<eim_ByteImage>(true); }},
      {"gray halved in height", [] { return halvesAViewOfItsBlock<eim_ByteImage>(false); }},
      {"short halved in width", [] { return halvesAViewOfItsBlock<eim_ShortImage>(true); }},
      {"short halved in height", [] { return halvesAViewOfItsBlock<eim_ShortImage>(false); }},
      {"float halved in width", [] { return halvesAViewOfItsBlock<eim_FloatImage>(true); }},
      {"colour halved in height", [] { return halvesAViewOfItsBlock<eim_RGBByteImage>(false); }},
      {"equalised into itself",
       [] {
         eim_ByteImage image(7, 5);
         fill(image);
         eim_ByteImage expected;
         eim_HistEqualization eq;
         eq.equalize(image, expected);
         eq.equalize(image, image);
         eim_ByteImage sectioned(7, 5), expectedSection;
         fill(sectioned);
         eq.equalize(sectioned, ets_IntRect(1, 1, 5, 4), expectedSection);
         eq.equalize(sectioned, ets_IntRect(1, 1, 5, 4), sectioned);
         return samePixels(image, expected) && samePixels(sectioned, expectedSection);
       }},
      {"histogram applied into the image it counts",
       [] {
         eim_ByteImage image(7, 5);
         fill(image);
         eim_HistEqualization eq;
         ebs_IntArr hist;
         eq.histogram(image, hist);
         eim_ByteImage expected;
         eq.applyHistogram(image, hist, expected);
         eq.applyHistogram(image, hist, image);
         return samePixels(image, expected);
       }},
  });
}

}  // namespace
