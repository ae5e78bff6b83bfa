/*
 * Checks the window from building its tables through moving it to storing it. The main invariant
 * is that the position and the three pointers agree, and one helper recomputes all three addresses
 * from the expected position after each step. Refusals are tested for what they leave behind as
 * well as for their message: a refused move or table build must leave the patch as it was. The
 * table builder for integer images is run next to the patch's own, since both must refuse the same
 * inputs.
 */
#include "Kernel/common/src/LearnedFeature/patch.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::grayImage;
using vlf_test::readFrom;

class PatchTest : public vlf_test::LearnedFeatureTest {};

struct Where {
  int32 x, y;
};

// The pixel address uses the image width as its pitch and the table addresses use intWidthE, so a
// move that mixes up the two pitches fails as soon as the row is not 0.
void expectAt(const vlf_Patch& pA, const eim_ByteImage& imageA, const ebs_IntArr& sumA, const ebs_IntArr& sqrA,
              Where whereA) {
  EXPECT_EQ(pA.xE, whereA.x);
  EXPECT_EQ(pA.yE, whereA.y);
  EXPECT_EQ(pA.pixelPtrE, imageA.data + whereA.y * imageA.width() + whereA.x);
  EXPECT_EQ(pA.sumPtrE, sumA.data + whereA.y * pA.intWidthE + whereA.x);
  EXPECT_EQ(pA.sqrSumPtrE, sqrA.data + whereA.y * pA.intWidthE + whereA.x);
}

TEST_F(PatchTest, IntegralImagesCoverTheWholeImage) {
  const eim_ByteImage image = grayImage(3, 2, {1, 2, 3, 4, 5, 6});
  ebs_IntArr sum, sqr;
  vlf_Patch p;
  // Stride and position start at odd values so that the checks below show the call resetting them
  // to 1 and (0, 0).
  p.strideE = 4;
  p.xE = 9;
  p.integralImages(image, sum, sqr);
  // Four entries per row, with the first row and column zero. Each other entry sums the pixels
  // above and to the left of it, so the last one is 1 + 2 + 3 + 4 + 5 + 6 = 21.
  EXPECT_EQ(std::vector<int32>(sum.data, sum.data + sum.size()),
            (std::vector<int32>{0, 0, 0, 0, 0, 1, 3, 6, 0, 5, 12, 21}));
  EXPECT_EQ(std::vector<int32>(sqr.data, sqr.data + sqr.size()),
            (std::vector<int32>{0, 0, 0, 0, 0, 1, 5, 14, 0, 17, 46, 91}));
  EXPECT_EQ(p.widthE, 3);
  EXPECT_EQ(p.heightE, 2);
  EXPECT_EQ(p.imgWidthE, 3);
  EXPECT_EQ(p.imgHeightE, 2);
  EXPECT_EQ(p.intWidthE, 4);
  EXPECT_EQ(p.strideE, 1);
  expectAt(p, image, sum, sqr, {0, 0});
  // Columns 1 and 2 of both rows: the corners give 21 - 0 - 5 + 0 = 16, which is 2 + 3 + 5 + 6.
  // The next check takes the single pixel 4 from the squares, 17 - 1 - 0 + 0 = 16.
  EXPECT_EQ(p.rectSum(1, 3, 0, 2), 16u);
  EXPECT_EQ(p.rectSqrSum(0, 1, 1, 2), 16u);

  vlf_Patch one;
  // The arrays are reused and must shrink from 12 entries to 4. The image is a temporary that ends
  // with this statement, so afterwards only the tables are read, not the patch's pixel pointer.
  one.integralImages(grayImage(1, 1, {9}), sum, sqr);
  EXPECT_EQ(std::vector<int32>(sum.data, sum.data + sum.size()), (std::vector<int32>{0, 0, 0, 9}));
}

TEST_F(PatchTest, SizesFromAPatchSizeAnImageAndATable) {
  const eim_ByteImage image(10, 8);
  const eim_IntImage table(11, 9);
  vlf_Patch p;
  p.xE = 3, p.strideE = 2;
  // Only the address of this cell matters: it shows that setting the sizes leaves a pointer alone.
  const int32 cell = 5;
  p.sumPtrE = &cell;
  vlf_setPatchSizes(p, vlf_PatchSize(4, 6), image, table);
  EXPECT_EQ(p.widthE, 4);
  EXPECT_EQ(p.heightE, 6);
  EXPECT_EQ(p.imgWidthE, 10);
  EXPECT_EQ(p.imgHeightE, 8);
  EXPECT_EQ(p.intWidthE, 11);
  EXPECT_EQ(p.xE, 3);
  EXPECT_EQ(p.strideE, 2);
  EXPECT_EQ(p.sumPtrE, &cell);
}

TEST_F(PatchTest, MovesStayInsideTheImage) {
  eim_ByteImage image(10, 8);
  ebs_IntArr sum, sqr;
  vlf_Patch p;
  p.integralImages(image, sum, sqr);
  // The tables stay those of the whole 10 x 8 image while the window shrinks to 4 x 4, so x may
  // run from 0 to 6 and y from 0 to 4.
  p.widthE = p.heightE = 4;
  struct Step {
    int32 dx, dy;
    bool moved;
    Where after;
  };
  // The rows depend on their order, each step starting where the one before ended. The first goes
  // to the last allowed corner, and those after it try to leave by one pixel or by the largest
  // int32 steps.
  const Step steps[] = {
      {6, 4, true, {6, 4}},    {1, 0, false, {6, 4}},   {0, 1, false, {6, 4}},        {-7, 0, false, {6, 4}},
      {-6, -4, true, {0, 0}},  {0, -1, false, {0, 0}},  {INT32_MAX, 0, false, {0, 0}}, {INT32_MIN, 0, false, {0, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.dx << ", " << step.dy);
    EXPECT_EQ(p.move(step.dx, step.dy), step.moved);
    expectAt(p, image, sum, sqr, step.after);
  }
  EXPECT_TRUE(p.moveTo(5, 0));
  EXPECT_TRUE(p.shiftRight());
  expectAt(p, image, sum, sqr, {6, 0});
  // Column 6 is the last, as 6 + 4 reaches the image width of 10, so next() must refuse and leave
  // the pointers where they are.
  EXPECT_FALSE(p.next());
  expectAt(p, image, sum, sqr, {6, 0});
  EXPECT_EQ(p.borderDistance(), 0);
  EXPECT_TRUE(p.moveTo(3, 2));
  EXPECT_EQ(p.borderDistance(), 2);

  // A patch without pointers is positioned all the same.
  vlf_Patch bare(4, 4, 10, 8, 11);
  EXPECT_TRUE(bare.move(2, 3));
  EXPECT_EQ(bare.xE, 2);
  EXPECT_EQ(bare.sumPtrE, nullptr);
  EXPECT_EQ(bare.invDeviation(), 0.0f);
}

// Sides and steps at the ends of int32, each in a child (the sanitizers end
// a run that overflows): tables for an image of 2^31 - 1 columns or rows,
// which has no pixels, are refused with their sides counted in 64 bits, and
// a position more than 2^31 columns away is a refused step.
TEST_F(PatchTest, TablesAndStepsAtTheInt32Ends) {
  const auto refuses = [](int32 wA, int32 hA, const char* sidesA, bool patchA) {
    const eim_ByteImage image(wA, hA);
    ebs_IntArr sum, sqr;
    eim_IntImage sumImage, sqrImage;
    vlf_Patch p;
    const std::string error = errorOf([&] {
      if (patchA) {
        p.integralImages(image, sum, sqr);
      } else {
        vlf_createIntImages(image, sumImage, sqrImage);
      }
    });
    // The message must name the true sides, so a side that wrapped in 32 bits fails here. The
    // width check shows that the refused integer image was not sized; it holds trivially when the
    // patch's own builder ran.
    return error.find(std::string("integral tables of ") + sidesA + " entries do not fit") != std::string::npos &&
           sumImage.width() == 0;
  };
  const auto stepRefused = [](int32 fromA, int32 toA) {
    // No pointers are set, so only the position arithmetic is exercised.
    vlf_Patch p(1, 1, INT32_MAX, 10, 0);
    p.xE = fromA;
    return !p.moveTo(toA, 0) && p.xE == fromA;
  };
  // The two steps are -2147483649 and 2147483652, neither of which fits in int32. The first target
  // lies left of the image; the second, INT32_MAX, would put the right edge of a window one column
  // wide past the image.
  fa_test::expectEachHoldsInChild({
      {"tables of 2^31 - 1 columns", [&] { return refuses(INT32_MAX, 0, "2147483648 x 1", false); }},
      {"tables of 2^31 - 1 rows", [&] { return refuses(0, INT32_MAX, "1 x 2147483648", false); }},
      {"patch tables of 2^31 - 1 columns", [&] { return refuses(INT32_MAX, 0, "2147483648 x 1", true); }},
      {"to INT32_MIN from column 1", [&] { return stepRefused(1, INT32_MIN); }},
      {"to INT32_MAX from column -5", [&] { return stepRefused(-5, INT32_MAX); }},
  });
}

// One table given for both outputs (or two over one block): the sums and
// the squared sums were written over each other and the call reported done.
// Refused, the patch as it was.
TEST_F(PatchTest, OneTableForBothSumsIsRefused) {
  const eim_ByteImage image = grayImage(2, 2, {1, 2, 3, 4});
  ebs_IntArr table;
  // These sizes differ from those of the 2 x 2 image, so any field set before the refusal would
  // show.
  vlf_Patch p(3, 3, 9, 9, 10);
  EXPECT_EQ(errorOf([&] { p.integralImages(image, table, table); }),
            err("void vlf_Patch::integralImages( const eim_ByteImage& imageA, ebs_IntArr& sumArrA, ebs_IntArr& "
                "sqrSumArrA ):\nthe sum and squared-sum tables are the same object"));
  EXPECT_EQ(p.widthE, 3);
  EXPECT_EQ(p.imgWidthE, 9);
  // The same object is recognized before the arrays are sized, so the table is still empty.
  EXPECT_EQ(table.size(), 0);
  eim_IntImage tables;
  EXPECT_EQ(errorOf([&] { vlf_createIntImages(image, tables, tables); }),
            err("void vlf_createIntImages( const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& "
                "sqrSumImageA ):\nthe sum and squared-sum tables are the same object"));
  EXPECT_EQ(tables.width(), 0);
  // Two tables over one block, one a view of the other's: the same as one.
  ebs_IntArr sums;
  // Nine entries are just what a 2 x 2 image needs, (2 + 1) * (2 + 1), so the size asked for is
  // the one both arrays already have and they still share the block when it is tested.
  sums.size(9);
  ebs_IntArr sumsView;
  sumsView.data = sums.data;
  sumsView.sizeE = sumsView.allocatedSize = 9;
  EXPECT_EQ(errorOf([&] { p.integralImages(image, sums, sumsView); }),
            err("void vlf_Patch::integralImages( const eim_ByteImage& imageA, ebs_IntArr& sumArrA, ebs_IntArr& "
                "sqrSumArrA ):\nthe sum and squared-sum tables are the same object"));
  EXPECT_EQ(p.widthE, 3);
  EXPECT_EQ(p.imgWidthE, 9);
  eim_IntImage sumImage(3, 3);
  eim_IntImage sumImageView;
  eim_PixelStore<int32>& viewStore = sumImageView;
  viewStore.data = sumImage.data;
  viewStore.sizeE = viewStore.allocatedSize = 9;
  // The view is passed as the sums and the owner as the squares, the reverse of the array case
  // above, so the overlap has to be found from either side.
  EXPECT_EQ(errorOf([&] { vlf_createIntImages(image, sumImageView, sumImage); }),
            err("void vlf_createIntImages( const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& "
                "sqrSumImageA ):\nthe sum and squared-sum tables are the same object"));
}

TEST_F(PatchTest, InverseDeviationOfTheWindow) {
  ebs_IntArr sum, sqr;
  vlf_Patch flat;
  flat.integralImages(grayImage(2, 2, {7, 7, 7, 7}), sum, sqr);
  EXPECT_EQ(flat.invDeviation(), 0.0f);
  vlf_Patch two;
  two.integralImages(grayImage(2, 1, {0, 2}), sum, sqr);
  // With pixels 0 and 2, n = 2, s1 = 2 and s2 = 4, so d = 8 - 4 = 4 and the result is 2 / 2 = 1.
  EXPECT_EQ(two.invDeviation(), 1.0f);

  // A 200 x 200 window of 255: the squared sum is exact beyond int32.
  eim_ByteImage image(200, 200);
  // The squares add up to 40000 * 65025 = 2601000000, above the int32 maximum but below 2^32, so
  // the corner sum is right only when it is read as uint32.
  for (int32 i = 0; i < 200 * 200; ++i) image.data[i] = 255;
  vlf_Patch big;
  big.integralImages(image, sum, sqr);
  EXPECT_EQ(big.rectSqrSum(0, 200, 0, 200), 2601000000u);
  EXPECT_EQ(big.rectSum(0, 200, 0, 200), 10200000u);
}

TEST_F(PatchTest, StoredFormsCarryNoAddresses) {
  EXPECT_EQ(formOf(vlf_Patch()),
            "vlf_Patch 1.00\n"
            "width =     0\n"
            "height =    0\n"
            "img width = 0\n"
            "img height = 0\n"
            "int width = 0\n"
            "x =         0\n"
            "y =         0\n"
            "stride =    1\n");
  const eim_ByteImage image(10, 8);
  ebs_IntArr sum, sqr;
  vlf_Patch p;
  p.integralImages(image, sum, sqr);
  p.widthE = 4;
  p.heightE = 3;
  ASSERT_TRUE(p.move(5, 2));
  const std::string binary = formOf(p, esm_IO_BINARY);
  // The last 32 bytes are eight int32 fields; a pointer written by mistake would make the form
  // longer.
  EXPECT_EQ(binary.size(), 6u + 4u + 32u);
  EXPECT_EQ(binary.substr(10), std::string("\x04\0\0\0\x03\0\0\0\x0a\0\0\0\x08\0\0\0"
                                           "\x0b\0\0\0\x05\0\0\0\x02\0\0\0\x01\0\0\0",
                                           32));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // Starting from a copy whose pointers are set proves that the read clears them; a default
    // patch would have null pointers anyway.
    vlf_Patch back = p;
    readFrom(back, formOf(p, type), type);
    EXPECT_EQ(formOf(back, type), formOf(p, type));
    EXPECT_EQ(back.pixelPtrE, nullptr);
    EXPECT_EQ(back.sumPtrE, nullptr);
    EXPECT_EQ(back.sqrSumPtrE, nullptr);
  }
  // Copies address the same buffers; free keeps everything.
  vlf_Patch copy(static_cast<const ebs_Object&>(p));
  copy.free();
  EXPECT_EQ(copy.sumPtrE, p.sumPtrE);
  EXPECT_EQ(copy.xE, 5);
  EXPECT_EQ(errorOf([&] { copy = static_cast<const ebs_Object&>(vlf_Opinion()); }),
            err("ebs_Object& vlf_Patch::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_Opinion&' into 'vlf_Patch&'"));
  // A default patch equals a placed one because only the class is compared, so equality says
  // nothing about position or buffers.
  EXPECT_TRUE(vlf_Patch() == static_cast<const ebs_Object&>(p));
  EXPECT_FALSE(p == static_cast<const ebs_Object&>(vlf_Opinion()));
}

}  // namespace
