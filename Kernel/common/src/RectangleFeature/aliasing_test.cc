// Operations whose argument is part of their target: integral images from a
// gray image laid in the table's own pixel block (and back), a patch cut
// into its own image, and assignments whose source is an object the target
// holds. Each must give what it gives for a copy of the argument. Unmended,
// the table's sizing freed the gray pixels (ASan ends such a row, so each
// runs in a child) or the wider table entries overwrote pixels still to be
// summed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scan.h"
#include "Kernel/common/src/RectangleFeature/slantdetector.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"

namespace {

class RectFeatureAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
};

const int32 kW = 9, kH = 7;

void fillGray(uint8* pixelsA) {
  for (int32 i = 0; i < kW * kH; ++i) pixelsA[i] = static_cast<uint8>((i * 53) % 251);
}

bool sameInts(const eim_IntImage& aA, const eim_IntImage& bA) {
  return aA.width() == bA.width() && aA.height() == bA.height() &&
         std::memcmp(aA.data, bA.data, sizeof(int32) * static_cast<size_t>(aA.width()) * aA.height()) == 0;
}

// A kW x kH gray image whose pixels lie at the start of tableA's block,
// which holds roomA entries (fitted when fitA: any other size takes a new
// block).
struct GrayInTable {
  eim_IntImage table;
  eim_ByteImage view, copy;
  GrayInTable(int32 roomA, bool fitA) {
    table.size(roomA, 1);
    table.fitMemory(fitA);
    uint8* pixels = reinterpret_cast<uint8*>(table.data);
    fillGray(pixels);
    view.data = pixels;
    view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = kW * kH;
    view.ert_TmplArr<uint8>::ownData = false;
    view.widthE = kW;
    view.heightE = kH;
    copy.size(kW, kH);
    fillGray(copy.data);
  }
};

// The tables of a gray image laid in their own block: fitted (a block of
// a quarter of the table's entries, which the sizing replaces) and roomy
// (kept, so that each row's entries overwrite its pixels).
bool integralFromItsOwnBlock(int32 kindA, bool fitA) {
  GrayInTable in(fitA ? (kW * kH + 3) / 4 : kW * kH, fitA);
  eim_IntImage expected, expectedSquares, squares;
  switch (kindA) {
    case 0:
      erf_integralImage(in.copy, expected);
      erf_integralImage(in.view, in.table);
      return sameInts(in.table, expected);
    case 1:
      erf_borderIntegralImage(in.copy, expected, 2, 1);
      erf_borderIntegralImage(in.view, in.table, 2, 1);
      return sameInts(in.table, expected);
    case 2:
      erf_integralImages(in.copy, expected, expectedSquares);
      erf_integralImages(in.view, in.table, squares);
      return sameInts(in.table, expected) && sameInts(squares, expectedSquares);
    default:
      erf_integralImages(in.copy, expectedSquares, expected);
      erf_integralImages(in.view, squares, in.table);
      return sameInts(in.table, expected) && sameInts(squares, expectedSquares);
  }
}

// The gray image back from a table laid in the gray image's own block: the
// gray pixels overwrote table entries still to be read, or the sizing freed
// them.
bool inverseIntoItsOwnBlock(bool fitA) {
  eim_ByteImage source(kW, kH);
  fillGray(source.data);
  eim_IntImage sums;
  erf_integralImage(source, sums);
  eim_ByteImage gray;
  gray.size(4 * kW * kH, 1);
  gray.fitMemory(fitA);
  std::memcpy(gray.data, sums.data, sizeof(int32) * kW * kH);
  eim_IntImage view;
  view.data = reinterpret_cast<int32*>(gray.data);
  view.sizeE = view.ert_TmplArr<int32>::allocatedSize = kW * kH;
  view.ert_TmplArr<int32>::ownData = false;
  view.widthE = kW;
  view.heightE = kH;
  erf_inverseIntegralImage(view, gray);
  return gray.width() == kW && gray.height() == kH && std::memcmp(gray.data, source.data, kW * kH) == 0;
}

TEST_F(RectFeatureAliasing, IntegralImagesOfTheirOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"integral image, fitted", [] { return integralFromItsOwnBlock(0, true); }},
      {"integral image, kept", [] { return integralFromItsOwnBlock(0, false); }},
      {"bordered integral image, fitted", [] { return integralFromItsOwnBlock(1, true); }},
      {"bordered integral image, kept", [] { return integralFromItsOwnBlock(1, false); }},
      {"sum table of both, fitted", [] { return integralFromItsOwnBlock(2, true); }},
      {"sum table of both, kept", [] { return integralFromItsOwnBlock(2, false); }},
      {"square table of both, fitted", [] { return integralFromItsOwnBlock(3, true); }},
      {"square table of both, kept", [] { return integralFromItsOwnBlock(3, false); }},
      {"inverse into the table's block, fitted", [] { return inverseIntoItsOwnBlock(true); }},
      {"inverse into the table's block, kept", [] { return inverseIntoItsOwnBlock(false); }},
  });
}

// Sound: a patch cut out of an image into that image, and assignments from
// an object the target holds (each held until the end).
TEST_F(RectFeatureAliasing, PatchesAndHeldObjects) {
  eim_ByteImage image(kW, kH);
  fillGray(image.data);
  const eim_ByteImage expected = erf_patch(image, ets_Float3DVec(1.5f, 0.5f, 0.75f), 5, 4);
  erf_patch(image, ets_Float3DVec(1.5f, 0.5f, 0.75f), 5, 4, image);
  ASSERT_EQ(5, image.width());
  ASSERT_EQ(4, image.height());
  EXPECT_EQ(0, std::memcmp(image.data, expected.data, 20));

  fa_test::expectEachHoldsInChild({
      {"erf_LocalFeatureSet.refGraphRef",
       [] {
         return fa_test::takesFromOwnRef<erf_LocalFeatureSet>(
             [](erf_LocalFeatureSet& o) -> ebs_ObjectRef& { return o.refGraphRef(); });
       }},
      {"erf_SlantDetector.featureArrE",
       [] {
         return fa_test::takesFromOwnArr<erf_SlantDetector>(
             [](erf_SlantDetector& o) -> ebs_ObjectArr& { return o.featureArrE; },
             [](erf_SlantDetector& o) { o.thrArrE.pushBack(0.25f); });
       }},
      {"erf_CascadeFeature.stage",
       [] {
         erf_CascadeFeature inner;
         inner.add(erf_test::unitSet(), 0.25f, 1.5f);
         inner.add(erf_test::unitSet(true), -0.5f, 2.0f);
         erf_CascadeFeature outer;
         outer.add(inner, 0.75f, 3.0f);
         const std::string expected = fa_test::formOf(inner);
         outer = static_cast<const erf_CascadeFeature&>(outer.stage(0));
         return fa_test::formOf(outer) == expected;
       }},
  });
}

}  // namespace
