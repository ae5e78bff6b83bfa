// The local window scanner: its tables on a worked example, the walk, the
// regions and the goTo range, the contrast gate and normalisation, windows
// that do not fit, rounding and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/PoseFeature/localscanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::formOf;

class LocalScannerTest : public vpf_test::PoseFeatureTest {};

TEST_F(LocalScannerTest, TablesOfAWorkedExample) {
  eim_ByteImage image(3, 2);
  for (int32 i = 0; i < 6; ++i) image.data[i] = static_cast<uint8>(i + 1);
  vpf_LocalScanner s;
  s.assign(image);
  const int32 sums[3][4] = {{0, 0, 0, 0}, {0, 1, 3, 6}, {0, 5, 12, 21}};
  const int32 squares[3][4] = {{0, 0, 0, 0}, {0, 1, 5, 14}, {0, 17, 46, 91}};
  for (int32 r = 0; r < 3; ++r) {
    for (int32 c = 0; c < 4; ++c) {
      EXPECT_EQ(sums[r][c], s.sumImage().row(r)[c]);
      EXPECT_EQ(squares[r][c], s.sqrSumImage().row(r)[c]);
    }
  }
  // Images without pixels at the end of the size range: their tables do
  // not fit (one side plus one overflowed int32).
  const std::string tooLarge = err("void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate 2147483647 units of "
                                   "4 bytes\n");
  for (const auto& size : {std::pair<int32, int32>(INT32_MAX, 0), std::pair<int32, int32>(0, INT32_MAX)}) {
    eim_ByteImage empty;
    empty.size(size.first, size.second);
    EXPECT_EQ(tooLarge, errorOf([&] { s.assign(empty); })) << size.first << " x " << size.second;
  }
}

TEST_F(LocalScannerTest, WalkRegionsAndJumps) {
  const eim_ByteImage image = vpf_test::noiseImage(40, 30, 3);
  vpf_LocalScanner s;
  s.assign(image);
  const struct {
    int32 x, y;
    bool ok;
  } jumps[] = {{16, 5, true}, {17, 0, false}, {0, 6, false}, {-1, 0, false}, {0, -1, false}};
  for (const auto& j : jumps) EXPECT_EQ(j.ok, s.goTo(j.x, j.y)) << j.x << " " << j.y;
  EXPECT_EQ(16, s.xE);
  // 96 windows, x 0 to 15 on rows 0 to 5; the end leaves the position.
  s.reset();
  int32 n = 1;
  while (s.next(1)) ++n;
  EXPECT_EQ(96, n);
  EXPECT_EQ(15, s.xE);
  EXPECT_EQ(5, s.yE);
  s.setRegion(ets_IntRect(-5, -5, 100, 100));
  EXPECT_EQ(ets_IntRect(0, 0, 40, 30), s.region());
  EXPECT_TRUE(s.goTo(ets_Float2DVec(2.5f, 3.5f)));
  EXPECT_EQ(2, s.xE);
  EXPECT_EQ(4, s.yE);
  s.setRegion(ets_IntRect(1, 0, 40, 30));
  EXPECT_EQ(err("void vpf_LocalScanner::goTo( int32 xA, int32 yA ) const:\nThis function may not be used when a "
                "(sub-) scan region was specified"),
            errorOf([&] { s.goTo(0, 0); }));
  // Around index 620 of a 60 x 40 image (column 20, row 10).
  vpf_LocalScanner t;
  EXPECT_NE(std::string::npos, errorOf([&] { t.setRegion(620, 6, 4); }).find("no image assigned"));
  const eim_ByteImage wide = vpf_test::noiseImage(60, 40, 4);
  t.assign(wide);
  t.setRegion(620, 6, 4);
  EXPECT_EQ(ets_IntRect(17, 8, 49, 37), t.region());
  EXPECT_EQ(17, t.xE);
  EXPECT_EQ(8, t.yE);
  EXPECT_EQ(3 + 2 * 32, t.index(ets_Float2DVec(20.0f, 10.0f)));
  // Rounded positions are held as 16 bits: beyond the range they wrap.
  int32 x = 0, y = 0;
  t.position(ets_Float2DVec(40000.0f, -40000.0f), x, y);
  EXPECT_EQ(-25536, x);
  EXPECT_EQ(25536, y);
  t.position(ets_Float2DVec(65556.0f, 32767.0f), x, y);
  EXPECT_EQ(20, x);
  EXPECT_EQ(32767, y);
}

TEST_F(LocalScannerTest, ContrastGateAndWindowsThatDoNotFit) {
  eim_ByteImage image = vpf_test::noiseImage(30, 30, 5);
  for (int32 y = 0; y < 10; ++y) {
    for (int32 x = 0; x < 10; ++x) image.row(y)[x] = 77;
  }
  vpf_LocalScanner s;
  s.patchWidthE = s.patchHeightE = 8;
  s.assign(image);
  const vpf_RectFeature f = vpf_test::cornerFeature(8, 8, 1.0f);
  // A flat window is never evaluated, even with limit 0.
  EXPECT_EQ(-1.0f, s.activity(f, 0.0f));
  // A textured one: the feature with the window's inverse deviation.
  ASSERT_TRUE(s.goTo(12, 9));
  double sum = 0, sqr = 0;
  for (int32 y = 9; y < 17; ++y) {
    for (int32 x = 12; x < 20; ++x) sum += image.row(y)[x], sqr += image.row(y)[x] * image.row(y)[x];
  }
  const float v = 64.0f * static_cast<float>(sqr) - static_cast<float>(sum) * static_cast<float>(sum);
  const float invDev = static_cast<float>(64.0 / std::sqrt(static_cast<double>(v)));
  const uint32* corner = reinterpret_cast<const uint32*>(s.sumImage().row(9) + 12);
  EXPECT_EQ(f.activity(corner, 31, invDev), s.activity(f, 0.0f));
  EXPECT_EQ(-1.0f, s.activity(f, v));
  // A region narrower than the patch still starts at its corner: nothing
  // outside the image is read there.
  s.setRegion(ets_IntRect(26, 26, 30, 30));
  EXPECT_EQ(-1.0f, s.activity(f, 0.0f));
  eim_ByteImage patch;
  s.patch(patch);
  EXPECT_EQ(8, patch.width());
  EXPECT_FALSE(s.next(1));
  // A feature larger than the patch is not evaluated past the image.
  s.setRegion(ets_IntRect(20, 20, 30, 30));
  EXPECT_EQ(-1.0f, s.activity(vpf_test::cornerFeature(12, 12, 1.0f), -1.0f));
  vpf_LocalScanner unassigned;
  EXPECT_EQ(-1.0f, unassigned.activity(f, -1.0f));
  // A negative stored patch size puts the window's corners before the
  // table, whatever the feature's size.
  vpf_LocalScanner negative;
  negative.patchWidthE = -4;
  negative.assign(image);
  EXPECT_EQ(-1.0f, negative.activity(f, -1e30f));
}

TEST_F(LocalScannerTest, StoredFormCopiesAndEquality) {
  vpf_LocalScanner s;
  EXPECT_EQ("vpf_LocalScanner 1.00\npatch width =   24\npatch height =  24\n", formOf(s));
  s.patchWidthE = 9;
  s.assign(vpf_test::noiseImage(30, 30, 1));
  vpf_LocalScanner copy(s);
  EXPECT_EQ(9, copy.patchWidthE);
  EXPECT_EQ(ets_IntRect(), copy.region());
  vpf_LocalScanner back;
  vpf_test::readFrom(back, formOf(s));
  EXPECT_EQ(9, back.patchWidthE);
  EXPECT_TRUE(back == vpf_LocalScanner());
  EXPECT_NE(std::string::npos,
            errorOf([&] { vpf_test::readFrom(back, "vpf_LocalScanner 1.01\npatch width = 1\npatch height = 1\n"); })
                .find("newer"));
}

bool samePixels(const eim_ByteImage& aA, const eim_ByteImage& bA) {
  if (aA.width() != bA.width() || aA.height() != bA.height()) return false;
  for (int32 r = 0; r < aA.height(); ++r) {
    for (int32 c = 0; c < aA.width(); ++c) {
      if (aA.row(r)[c] != bA.row(r)[c]) return false;
    }
  }
  return true;
}

// The scanner after calls that change or replace what it reads: an assign
// that is refused leaves it on the image it had, and a patch of the assigned
// image into that image is the window, whose later patches read nothing past
// the image's new rows. Each case runs in a child (before these were mended
// they read a refused image's missing pixels, or past the patch).
TEST_F(LocalScannerTest, CallsThatReplaceWhatItReads) {
  struct Case {
    const char* name;
    bool (*run)();
  };
  const Case kCases[] = {
      {"an assign refused",
       [] {
         const eim_ByteImage image = vpf_test::noiseImage(12, 10, 7);
         vpf_LocalScanner s;
         s.patchWidthE = s.patchHeightE = 6;
         s.assign(image);
         const vpf_RectFeature f = vpf_test::cornerFeature(6, 6, 1.0f);
         s.goTo(3, 2);
         eim_ByteImage before;
         s.patch(before);
         const float rated = s.activity(f, 0.0f);
         eim_ByteImage refused;
         refused.size(INT32_MAX, 0);
         if (errorOf([&] { s.assign(refused); }).find("Failed to allocate") == std::string::npos) return false;
         eim_ByteImage after;
         s.patch(after);
         return samePixels(after, before) && s.activity(f, 0.0f) == rated && rated != -1.0f;
       }},
      {"a patch into the assigned image",
       [] {
         eim_ByteImage image = vpf_test::noiseImage(12, 10, 7);
         const eim_ByteImage original = image;
         vpf_LocalScanner s;
         s.patchWidthE = 5;
         s.patchHeightE = 4;
         s.assign(image);
         s.goTo(6, 5);
         s.patch(image);
         if (image.width() != 5 || image.height() != 4) return false;
         for (int32 r = 0; r < 4; ++r) {
           for (int32 c = 0; c < 5; ++c) {
             if (image.row(r)[c] != original.row(5 + r)[6 + c]) return false;
           }
         }
         // The assigned image is now the patch: a later window of the
         // image's former size is not read from it.
         eim_ByteImage later(5, 4);
         later.fill(9);
         s.patch(later);
         return later.width() == 5 && later.row(3)[4] == 9;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(exit(c.run() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
