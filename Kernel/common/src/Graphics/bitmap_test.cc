// The bitmap's layout, sizing and ownership, its pixel helpers and the
// pixel-type conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

using fa_test::errorOf;

// Pins exact bytes, strides, values and error texts of egr_Bitmap on bitmaps small enough to work
// out by hand. Tests build a bitmap with create, or with made, which fills the padding with a
// known pattern, then run one operation and read back pixels or raw bytes. Refusals go through
// errorOf, which turns a thrown error into its type and text and yields "(no error)" when nothing
// is thrown. After a refusal the tests look at the bitmap again, because which members have
// already changed is part of the contract. Tests share no bitmaps, only the library set up by the
// fixture.
class BitmapTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite, so the library is initialised before any bitmap
  // is made.
  static void SetUpTestSuite() { egr_init(); }
};

// A bitmap whose pixel (x, y) holds valueA(x, y).
template <class Fn>
egr_Bitmap made(egr_PixelType typeA, int32 wA, int32 hA, int32 eA, Fn valueA) {
  // valueA is called once per pixel, row by row. Values go in through setPixel, so they are raw
  // words of typeA, not colours.
  egr_Bitmap b;
  b.create(typeA, wA, hA, eA);
  // setPixel on a bit mask changes a single bit, so the unused bits of a row's last byte keep the
  // pattern. A 3-pixel mask row 0, 1, 0 over 0xA5 (10100101) becomes 01000101, or 0x45, which the
  // scaling test relies on.
  memset(b.data, 0xA5, static_cast<size_t>(b.size()));  // padding must survive or be ignored as specified
  for (int32 y = 0; y < hA; ++y) {
    for (int32 x = 0; x < wA; ++x) b.setPixel(x, y, valueA(x, y));
  }
  return b;
}

// A row takes its bits rounded up to whole bytes, then up to a multiple of 2^exponent. Ten mask
// pixels need 2 bytes, which stay 2 at exponent 0 and become 4 at exponent 2; 33 RGB pixels need
// 132 bytes, already a multiple of 4. Width 0 keeps stride 0 even at exponent 30, so that row
// allocates nothing.
TEST_F(BitmapTest, RowLayoutFollowsTypeWidthAndExponent) {
  struct Row {
    const char* name;
    egr_PixelType type;
    int32 width, exponent, bytesPerRow, bits;
  } rows[] = {
      {"gray5e2", egr_BYTE_GRAY, 5, 2, 8, 8},     {"gray5e0", egr_BYTE_GRAY, 5, 0, 5, 8},
      {"mask10e2", egr_BIT_MASK, 10, 2, 4, 1},    {"mask10e0", egr_BIT_MASK, 10, 0, 2, 1},
      {"rgb33e0", egr_LONG_RGB, 33, 0, 132, 32},  {"rgb33e2", egr_LONG_RGB, 33, 2, 132, 32},
      {"565w3e2", egr_SHORT_565_RGB, 3, 2, 8, 16}, {"gray1e4", egr_BYTE_GRAY, 1, 4, 16, 8},
      // Any alignment the int32 row stride can hold.
      {"gray3e17", egr_BYTE_GRAY, 3, 17, 131072, 8}, {"mask9e20", egr_BIT_MASK, 9, 20, 1 << 20, 1},
      {"rgb0e30", egr_LONG_RGB, 0, 30, 0, 32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egr_Bitmap b;
    b.create(row.type, row.width, 3, row.exponent);
    EXPECT_EQ(row.bytesPerRow, b.bytesPerRow);
    EXPECT_EQ(row.bits, b.bitsPerPixel);
    // The last row is padded like the others, so the size is an exact multiple of the stride.
    EXPECT_EQ(row.bytesPerRow * 3, b.size());
    // create resets the clip to the whole bitmap. The maxima are exclusive: they equal the width
    // and height, not the last coordinates.
    EXPECT_EQ(0, b.clipXMin);
    EXPECT_EQ(row.width, b.clipXMax);
    EXPECT_EQ(3, b.clipYMax);
  }
  // The widest alignment: one gray pixel takes a row of 2^30 bytes (counted,
  // not allocated).
  EXPECT_EQ(int64{1} << 30, egr_Bitmap::layoutBytes(egr_BYTE_GRAY, 1, 1, 30, "layout"));
  egr_Bitmap fresh;
  EXPECT_EQ(egr_LONG_RGB, fresh.pixelType);
  EXPECT_EQ(2, fresh.alignmentExponent);
  EXPECT_EQ(nullptr, fresh.data);
}

// The first create takes 64 bytes and the second needs 16, so the block is reused and the old
// first byte shows through. Code that needs cleared pixels must therefore clear them after create.
TEST_F(BitmapTest, CreateKeepsOrReplacesTheBufferByTheArrayRule) {
  egr_Bitmap b;
  b.create(egr_BYTE_GRAY, 8, 8, 0);
  uint8* first = b.data;
  b.data[0] = 77;
  b.create(egr_BYTE_GRAY, 4, 4, 0);
  EXPECT_EQ(first, b.data);  // smaller: kept, contents too
  EXPECT_EQ(77, b.data[0]);
  EXPECT_EQ(16, b.size());
  // With fitMemory set, the next create cuts the allocation to what is asked, 2 x 2 = 4 bytes. The
  // pointer in first may be stale from here on and is not compared again.
  b.fitMemory = true;
  b.create(egr_BYTE_GRAY, 2, 2, 0);
  EXPECT_EQ(4, b.allocatedSize);
  egr_Bitmap empty;
  empty.create(egr_LONG_RGB, 0, 5, 2);
  EXPECT_EQ(0, empty.size());
  EXPECT_EQ(nullptr, empty.data);
}

TEST_F(BitmapTest, SizesAreRefusedBeforeTheBitmapChanges) {
  const std::string sig =
      "ert_RangeError void egr_Bitmap::create( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 "
      "alignmentExponentA ): ";
  egr_Bitmap b;
  b.create(egr_BYTE_GRAY, 3, 2, 2);
  // Kept to show that the refusals below neither free nor replace the block.
  uint8* buffer = b.data;
  EXPECT_EQ(sig + "negative size -1 x 2", errorOf([&] { b.create(egr_BYTE_GRAY, -1, 2, 2); }));
  EXPECT_EQ(sig + "alignment exponent 31 outside 0...30", errorOf([&] { b.create(egr_BYTE_GRAY, 1, 1, 31); }));
  EXPECT_EQ(sig + "alignment exponent -1 outside 0...30", errorOf([&] { b.create(egr_BYTE_GRAY, 1, 1, -1); }));
  // 65536 x 65536 x 4 bytes wraps a 32-bit product to 0.
  EXPECT_EQ(sig + "65536 x 65536 pixels need more than 2147483647 bytes",
            errorOf([&] { b.create(egr_LONG_RGB, 65536, 65536, 2); }));
  // The overload for outside buffers refuses sizes as well, before it adopts the pointer. Its text
  // names another signature, so only the presence of an error is checked.
  EXPECT_NE("(no error)", errorOf([&] { b.create(buffer, egr_LONG_RGB, 0x7fffffff, 1, 2); }));
  // Neither the row nor the whole may overflow on the way (UBSan watches).
  EXPECT_EQ(sig + "2147483647 x 2147483647 pixels need more than 2147483647 bytes",
            errorOf([&] { b.create(egr_LONG_ARGB, 0x7fffffff, 0x7fffffff, 16); }));
  // Still the 3 x 2 gray bitmap: 3 bytes padded to a stride of 4, times 2 rows, gives 8 bytes.
  EXPECT_EQ(3, b.width);
  EXPECT_EQ(2, b.height);
  EXPECT_EQ(egr_BYTE_GRAY, b.pixelType);
  EXPECT_EQ(buffer, b.data);
  EXPECT_EQ(8, b.size());
  // An invalid type is named by egr_string, after the requested size and
  // type were stored; the buffer stays.
  EXPECT_EQ("ert_Error ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '9'",
            errorOf([&] { b.create(static_cast<egr_PixelType>(9), 4, 5, 2); }));
  EXPECT_EQ(4, b.width);
  EXPECT_EQ(5, b.height);
  EXPECT_EQ(buffer, b.data);
  // The stride is still that of the 3 x 2 bitmap, while width and height already say 4 x 5. The
  // 8-byte buffer does not hold five such rows, so no pixel is touched after this failure.
  EXPECT_EQ(4, b.bytesPerRow);
}

// Five gray pixels at exponent 2 make a stride of 8, and three rows fill the vector's 24 bytes
// exactly. Pixel (4, 2) is byte 2 * 8 + 4 = 20, the one read at the end.
TEST_F(BitmapTest, OutsideBufferIsNeverFreedOrReallocated) {
  std::vector<uint8> outside(24, 9);
  {
    egr_Bitmap b;
    b.create(egr_BYTE_GRAY, 4, 4, 0);
    b.create(outside.data(), egr_BYTE_GRAY, 5, 3, 2);
    EXPECT_EQ(outside.data(), b.data);
    EXPECT_FALSE(b.ownData);
    EXPECT_EQ(0, b.allocatedSize);
    EXPECT_EQ(24, b.size());
    b.setPixel(4, 2, 200);
    // Four bytes would fit into the outside buffer, yet create must allocate its own block, since
    // it may not reuse memory it does not own.
    b.create(egr_BYTE_GRAY, 2, 2, 0);
    EXPECT_NE(outside.data(), b.data);
    EXPECT_TRUE(b.ownData);
    // Wraps the vector again so that the destructor runs while the bitmap refers to outside
    // memory; freeing it there would corrupt the heap.
    b.create(outside.data(), egr_BYTE_GRAY, 5, 3, 2);
  }
  EXPECT_EQ(200, outside[20]);  // still ours, still readable
}

// A freed bitmap kept its width and height without a buffer: copying,
// scaling, converting or scaled-copying it then read its old rows through a
// null pointer. Each use runs in a child, as unmended it crashes.
TEST_F(BitmapTest, FreedBitmapHoldsNoPixelsToRead) {
  // The lambdas capture nothing, so they convert to plain function pointers and fit into the
  // table.
  struct Row {
    const char* name;
    void (*use)(const egr_Bitmap& freedA);
  } rows[] = {
      {"copy", [](const egr_Bitmap& fA) { egr_Bitmap c(fA); }},
      {"scale", [](const egr_Bitmap& fA) { egr_Bitmap c = fA; c *= 2.0f; }},
      {"import", [](const egr_Bitmap& fA) { egr_Bitmap c; c.import(fA, egr_SHORT_565_RGB, 2, false); }},
      {"stretch", [](const egr_Bitmap& fA) {
         egr_Bitmap c;
         c.create(egr_LONG_RGB, 8, 8, 2);
         c.stretchCopy(0, 0, 8, 8, fA, 0, 0, 4, 4);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The child exits with 0 only if the use returns and the bitmap is still 0 x 0 without a
    // buffer. A crash ends it by a signal or another code and fails just this row.
    EXPECT_EXIT(
        {
          egr_Bitmap b;
          b.create(egr_LONG_RGB, 4, 4, 2);
          b.free();
          row.use(b);
          exit(b.width == 0 && b.height == 0 && b.data == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Short channels are shifted up without filling the low bits: 31 << 3 is 248 and 63 << 2 is 252,
// so 16-bit white does not come back as 255. Types without alpha report 255, and the top byte of
// an RGB word is ignored.
TEST_F(BitmapTest, ChannelsSplitAndPackPerType) {
  struct Row {
    const char* name;
    egr_PixelType type;
    uint32 pixel;
    uint8 r, g, b, a;
  } rows[] = {
      {"565white", egr_SHORT_565_RGB, 0xFFFF, 248, 252, 248, 255},
      {"555white", egr_SHORT_555_RGB, 0x7FFF, 248, 248, 248, 255},
      {"mask", egr_BIT_MASK, 1, 255, 255, 255, 255},
      {"gray", egr_BYTE_GRAY, 0x1234, 0x34, 0x34, 0x34, 255},
      {"rgb", egr_LONG_RGB, 0xAB102030, 0x10, 0x20, 0x30, 255},
      {"argb", egr_LONG_ARGB, 0xAB102030, 0x10, 0x20, 0x30, 0xAB},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint8 r, g, b, a;
    egr_decompose(row.type, row.pixel, r, g, b, a);
    EXPECT_EQ(row.r, r);
    EXPECT_EQ(row.g, g);
    EXPECT_EQ(row.b, b);
    EXPECT_EQ(row.a, a);
  }
  // The mask bit turns on just above mid grey: one more step in red alone flips it. The gray
  // result below is cut down, not rounded up, to 254.
  EXPECT_EQ(0u, egr_compose(egr_BIT_MASK, 128, 128, 128, 0));
  EXPECT_EQ(1u, egr_compose(egr_BIT_MASK, 129, 128, 128, 0));
  EXPECT_EQ(254u, egr_compose(egr_BYTE_GRAY, 255, 255, 254, 0));
  EXPECT_EQ(0xF81Fu, egr_compose(egr_SHORT_565_RGB, 255, 0, 255, 0));
  EXPECT_EQ(0x7C1Fu, egr_compose(egr_SHORT_555_RGB, 255, 0, 255, 0));
  EXPECT_EQ(0x80102030u, egr_compose(egr_LONG_ARGB, 0x10, 0x20, 0x30, 0x80));
  // An unknown type composes to 0 without an error, whereas egr_decompose raises one and leaves
  // its outputs untouched, as the 7 shows.
  EXPECT_EQ(0u, egr_compose(static_cast<egr_PixelType>(6), 1, 2, 3, 4));
  uint8 r = 7, g = 7, b = 7, a = 7;
  EXPECT_NE("(no error)", errorOf([&] { egr_decompose(static_cast<egr_PixelType>(-1), 0, r, g, b, a); }));
  EXPECT_EQ(7, r);
  ebs_RGB rgb = egr_rgb(egr_LONG_ARGB, 0xFF010203);
  EXPECT_EQ(1, rgb.r);
  EXPECT_EQ(3, rgb.b);
}

TEST_F(BitmapTest, PixelNamesAreExact) {
  EXPECT_STREQ("egr_SHORT_565_RGB", egr_string(egr_SHORT_565_RGB).cStr());
  EXPECT_EQ(egr_LONG_ARGB, egr_pixelType("egr_LONG_ARGB"));
  EXPECT_EQ("ert_Error egr_PixelType egr_pixelType( const ebs_String& stringA ): invalid string 'egr_long_argb'",
            errorOf([] { egr_pixelType("egr_long_argb"); }));
  // egr_bitsPerPixel has no text of its own for a bad type; the error carries egr_string's
  // signature.
  EXPECT_EQ("ert_Error ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '-2'",
            errorOf([] { egr_bitsPerPixel(static_cast<egr_PixelType>(-2)); }));
}

// 0x1F800 is cut to 0xF800 when stored; its top bit is set, so pixel returns 0xFFFFF800. Compare
// 16-bit pixels with the extended value, or mask them first.
TEST_F(BitmapTest, PixelAccessSignExtendsShortWordsAndAddressesMaskBits) {
  egr_Bitmap b;
  b.create(egr_SHORT_565_RGB, 3, 2, 2);
  b.setPixel(2, 1, 0x1F800);  // low 16 bits stored
  EXPECT_EQ(0xFFFFF800u, b.pixel(2, 1));
  EXPECT_EQ(0xF800, b.data[b.bytesPerRow + 4] | (b.data[b.bytesPerRow + 5] << 8));
  egr_Bitmap m;
  m.create(egr_BIT_MASK, 10, 1, 0);
  // create leaves the bytes unset, so they are cleared before whole bytes are compared.
  memset(m.data, 0, 2);
  m.setPixel(0, 0, 5);
  // Mask pixels run from the high bit down: x = 9 is byte 9 / 8 = 1, bit 0x80 >> 1 = 0x40.
  m.setPixel(9, 0, 1);
  EXPECT_EQ(0x80, m.data[0]);
  EXPECT_EQ(0x40, m.data[1]);
  EXPECT_EQ(1u, m.pixel(9, 0));
  m.setPixel(0, 0, 0);
  EXPECT_EQ(0, m.data[0]);
}

// A rectangle counts as transparent when at least one pixel in it is, with exclusive maxima, so
// (0, 0, 3, 3) misses the pixel at x = 3.
TEST_F(BitmapTest, TransparencyOfPixelsAndRectangles) {
  egr_Bitmap a = made(egr_LONG_ARGB, 4, 3, 2, [](int32 x, int32 y) { return x == 3 && y == 2 ? 0x00FFFFFFu : 0xFF000000u; });
  EXPECT_TRUE(a.isTransparent(3, 2));
  EXPECT_FALSE(a.isTransparent(0, 0));
  EXPECT_TRUE(a.isTransparent(-5, -5, 100, 100));  // clamped to the bitmap
  EXPECT_FALSE(a.isTransparent(0, 0, 3, 3));
  EXPECT_FALSE(a.isTransparent(3, 2, 3, 3));  // empty
  // A 0 bit is the transparent one. The single hole at x = 17 sits in the third byte, and the
  // rectangles start and end inside bytes, so bits outside the range must not count.
  egr_Bitmap m = made(egr_BIT_MASK, 19, 2, 2, [](int32 x, int32 y) { return x == 17 && y == 1 ? 0u : 1u; });
  EXPECT_TRUE(m.isTransparent(5, 0, 19, 2));
  EXPECT_FALSE(m.isTransparent(5, 0, 17, 2));
  EXPECT_FALSE(m.isTransparent(18, 0, 19, 2));
  // Gray has no transparency, so even all-zero pixels give false.
  egr_Bitmap g = made(egr_BYTE_GRAY, 2, 2, 2, [](int32, int32) { return 0u; });
  EXPECT_FALSE(g.isTransparent(0, 0, 2, 2));
}

TEST_F(BitmapTest, CopiesCarryPaddingAndCompareWholeBuffers) {
  egr_Bitmap a = made(egr_BYTE_GRAY, 5, 2, 2, [](int32 x, int32 y) { return static_cast<uint32>(x + 10 * y); });
  egr_Bitmap b(a);
  EXPECT_TRUE(a == b);
  // Five pixels in a stride of 8 leave bytes 5 to 7 as padding. Since equality covers them, two
  // bitmaps with the same pixels can differ.
  EXPECT_EQ(0xA5, b.data[6]);  // padding copied
  b.data[6] = 0;
  EXPECT_FALSE(a == b);  // and compared
  b = a;
  // Self-assignment must keep the pixels, which the next line checks.
  b = b;
  EXPECT_TRUE(a == b);
  egr_Bitmap c;
  c.create(egr_BYTE_GRAY, 5, 2, 0);
  EXPECT_FALSE(a == c);
}

// Pixels convert by raw rules that differ from egr_compose: gray 3 already sets a mask bit. With
// alpha true the alpha byte is used as a grey level: 0x80 gives 16, 32, 16 in 565, which is 0x8410
// and reads back as 0xFFFF8410.
TEST_F(BitmapTest, ImportConvertsTheSupportedPairs) {
  auto src = [](egr_PixelType typeA, uint32 pA) { return made(typeA, 3, 2, 2, [pA](int32, int32) { return pA; }); };
  struct Row {
    const char* name;
    egr_PixelType from;
    uint32 p;
    egr_PixelType to;
    bool alpha;
    uint32 expected;
  } rows[] = {
      {"grayToMask", egr_BYTE_GRAY, 3, egr_BIT_MASK, false, 1},
      {"blackToMask", egr_LONG_RGB, 0xFF000000, egr_BIT_MASK, false, 0},
      {"argbAlphaToMask", egr_LONG_ARGB, 0x01000000, egr_BIT_MASK, true, 1},
      {"maskTo565", egr_BIT_MASK, 1, egr_SHORT_565_RGB, false, 0xFFFFFFFF},
      {"grayTo565", egr_BYTE_GRAY, 0xFF, egr_SHORT_565_RGB, false, 0xFFFFFFFF},
      {"rgbTo565", egr_LONG_RGB, 0x00F8FCF8, egr_SHORT_565_RGB, false, 0xFFFFFFFF},
      {"argbAlphaTo565", egr_LONG_ARGB, 0x80000000, egr_SHORT_565_RGB, true, 0xFFFF8410},
      {"maskToRgb", egr_BIT_MASK, 1, egr_LONG_RGB, false, 0x00FFFFFF},
      {"grayToRgb", egr_BYTE_GRAY, 0x12, egr_LONG_RGB, false, 0x121212},
      {"555ToRgb", egr_SHORT_555_RGB, 0x7C1F, egr_LONG_RGB, false, 0xF800F8},
      {"565ToRgb", egr_SHORT_565_RGB, 0xF81F, egr_LONG_RGB, false, 0xF800F8},
      {"argbToRgbKeepsAlpha", egr_LONG_ARGB, 0x7F102030, egr_LONG_RGB, false, 0x7F102030},
      {"argbAlphaToRgb", egr_LONG_ARGB, 0x7F102030, egr_LONG_RGB, true, 0x7F7F7F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egr_Bitmap s = src(row.from, row.p);
    egr_Bitmap d;
    d.import(s, row.to, 2, row.alpha);
    EXPECT_EQ(row.to, d.pixelType);
    EXPECT_EQ(3, d.width);
    // Reads the last pixel of the last row, so a wrong stride or a loop that stops early shows up.
    EXPECT_EQ(row.expected, d.pixel(2, 1));
  }
}

TEST_F(BitmapTest, ImportRefusalsComeAfterTheDestinationIsRecreated) {
  egr_Bitmap argb = made(egr_LONG_ARGB, 2, 2, 2, [](int32, int32) { return 0u; });
  egr_Bitmap d = made(egr_BYTE_GRAY, 1, 1, 2, [](int32, int32) { return 42u; });
  EXPECT_EQ("ert_NotImplementedError import( const egr_Bitmap&, egr_PixelType, int32, bool ): conversion of bitmap "
            "from type 'egr_LONG_ARGB' to 'egr_BIT_MASK' not implemented",
            errorOf([&] { d.import(argb, egr_BIT_MASK, 3, false); }));
  // The refused conversion has already given the destination its new type
  // and geometry.
  EXPECT_EQ(egr_BIT_MASK, d.pixelType);
  EXPECT_EQ(2, d.width);
  EXPECT_EQ(2, d.height);
  EXPECT_EQ(3, d.alignmentExponent);
  // Two mask pixels need 1 byte, padded to 2^3 = 8.
  EXPECT_EQ(8, d.bytesPerRow);
  // Only the exponent changes: rows copied for 555, 565 and RGB, refused for
  // the rest.
  for (egr_PixelType type : {egr_SHORT_555_RGB, egr_SHORT_565_RGB, egr_LONG_RGB}) {
    egr_Bitmap s = made(type, 3, 2, 2, [](int32 x, int32 y) { return static_cast<uint32>(0x1234 + x + 7 * y); });
    d.import(s, type, 0, false);
    // Three 16-bit pixels shrink from a stride of 8 to 6, so rows have to be copied one by one.
    EXPECT_EQ(s.bitsPerPixel * 3 / 8, d.bytesPerRow);
    EXPECT_EQ(s.pixel(2, 1), d.pixel(2, 1));
  }
  for (egr_PixelType type : {egr_BIT_MASK, egr_BYTE_GRAY, egr_LONG_ARGB}) {
    egr_Bitmap s = made(type, 3, 2, 2, [](int32, int32) { return 1u; });
    EXPECT_NE("(no error)", errorOf([&] { d.import(s, type, 0, false); }));
  }
  // Same type and exponent is a copy, even from a type nothing converts into.
  d.import(argb, egr_LONG_ARGB, 2, false);
  EXPECT_TRUE(d == argb);
}

// Creating the destination first would overwrite the type and buffer still to be read. Pixel (4,
// 2) holds 4 * 40 + 2 = 162, or 0xA2, repeated in the three channels.
TEST_F(BitmapTest, ImportFromItselfConvertsFromACopy) {
  egr_Bitmap b = made(egr_BYTE_GRAY, 5, 3, 2, [](int32 x, int32 y) { return static_cast<uint32>(x * 40 + y); });
  b.import(b, egr_LONG_RGB, 2, false);
  EXPECT_EQ(egr_LONG_RGB, b.pixelType);
  EXPECT_EQ(0xA2A2A2u, b.pixel(4, 2));
}

// The alpha value replaces the colour's top byte 0xEE: row 1 holds 101, or 0x65. The sources have
// strides of 12 and 3, so each must be walked by its own.
TEST_F(BitmapTest, ImportJoinsColourAndAlpha) {
  egr_Bitmap color = made(egr_LONG_RGB, 3, 2, 2, [](int32 x, int32) { return 0xEE102030u + static_cast<uint32>(x); });
  egr_Bitmap alpha = made(egr_BYTE_GRAY, 3, 2, 0, [](int32, int32 y) { return 100u + static_cast<uint32>(y); });
  egr_Bitmap d;
  d.import(color, alpha, egr_LONG_ARGB, 2);
  EXPECT_EQ(0x65102032u, d.pixel(2, 1));
  egr_Bitmap small = made(egr_BYTE_GRAY, 2, 2, 0, [](int32, int32) { return 0u; });
  EXPECT_EQ("ert_RangeError import( const egr_Bitmap&, const egr_Bitmap&, egr_PixelType, int32 ): color and alpha "
            "bitmaps have different sizes: [ 3 x 2 ] != [ 2 x 2 ]",
            errorOf([&] { d.import(color, small, egr_LONG_ARGB, 2); }));
  // Sizes are refused before anything changes.
  EXPECT_EQ(egr_LONG_ARGB, d.pixelType);
  EXPECT_EQ(0x65102032u, d.pixel(2, 1));
  egr_Bitmap e;
  EXPECT_EQ("ert_NotImplementedError import( const egr_Bitmap&, const egr_Bitmap&, egr_PixelType, int32 ): import of "
            "color pixel type 'egr_LONG_RGB' and alpha pixel type 'egr_BYTE_GRAY' into destination pixel type "
            "'egr_LONG_RGB' not implemented",
            errorOf([&] { e.import(color, alpha, egr_LONG_RGB, 0); }));
  // An unsupported combination fails after the re-creation.
  EXPECT_EQ(egr_LONG_RGB, e.pixelType);
  EXPECT_EQ(3, e.width);
  EXPECT_EQ(2, e.height);
  EXPECT_EQ(0, e.alignmentExponent);
}

// Gray wraps at 256: 200 * 2 = 400 leaves 144, and -200 leaves 56. Colours use the factor cut to
// an integer, so 0.5 blackens and 1.9 changes nothing. Channels are not clamped: red 0xFF doubled
// is 0x1FE, whose carry lands in the top byte and turns ARGB's 0x80 into 0x81.
TEST_F(BitmapTest, ScalingWrapsGrayAndScalesColoursByTheWholeFactor) {
  struct Row {
    const char* name;
    egr_PixelType type;
    uint32 p;
    float factor;
    uint32 expected;
  } rows[] = {
      {"gray200x2", egr_BYTE_GRAY, 200, 2.0f, 144},
      {"gray200x1.5", egr_BYTE_GRAY, 200, 1.5f, 44},
      {"gray201xHalf", egr_BYTE_GRAY, 201, 0.5f, 100},
      {"grayNegative", egr_BYTE_GRAY, 200, -1.0f, 56},
      {"grayNaN", egr_BYTE_GRAY, 200, NAN, 0},
      {"rgbHalfBlackens", egr_LONG_RGB, 0x00FF8040, 0.5f, 0},
      {"rgbDoubleSpills", egr_LONG_RGB, 0x00FF8040, 2.5f, 0x01FF0080},
      {"rgbNegativeSignFills", egr_LONG_RGB, 0x00000001, -1.0f, 0xFFFFFFFF},
      {"argbKeepsAlpha", egr_LONG_ARGB, 0x80FF8040, 0.5f, 0x80000000},
      {"argbDouble", egr_LONG_ARGB, 0x80FF8040, 2.0f, 0x81FF0080},
      {"565BlueSpillsIntoGreen", egr_SHORT_565_RGB, 0x001F, 2.0f, 0x003E},
      {"555Half", egr_SHORT_555_RGB, 0x7FFF, 0.5f, 0},
      {"555Identity", egr_SHORT_555_RGB, 0x7FFF, 1.9f, 0x7FFF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egr_Bitmap b = made(row.type, 2, 1, 2, [&](int32, int32) { return row.p; });
    b *= row.factor;
    EXPECT_EQ(row.expected, b.pixel(1, 0));
  }
  egr_Bitmap m = made(egr_BIT_MASK, 3, 1, 2, [](int32 x, int32) { return x == 1 ? 1u : 0u; });
  m *= 0.4f;
  EXPECT_EQ(0xBA, m.data[0]);  // 0x45 (0xA5 with bits 0, 1, 0 in front) inverted
  EXPECT_EQ(1u, m.pixel(0, 0));
  EXPECT_EQ(0u, m.pixel(1, 0));
  EXPECT_EQ(0x5A, m.data[1]);  // padding inverted too
  // Exactly 0.5 is not below the limit, so the mask stays as the first scaling left it.
  m *= 0.5f;
  EXPECT_EQ(0u, m.pixel(1, 0));
  egr_Bitmap bad;
  // Set directly, because create would refuse the type. The bitmap has no pixels, so the type is
  // checked even when there is nothing to scale.
  bad.pixelType = static_cast<egr_PixelType>(7);
  EXPECT_EQ("ert_Error egr_Bitmap& egr_Bitmap::operator*=( float factorA ): unknown pixel type ",
            errorOf([&] { bad *= 2.0f; }));
}

}  // namespace
