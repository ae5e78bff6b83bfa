// vfh_BitImgCue: binarisation at the borders and for any radius, the patch
// ranges (two-word rows), errors and searches at their edges, the viewable
// image, the stored form and the refusals of reading. numpy checks the same
// operations on random images (crosscheck_test.py).
#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"

namespace {

using vfh_test::errorOf;

class BitImgCue : public vfh_test::BinaryFaceCueTest {};

eim_ByteImage uniform(int32 wA, int32 hA, uint8 valueA) {
  eim_ByteImage image;
  image.size(wA, hA);
  image.fill(valueA);
  return image;
}

bool bit(const vfh_BitImgCue& cueA, int32 xA, int32 yA) {
  return ((static_cast<uint32>(cueA.imageE.data[yA * cueA.imageE.width() + (xA >> 5)]) >> (xA & 31)) & 1u) != 0;
}

TEST_F(BitImgCue, BinarizeAgainstTheWholeSquare) {
  vfh_BitImgCue cue;
  cue.binarize(uniform(40, 5, 100), 1);
  EXPECT_EQ(40, cue.widthE);
  ASSERT_EQ(2, cue.imageE.width());
  // Interior 900 > 900 fails; edges 900 > 600 and corners 900 > 400 hold.
  EXPECT_FALSE(bit(cue, 5, 2));
  EXPECT_TRUE(bit(cue, 5, 0));
  EXPECT_TRUE(bit(cue, 0, 2));
  EXPECT_TRUE(bit(cue, 39, 4));
  // Bits past the width stay 0.
  for (int32 y = 0; y < 5; ++y) EXPECT_EQ(0u, static_cast<uint32>(cue.imageE.data[y * 2 + 1]) >> 8) << y;
  cue.binarize(uniform(40, 5, 100), 0);
  for (int32 i = 0; i < cue.imageE.size(); ++i) EXPECT_EQ(0, cue.imageE.data[i]);
  // A radius far past the image: every lit pixel beats the (huge) square's
  // mean, dark ones do not.
  eim_ByteImage image = uniform(3, 2, 0);
  image.data[4] = 1;
  cue.binarize(image, 0x7fffffff);
  EXPECT_EQ(0x2, cue.imageE.data[1]);
  EXPECT_EQ(0, cue.imageE.data[0]);
  EXPECT_EQ("void vfh_BitImgCue::binarize( const eim_ByteImage& imageA, int32 radiusA ):\nradius -1 is negative",
            errorOf([&] { cue.binarize(image, -1); }));
  eim_ByteImage view;
  cue.toByteImage(view);
  ASSERT_EQ(3, view.width());
  EXPECT_EQ(255, view.data[4]);
  EXPECT_EQ(0, view.data[3]);
  // An image whose pixels lie in the cue's own words (a view borrowing
  // their block) is binarised as it was: the words were cleared before it
  // was read.
  std::mt19937 rng(5);
  const eim_ByteImage pixels = vfh_test::randomImage(rng, 8, 5);
  vfh_BitImgCue expected;
  expected.binarize(pixels, 1);
  cue.binarize(uniform(40, 5, 100), 1);  // 10 words, as many bytes as the pixels
  eim_ByteImage borrowed;
  std::memcpy(cue.imageE.data, pixels.data, 40);
  borrowed.data = reinterpret_cast<uint8*>(cue.imageE.data);
  borrowed.widthE = 8;
  borrowed.heightE = 5;
  borrowed.sizeE = borrowed.ert_TmplArr<uint8>::allocatedSize = 40;
  borrowed.ert_TmplArr<uint8>::ownData = false;
  cue.binarize(borrowed, 1);
  ASSERT_EQ(expected.imageE.size(), cue.imageE.size());
  EXPECT_EQ(0, std::memcmp(expected.imageE.data, cue.imageE.data, 4 * static_cast<size_t>(cue.imageE.size())));
}

TEST_F(BitImgCue, PatchRangesAndWordSeams) {
  std::mt19937 rng(45106);
  vfh_BitImgCue cue;
  cue.binarize(vfh_test::randomImage(rng, 128, 40), 2);  // W = 4, H = 40
  uint32 patch[32];
  const std::string p16 = "void vfh_BitImgCue::getPatch16( int32 xA, int32 yA, uint32* arrA ) const:";
  const std::string p32 = "void vfh_BitImgCue::getPatch32( int32 xA, int32 yA, uint32* arrA ) const:";
  const std::string e32 = "uint32 vfh_BitImgCue::err32( int32 xA, int32 yA, const uint32* patchA ) const:";
  const struct {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { cue.getPatch16(112, 24, patch); }, "(no error)"},
      {[&] { cue.getPatch16(113, 0, patch); }, p16 + "xA (113) is out of range"},
      {[&] { cue.getPatch16(0, 25, patch); }, p16 + "yA (25) is out of range"},
      {[&] { cue.getPatch16(-1, -1, patch); }, p16 + "yA (-1) is out of range"},
      {[&] { cue.getPatch32(96, 8, patch); }, "(no error)"},
      {[&] { cue.getPatch32(97, 0, patch); }, p32 + "xA (97) is out of range"},
      {[&] { cue.err32(96, 9, patch); }, e32 + "yA (9) is out of range"},
      {[&] { cue.err16(113, 0, patch); }, p16 + "xA (113) is out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, errorOf(c.call));

  // Rows from one word (s <= 16) and from two (s > 16) agree bit by bit.
  for (int32 x : {16, 17, 31, 33}) {
    cue.getPatch16(x, 3, patch);
    for (int32 j = 0; j < 16; ++j) {
      for (int32 i = 0; i < 16; ++i) {
        const uint32 got = (patch[j >> 1] >> ((j & 1) * 16 + i)) & 1u;
        ASSERT_EQ(bit(cue, x + i, 3 + j), got != 0) << x << " " << i << " " << j;
      }
    }
  }
  cue.getPatch32(45, 7, patch);
  EXPECT_EQ(0u, cue.err32(45, 7, patch));
  for (uint32& w : patch) w = ~w;
  EXPECT_EQ(1024u, cue.err32(45, 7, patch));
}

TEST_F(BitImgCue, SearchWindows) {
  vfh_BitImgCue zeros;
  zeros.binarize(uniform(128, 40, 9), 0);
  uint32 patch[32] = {};
  int32 bx = -7;
  int32 by = -7;
  EXPECT_EQ(0u, zeros.minErr32(3, 2, 5, 5, patch, bx, by));
  EXPECT_EQ(3, bx);
  EXPECT_EQ(2, by);
  // Nothing to search: result 0xFFFFFFFF, position untouched.
  bx = by = -7;
  EXPECT_EQ(0xFFFFFFFFu, zeros.minErr32(3, 2, 0, 5, patch, bx, by));
  EXPECT_EQ(0xFFFFFFFFu, zeros.minErr16(112, 0, 5, 5, patch, bx, by));
  EXPECT_EQ(-7, bx);
  // A start of 90 with width 20 stops at x = 95 (one short of the last
  // position 96): a lone match at 96 is not found, one at 95 is.
  std::mt19937 rng(3);
  vfh_BitImgCue cue;
  cue.binarize(vfh_test::randomImage(rng, 128, 40), 1);
  uint32 at95[32];
  cue.getPatch32(95, 6, at95);
  EXPECT_EQ(0u, cue.minErr32(90, 5, 20, 3, at95, bx, by));
  EXPECT_EQ(95, bx);
  EXPECT_EQ(6, by);
  uint32 at16[8];
  cue.getPatch16(50, 10, at16);
  EXPECT_EQ(0u, cue.search16(40, 4, 20, 20, at16, bx, by));
  EXPECT_EQ(50, bx);
  EXPECT_EQ(10, by);
  // A negative start counts from itself and reaches a refused position.
  EXPECT_EQ("uint32 vfh_BitImgCue::err32( int32 xA, int32 yA, const uint32* patchA ) const:xA (97) is out of range",
            errorOf([&] { cue.minErr32(-3, 0, 200, 1, at95, bx, by); }));
}

TEST_F(BitImgCue, StoredFormAndReadRefusals) {
  vfh_BitImgCue cue;
  eim_ByteImage image = uniform(2, 1, 0);
  image.data[0] = 200;
  cue.binarize(image, 1);
  EXPECT_EQ("vfh_BitImgCue 1.00\nwidth = 2\nimage = eim_IntImage 1.00 width = 1\nheight = 1\n1 \n\nref graph = "
            "ebs_ObjectRef to NULL \n",
            vfh_test::formOf(cue));
  // A hand-set width is written and read back as it is; the view holds only
  // the bits the words hold (also for a width that would ask 2 GB of view
  // from a few stored bytes), and a negative width is refused by the image.
  const struct {
    int32 width;
    const char* view;  // what toByteImage of the read cue says
    int32 viewWidth;
  } cases[] = {{32, "(no error)", 32},
               {33, "(no error)", 32},
               {INT32_MAX, "(no error)", 32},
               {-1, "ert_RangeError void eim_ByteImage::size", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    vfh_BitImgCue stored(cue);
    stored.widthE = c.width;
    ert_TmplArr<uint8> bytes;
    stored.writeToByteArr(bytes, esm_IO_BINARY);
    vfh_BitImgCue read;
    esm_InMemStream in(bytes.data, bytes.size(), esm_IO_BINARY);
    EXPECT_EQ("(no error)", errorOf([&] { read.read(in); }));
    EXPECT_EQ(c.width, read.widthE);
    eim_ByteImage view;
    EXPECT_EQ(0u, errorOf([&] { read.toByteImage(view); }).rfind(c.view, 0));
    if (c.width > 0) {
      EXPECT_EQ(c.viewWidth, view.width());
      if (view.width() != c.viewWidth) continue;
      EXPECT_EQ(255, view.data[0]);
      EXPECT_EQ(0, view.data[c.viewWidth - 1]);
    }
  }
  // Rows of no word hold no bit: a stored cue of 2e9 such rows views as
  // nothing to draw, whatever width it claims.
  vfh_BitImgCue rows;
  rows.imageE.size(0, 2000000000);
  rows.widthE = 1;
  eim_ByteImage none;
  rows.toByteImage(none);
  EXPECT_EQ(0, none.width());
  EXPECT_EQ(2000000000, none.height());
}

}  // namespace
