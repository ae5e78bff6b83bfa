// The colour image: storage contract, saturating pixel operations, bitmap
// exchange in every pixel type, painting, stream forms byte for byte and
// hostile streams, the YUV rule and the conversions and imports, section
// copies and pastes, arithmetic, rescale, warps, the halving helpers and the
// gray and short images' colour joins.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/halving.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;
using fa_test::WarningLog;

// Checks the colour image against small hand-computed pixels, mostly as flat lists of channel
// values. Images are built from literals or from a numbered ramp, put through one operation and
// compared channel by channel; refusals are checked by the start or the full text of the caught
// error. Cases that lay a bitmap or plane over an image's own bytes compute the expected result
// first, from separate storage, because the tested call overwrites its own input. Cases that could
// end the process run in a child whose exit status carries the result. Fixtures share no image;
// every test builds its own.
class RGBByteImageTest : public eim_test::ImageTest {};

// Channels are widened to int so that expected values can be written as plain number lists and
// compared without narrowing.
typedef std::vector<int> Channels;

// Every channel byte in storage order.
Channels channelsOf(const eim_RGBByteImage& imageA) {
  // Walks size() pixels, not the allocated block, so bytes kept beyond a shrunk image never enter
  // a comparison. The width is lost too: a 2 x 3 and a 3 x 2 image with the same pixels give equal
  // lists, so tests that care about the shape check it separately.
  Channels out;
  for (int32 i = 0; i < imageA.size(); ++i) {
    out.push_back(imageA.data[i].r);
    out.push_back(imageA.data[i].g);
    out.push_back(imageA.data[i].b);
  }
  return out;
}

Channels channelsOf(const ebs_RGB& pA) { return Channels{pA.r, pA.g, pA.b}; }

eim_RGBByteImage rgbImage(int32 widthA, int32 heightA, std::initializer_list<ebs_RGB> valuesA) {
  return filled<eim_RGBByteImage>(widthA, heightA, valuesA);
}

// Pixel i = ( i, 2i + 1, 255 − i ): every pixel and channel distinct.
eim_RGBByteImage ramp(int32 widthA, int32 heightA) {
  // The casts keep the low byte, so larger ramps wrap: pixel 200 has green 401 − 256 = 145, and
  // pixel 256 equals pixel 0 again. Images of up to 256 pixels therefore have no two equal pixels,
  // which lets a misplaced pixel show.
  eim_RGBByteImage image(widthA, heightA);
  for (int32 i = 0; i < image.size(); ++i) {
    image.data[i] = ebs_RGB(static_cast<uint8>(i), static_cast<uint8>(2 * i + 1), static_cast<uint8>(255 - i));
  }
  return image;
}

// Reads one image from bytes held in memory. Errors raised by the reader pass through to the
// caller, so the refusal tests can wrap the whole call in errorOf; with esm_IO_DETECT the form is
// taken from the bytes themselves.
eim_RGBByteImage readRgbForm(const std::string& bytesA, esm_IOType typeA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  eim_RGBByteImage image;
  image.read(in);
  return image;
}

// ---- storage, pixel operations, comparison ----

TEST_F(RGBByteImageTest, StorageContractAndCreation) {
  eim_RGBByteImage empty;
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.allocatedSize(), 0);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_FALSE(empty.ownData());
  EXPECT_FALSE(empty.fitMemory());
  EXPECT_EQ(empty.imageType(), eim_RGB_BYTE_IMAGE);
  EXPECT_EQ(empty.refCount, 1);

  // With fitMemory off a smaller size keeps the block: 8 x 8 allocates 64 pixels and 4 x 4 then
  // uses 16 of them. Several later tests rely on this spare room behind the pixels.
  eim_RGBByteImage image(8, 8);
  image.size(4, 4);
  EXPECT_EQ(image.allocatedSize(), 64);
  EXPECT_EQ(image.size(), 16);
  // Once the flag is set, the next sizing allocates exactly what it needs: 4 x 3 leaves 12 pixels
  // allocated, not 64.
  image.fitMemory(true);
  image.size(4, 3);
  EXPECT_EQ(image.allocatedSize(), 12);
  EXPECT_EQ(eim_RGBByteImage(2, 2, true).fitMemory(), true);
  // A match at position 0 of rfind with start 0 means "begins with", so the rest of the message
  // may vary. The same idiom is used for the other prefix checks.
  EXPECT_EQ(errorOf([&] { image.size(-1, 2); }).rfind("ert_RangeError void eim_RGBByteImage::size(", 0), 0u);
  // Beyond the byte bound the sizing fails as its allocation would.
  EXPECT_EQ(errorOf([&] { image.size(30000, 30000); }).find("Failed to allocate 900000000 units of 3 bytes") !=
                std::string::npos,
            true);
  // The failed sizing leaves an empty image, not the former 4 x 3 one. The count 900,000,000 still
  // fits an int32, but at 3 bytes a pixel it makes 2,700,000,000 bytes, more than an int32 can
  // hold.
  EXPECT_EQ(image.width(), 0);
  image.free();
  EXPECT_EQ(image.size(), 0);
  // Freeing drops the pixels but not the memory policy, so a later sizing still fits exactly.
  EXPECT_TRUE(image.fitMemory());

  ebs_ObjectPtr object;
  object.adopt(eim_create(eim_CID_RGBByteImage));
  EXPECT_STREQ(object->classId().name, "eim_RGBByteImage");
  eim_ImagePtr pointer;
  pointer.create(eim_RGB_BYTE_IMAGE);
  EXPECT_EQ(pointer->classId().number, eim_CID_RGBByteImage);
  EXPECT_EQ(errorOf([&] { pointer->rotate(image, 1.0f, 0, 0); }),
            "ert_NotImplementedError rotate( const eim_Image&, float, int32, int32 ) not implemented for "
            "'eim_RGBByteImage'");
  EXPECT_EQ(errorOf([&] { *pointer *= image; }).rfind("ert_NotImplementedError operator*=", 0), 0u);
}

TEST_F(RGBByteImageTest, FillAddAndScaleSaturatePerChannel) {
  // Pixel 0 gives 100 + 200 = 300 and 200 + 100 = 300, both held at 255, while its blue gets + 0
  // and stays 255. Pixel 1 stays below the limit (200, 101, 2), which shows that the channels do
  // not influence each other.
  eim_RGBByteImage image = rgbImage(2, 1, {{100, 200, 255}, {0, 1, 2}});
  image += ebs_RGB(200, 100, 0);
  EXPECT_EQ(channelsOf(image), (Channels{255, 255, 255, 200, 101, 2}));
  EXPECT_EQ(channelsOf(image + ebs_RGB(0, 200, 255)), (Channels{255, 255, 255, 200, 255, 255}));

  struct Case {
    float factor;
    Channels expected;  // of the pixels (100, 200, 1) and (255, 3, 0)
  } cases[] = {
      {1.5f, {150, 255, 1, 255, 4, 0}},
      {0.5f, {50, 100, 0, 127, 1, 0}},
      {-1.0f, {0, 0, 0, 0, 0, 0}},
      {1e30f, {255, 255, 255, 255, 255, 0}},
      {std::nanf(""), {0, 0, 0, 0, 0, 0}},
      {INFINITY, {255, 255, 255, 255, 255, 0}},
  };
  // Products are truncated, not rounded: 255 × 0.5 = 127.5 gives 127 and 3 × 1.5 = 4.5 gives 4.
  // The last channel is 0 in the infinity row because infinity times 0 is NaN, which becomes 0,
  // while the non-zero channels clamp to 255.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    eim_RGBByteImage scaled = rgbImage(2, 1, {{100, 200, 1}, {255, 3, 0}});
    EXPECT_EQ(channelsOf(scaled * c.factor), c.expected);
    // Runs on the same image after operator*, so it also proves that operator* left its operand
    // alone; had it scaled in place, the factor 0.5 would show 25 here instead of 50.
    scaled *= c.factor;
    EXPECT_EQ(channelsOf(scaled), c.expected);
  }

  image.fill(ebs_RGB(1, 2, 3));
  EXPECT_EQ(channelsOf(image), (Channels{1, 2, 3, 1, 2, 3}));
  // An empty image has a null buffer, so fill, add and scale must all do nothing on it and leave
  // the size at 0.
  eim_RGBByteImage empty;
  empty.fill(ebs_RGB(1, 2, 3));
  empty += ebs_RGB(1, 1, 1);
  empty *= 2.0f;
  EXPECT_EQ(empty.size(), 0);
}

TEST_F(RGBByteImageTest, EqualityComparesPixels) {
  eim_RGBByteImage a = ramp(3, 2), b = ramp(3, 2);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a.isSameType(b));
  EXPECT_TRUE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(b));
  // Changes one bit in the last channel of the last pixel, so a comparison that stopped one pixel
  // or one byte early would still report equality.
  b.data[5].b ^= 1;
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a.isSameType(b));
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(b));
  // Both ramps hold the same six pixels in the same order; only the shape differs, so the
  // dimensions have to be compared as well as the data.
  EXPECT_FALSE(a.isSameType(ramp(2, 3)));
  eim_ByteImage gray(3, 2);
  EXPECT_FALSE(a.isSameType(gray));
  EXPECT_TRUE(eim_RGBByteImage() == eim_RGBByteImage());
}

// ---- bitmaps and painting ----

TEST_F(RGBByteImageTest, ConvertToEveryPixelType) {
  // The three channels differ widely so that swapped channels or wrong shifts show. In 565 form
  // 255 >> 3 = 31, 128 >> 2 = 32 and 1 >> 3 = 0 give 31 << 11 | 32 << 5 = 0xFC00, stored low byte
  // first. In 555 form green is 128 >> 3 = 16, giving 31 << 10 | 16 << 5 = 0x7E00. The long forms
  // store blue, green, red and then 0, also for ARGB.
  eim_RGBByteImage image = rgbImage(1, 1, {{255, 128, 1}});
  struct Case {
    egr_PixelType type;
    std::vector<uint8> bytes;
  } cases[] = {
      {egr_BYTE_GRAY, {151}},
      {egr_SHORT_565_RGB, {0x00, 0xFC}},
      {egr_SHORT_555_RGB, {0x00, 0x7E}},
      {egr_LONG_RGB, {0x01, 0x80, 0xFF, 0x00}},
      {egr_LONG_ARGB, {0x01, 0x80, 0xFF, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(egr_string(c.type).cStr());
    egr_Bitmap bitmap;
    // Starts at 3 x 3 so that the conversion has to re-create the bitmap at 1 x 1 while keeping
    // the requested pixel type.
    bitmap.create(c.type, 3, 3, 2);
    image.convertTo(bitmap);
    ASSERT_EQ(bitmap.width, 1);
    // Compares just the bytes of the one pixel; whatever follows it in the row is left out.
    EXPECT_EQ(std::vector<uint8>(bitmap.data, bitmap.data + c.bytes.size()), c.bytes);
  }

  // A bitmap of the image's size keeps its buffer and the bytes past its
  // pixels.
  egr_Bitmap bitmap;
  bitmap.create(egr_BYTE_GRAY, 1, 1, 2);
  uint8* buffer = bitmap.data;
  bitmap.data[1] = 77;
  image.convertTo(bitmap);
  EXPECT_EQ(bitmap.data, buffer);
  EXPECT_EQ(bitmap.data[1], 77);

  egr_Bitmap mask;
  mask.create(egr_BIT_MASK, 5, 5, 2);
  EXPECT_EQ(errorOf([&] { image.convertTo(mask); }),
            "ert_NotImplementedError egr_Bitmap& eim_RGBByteImage::convertTo( egr_Bitmap& bitmapA ) const: export of "
            "image to pixeltype 'egr_BIT_MASK' is not implemented");
  EXPECT_EQ(mask.width, 1);  // re-created before the refusal
  // An invalid type fails in the re-creation, which has taken the size.
  egr_Bitmap invalid;
  invalid.create(egr_BYTE_GRAY, 4, 3, 2);
  invalid.pixelType = static_cast<egr_PixelType>(9);
  EXPECT_EQ(errorOf([&] { image.convertTo(invalid); }),
            "ert_Error ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '9'");
  EXPECT_EQ(invalid.width, 1);
  EXPECT_EQ(invalid.height, 1);

  // Into a bitmap laid over the image's own block (larger than its
  // pixels): as into any bitmap. Unmended, the four bytes written a pixel
  // overtook the three of pixels still to be read.
  {
    eim_RGBByteImage wide = ramp(4, 2);
    // Shrinks to four pixels but keeps the eight-pixel block of 24 bytes. The pixels take 12 of
    // them, and the ARGB bitmap laid over the block needs 16, so it stays inside the allocation.
    wide.size(4, 1);
    egr_Bitmap expected, over;
    expected.create(egr_LONG_ARGB, 4, 1, 2);
    // The reference goes into separate storage first, because the conversion into the overlaid
    // bitmap destroys the image's own pixels.
    wide.convertTo(expected);
    over.create(wide.data, egr_LONG_ARGB, 4, 1, 2);
    wide.convertTo(over);
    EXPECT_EQ(std::vector<uint8>(over.data, over.data + 16), std::vector<uint8>(expected.data, expected.data + 16));
  }

  egr_Bitmap fromEmpty;
  eim_RGBByteImage().convertTo(fromEmpty);
  EXPECT_EQ(fromEmpty.width, 0);
  EXPECT_EQ(fromEmpty.height, 0);
}

TEST_F(RGBByteImageTest, AssignmentFromEveryPixelType) {
  struct Case {
    egr_PixelType type;
    int32 width;
    std::vector<uint8> row;
    Channels expected;
  } cases[] = {
      {egr_SHORT_565_RGB, 1, {0xFF, 0xFF}, {248, 252, 248}},
      {egr_SHORT_555_RGB, 1, {0xFF, 0x7F}, {248, 248, 248}},
      {egr_BYTE_GRAY, 2, {7, 200}, {7, 7, 7, 200, 200, 200}},
      {egr_LONG_RGB, 1, {0x30, 0x20, 0x10, 0x99}, {16, 32, 48}},
      {egr_LONG_ARGB, 1, {0x30, 0x20, 0x10, 0xFF}, {16, 32, 48}},
      {egr_BIT_MASK, 9, {0x80, 0x80},
       {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
  };
  // Short forms are widened by shifting alone: 31 << 3 = 248 and 63 << 2 = 252, so full white does
  // not come back as 255. The fourth byte of the long forms is ignored (0x99 in one row). Mask
  // bits run from the highest bit down, so 0x80, 0x80 sets pixels 0 and 8 of the nine.
  for (const Case& c : cases) {
    SCOPED_TRACE(egr_string(c.type).cStr());
    egr_Bitmap bitmap;
    bitmap.create(c.type, c.width, 2, 2);
    std::copy(c.row.begin(), c.row.end(), bitmap.data);
    std::copy(c.row.begin(), c.row.end(), bitmap.data + bitmap.bytesPerRow);  // the second row starts afresh
    eim_RGBByteImage image;
    image = bitmap;
    // Asserted, not expected, before the pixels are compared: two rows prove that the reader steps
    // by bytesPerRow and not by the packed width.
    ASSERT_EQ(image.height(), 2);
    Channels both = c.expected;
    both.insert(both.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(channelsOf(image), both);
  }
}

TEST_F(RGBByteImageTest, BitmapsWithoutColumnsCostNothing) {
  // A picture file may declare no columns and billions of rows: copying it
  // either way must not walk rows that hold no pixel.
  egr_Bitmap tall;
  // The product of the sides is 0, so no pixels exist, yet the height must survive both copies.
  // Work has to depend on the pixel count, not on the row count.
  tall.create(egr_LONG_RGB, 0, 2000000000, 2);
  eim_RGBByteImage image;
  image = tall;
  EXPECT_EQ(image.width(), 0);
  EXPECT_EQ(image.height(), 2000000000);
  egr_Bitmap back;
  // Begins at 1 x 1 so that the conversion must re-create the bitmap and take over the height of
  // two billion with no columns.
  back.create(egr_LONG_RGB, 1, 1, 2);
  image.convertTo(back);
  EXPECT_EQ(back.height, 2000000000);
  EXPECT_EQ(back.size(), 0);
}

// A freed bitmap kept its width and height without a buffer: an image of
// that size wrote into it, and an image taking it read, through a null
// pointer. In a child, as unmended it crashes.
TEST_F(RGBByteImageTest, FreedBitmapsAreRecreatedOrEmpty) {
  // The child exits with 0 only if both halves hold; ending on a signal fails the test as well.
  // Pixel (1, 1) of the 2 x 2 ramp is number 3, the colour (3, 7, 252), hence the packed value
  // compared. After the second free the bitmap has no buffer, and the image assigned from it must
  // end with size 0.
  EXPECT_EXIT(
      {
        egr_Bitmap freed;
        freed.create(egr_LONG_RGB, 2, 2, 2);
        freed.free();
        eim_RGBByteImage image = ramp(2, 2);
        image.convertTo(freed);
        bool written = freed.width == 2 && freed.pixel(1, 1) == ((3u << 16) | (7u << 8) | 252u);
        freed.free();
        image = freed;
        exit(written && image.size() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A gray bitmap laid over the colour image's own bytes: the assignment wrote
// three bytes a pixel over the one-byte pixels it had still to read, or
// freed the block (a larger image) before reading them. Each row runs in a
// child.
TEST_F(RGBByteImageTest, AssignedFromABitmapOverItsOwnBytes) {
  // The image's 12 bytes hold 10 to 21, and a one-row gray view starts at offsetA. Gray pixel x is
  // then 10 + offsetA + x, the value expected in all three channels afterwards.
  auto assignedFromItsBytes = [](int32 offsetA, int32 widthA) {
    eim_RGBByteImage image(2, 2);
    uint8* bytes = reinterpret_cast<uint8*>(image.data);
    for (int32 i = 0; i < 12; ++i) bytes[i] = static_cast<uint8>(10 + i);
    egr_Bitmap view;
    view.create(bytes + offsetA, egr_BYTE_GRAY, widthA, 1, 0);
    image = view;
    bool same = image.width() == widthA && image.height() == 1;
    for (int32 x = 0; x < widthA && same; ++x) {
      uint8 v = static_cast<uint8>(10 + offsetA + x);
      same = image.data[x].r == v && image.data[x].g == v && image.data[x].b == v;
    }
    return same;
  };
  // Offset 3 and width 4 need four colour pixels, exactly the present block, so reads and writes
  // share it. Width 6 needs 18 bytes against the 12 available, so the block must be replaced while
  // the view still points into the old one.
  fa_test::expectEachHoldsInChild({
      {"block kept", [&] { return assignedFromItsBytes(3, 4); }},
      {"block grown", [&] { return assignedFromItsBytes(0, 6); }},
  });
}

// A bitmap laid over the image's own pixels and assigned to it: a larger
// view freed the block it was read from, a kept block was written ahead of
// the reads. Each row's result is that of a copy of the view taken first;
// in a child, as unmended the first reads freed memory.
TEST_F(RGBByteImageTest, ABitmapOverItsOwnPixels) {
  const struct {
    const char* name;
    int32 width, height;
    egr_PixelType type;
    int32 viewWidth, viewHeight;
  } rows[] = {
      {"a larger gray view", 4, 4, egr_BYTE_GRAY, 8, 4},
      {"a gray view of its size", 4, 4, egr_BYTE_GRAY, 4, 4},
      {"a 565 view", 4, 2, egr_SHORT_565_RGB, 4, 2},
      {"a bit mask view", 9, 1, egr_BIT_MASK, 9, 1},
  };
  // The views fit inside the image's bytes: the 8 x 4 gray view takes 32 of 48 but asks for 32
  // colour pixels, or 96 bytes, which forces a new block. The other rows keep the pixel count and
  // so the block.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto same = [&]() {
      eim_RGBByteImage image(row.width, row.height);
      uint8* bytes = &image.data[0].r;
      // The factor 37 is odd, so the values do not repeat within 256 bytes; with 48 bytes at most,
      // every byte is distinct and reading from a wrong place changes the result.
      for (int32 i = 0; i < 3 * image.size(); ++i) bytes[i] = static_cast<uint8>(37 * i + 11);
      egr_Bitmap view;
      view.create(image.data, row.type, row.viewWidth, row.viewHeight, 2);
      eim_RGBByteImage expected;
      // Has to come before the assignment from the view itself: the temporary bitmap copy is taken
      // while the viewed bytes still hold their original values.
      expected = egr_Bitmap(view);
      image = view;
      return image == expected;
    };
    // The comparison is evaluated inside the child, so a failure there ends that child alone and
    // the remaining rows still run.
    EXPECT_EXIT(exit(same() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(RGBByteImageTest, PaintDrawsThroughAColourBitmap) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  eim_RGBByteImage image = ramp(4, 2);
  image.paint(graphics, 5, 6);
  image.paint(graphics);
  image.paint(graphics, ets_Int2DVec(1, 2));
  // The rectangle from (1, 1) to (3, 2) is 2 x 1, so the 4 x 2 image is rescaled first and the
  // drawn bitmap is itself 2 x 1.
  image.paint(graphics, ets_IntRect(1, 1, 3, 2));
  // The two empty images must add no call: six paints are made, but four are recorded.
  eim_RGBByteImage().paint(graphics, 0, 0);
  eim_RGBByteImage().paint(graphics, 0, 0, 8, 8);
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"drawBitmap 5 6 4 2 4x2 0 0 4 2", "drawBitmap 0 0 4 2 4x2 0 0 4 2",
                                                       "drawBitmap 1 2 4 2 4x2 0 0 4 2",
                                                       "drawBitmap 1 1 2 1 2x1 0 0 2 1"}));
}

TEST_F(RGBByteImageTest, PaintAtTheOriginIsOverridable) {
  // A colour image that paints itself at the origin its own way is reached
  // through a plain colour-image reference.
  struct Framed : eim_RGBByteImage {
    // Overriding this one overload hides the others in the derived class, so the base version with
    // a position is named in full.
    void paint(const egr_Graphics& graphicsA) override { eim_RGBByteImage::paint(graphicsA, 7, 7); }
  };
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  Framed framed;
  framed.size(1, 1);
  framed.fill(ebs_RGB(1, 2, 3));
  // The call goes through the base reference: a paint that was not virtual would record position 0
  // 0 instead of 7 7.
  eim_RGBByteImage& image = framed;
  image.paint(graphics);
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"drawBitmap 7 7 1 1 1x1 0 0 1 1"}));
}

// ---- stream forms ----

TEST_F(RGBByteImageTest, StreamFormsByteForByte) {
  // One wide and one tall image are written to separate the two delimiters: pixels within a row
  // are joined by a comma and a blank, and each row ends with a newline.
  eim_RGBByteImage image = rgbImage(2, 1, {{255, 0, 0}, {0, 0, 255}});
  EXPECT_EQ(fa_test::formOf(image),
            "eim_RGBByteImage 1.00 width = 2\nheight = 1\n[r = 255, g = 0, b = 0], [r = 0, g = 0, b = 255]\n");
  EXPECT_EQ(fa_test::formOf(rgbImage(1, 2, {{1, 2, 3}, {4, 5, 6}})),
            "eim_RGBByteImage 1.00 width = 1\nheight = 2\n[r = 1, g = 2, b = 3]\n[r = 4, g = 5, b = 6]\n");

  // The explicit length is needed because a string built from a bare literal would end at the zero
  // byte. The form is that zero, one type byte, the four-byte class number, three four-byte
  // integers and then three bytes a pixel in the order r, g, b.
  std::string expected("\0", 1);
  expected += static_cast<char>(esm_IO_BINARY);
  uint32 classNumber = 0x4013;
  int32 fields[3] = {100, 2, 1};
  expected.append(reinterpret_cast<const char*>(&classNumber), 4);
  expected.append(reinterpret_cast<const char*>(fields), sizeof(fields));
  expected += std::string("\xff\0\0\0\0\xff", 6);
  EXPECT_EQ(fa_test::formOf(image, esm_IO_BINARY), expected);

  eim_RGBByteImage big = ramp(5, 3);
  // The ramp goes through both forms and is read back with detection, so the leading bytes alone
  // must tell text from binary. An empty image must survive the same trip.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(readRgbForm(fa_test::formOf(big, type), esm_IO_DETECT) == big);
    EXPECT_EQ(readRgbForm(fa_test::formOf(eim_RGBByteImage(), type), esm_IO_DETECT).size(), 0);
  }
  // Values beyond a byte keep their low byte; any layout of blanks and
  // comments reads.
  eim_RGBByteImage loose = readRgbForm(
      "eim_RGBByteImage 1.00 width = 1 # one\n height = 1 [r = 257, g = -1, b = 3]", esm_IO_ASCII);
  EXPECT_EQ(channelsOf(loose), (Channels{1, 255, 3}));
}

TEST_F(RGBByteImageTest, PictureFormsGoThroughAColourBitmap) {
  // Three columns make 9 bytes a row, which is not a multiple of four; BMP pads its rows to such a
  // multiple, so the padding must be written and skipped for the pixels to come back equal.
  eim_RGBByteImage image = ramp(3, 2);
  for (esm_IOType type : {esm_IO_PPM, esm_IO_BMP, esm_IO_TIFF}) {
    SCOPED_TRACE(type);
    std::string bytes = fa_test::formOf(image, type);
    EXPECT_TRUE(readRgbForm(bytes, type) == image);
  }
  EXPECT_EQ(fa_test::formOf(rgbImage(1, 1, {{1, 2, 3}}), esm_IO_PPM), std::string("P6\n#\n1 1\n255\n\1\2\3"));
  // A gray picture file reads as gray colours.
  std::string pgm("P5\n2 1\n255\n\x10\x20", 13);
  EXPECT_EQ(channelsOf(readRgbForm(pgm, esm_IO_PGM)), (Channels{16, 16, 16, 32, 32, 32}));

  eim_RGBByteImagePtr pointer;
  std::string text = fa_test::formOf(image);
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_DETECT);
  pointer.load(in);
  ASSERT_FALSE(pointer.isNull());
  // A count of 1 means that the pointer is the sole holder of the image the load made.
  EXPECT_EQ(pointer->refCount, 1);
  EXPECT_TRUE(*pointer == image);
}

TEST_F(RGBByteImageTest, HostileStreamsAreRefused) {
  std::string header = "eim_RGBByteImage 1.00 width = ";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"newer version", "eim_RGBByteImage 1.01 width = 1\nheight = 1\n[r = 1, g = 1, b = 1]\n"},
      {"missing separator", header + "2\nheight = 1\n[r = 1, g = 1, b = 1] [r = 1, g = 1, b = 1]\n"},
      {"short data", header + "2\nheight = 1\n[r = 1, g = 1, b = 1]\n"},
      {"negative size", header + "-2\nheight = 1\n"},
      {"size beyond the data", header + "60000\nheight = 60000\n"},
      {"malformed pixel", header + "1\nheight = 1\n[r = 1, b = 1, g = 1]\n"},
  };
  // Each text breaks one rule: the comma between pixels, the number of pixels, the sign of a size,
  // the amount of data behind a size, or the order of the channel names. Just the common error
  // prefix is compared, as the failures come from different checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eim_RGBByteImage image;
    EXPECT_EQ(errorOf([&] { image = readRgbForm(c.text, esm_IO_ASCII); }).rfind("ert_", 0), 0u);
  }
  // Binary: a size its bytes cannot hold is refused before allocating.
  std::string binary = fa_test::formOf(ramp(2, 2), esm_IO_BINARY);
  int32 huge = 40000;
  // Offset 10 is the width and 14 the height: one zero byte, one type byte, four of class number
  // and four of the first integer come before them. 40000 x 40000 pixels would need 4,800,000,000
  // bytes, while the data still holds four pixels.
  binary.replace(10, 4, reinterpret_cast<const char*>(&huge), 4);
  binary.replace(14, 4, reinterpret_cast<const char*>(&huge), 4);
  EXPECT_NE(errorOf([&] { readRgbForm(binary, esm_IO_BINARY); }).find("eim_RGBByteImage::read"), std::string::npos);
  std::string truncated = fa_test::formOf(ramp(2, 2), esm_IO_BINARY);
  // Drops the last blue byte, so 11 of the 12 pixel bytes remain although the header is intact.
  truncated.resize(truncated.size() - 1);
  EXPECT_EQ(errorOf([&] { readRgbForm(truncated, esm_IO_BINARY); }).rfind("ert_", 0), 0u);
}

// ---- colour conversions ----

TEST_F(RGBByteImageTest, YuvRule) {
  struct Case {
    uint8 y, u, v;
    Channels rgb;
  } cases[] = {
      {0, 128, 128, {0, 0, 0}},        {255, 128, 128, {255, 255, 255}}, {128, 128, 128, {128, 128, 128}},
      {100, 0, 255, {244, 77, 0}},     {100, 255, 0, {0, 124, 255}},     {76, 84, 255, {220, 20, 0}},
      {255, 255, 255, {255, 131, 255}}, {0, 0, 0, {0, 125, 0}},
  };
  // For (100, 0, 255), u = −128 and v = 127, and the base is 100 × 65536 + 32768 = 6586368. Red
  // adds 74442 × 127 and gives 244 after the shift, green adds 3321216 − 4813173 and gives 77, and
  // blue goes negative and clamps to 0. With both chrominance bytes at 128 the extra terms vanish
  // and the luminance returns unchanged.
  for (const Case& c : cases) {
    // The casts to int matter because a uint8 streamed into a message prints as a character.
    SCOPED_TRACE(testing::Message() << int(c.y) << " " << int(c.u) << " " << int(c.v));
    EXPECT_EQ(channelsOf(eim_yuvToRgb(c.y, c.u, c.v)), c.rgb);
  }
}

TEST_F(RGBByteImageTest, AssignmentConvertsGrayAndColourAndRefusesOthers) {
  eim_ByteImage gray = filled<eim_ByteImage>(2, 1, {9, 250});
  eim_RGBByteImage image(gray);
  EXPECT_EQ(channelsOf(image), (Channels{9, 9, 9, 250, 250, 250}));
  eim_RGBByteImage copy(image);
  EXPECT_TRUE(copy == image);
  // Assigning an image to itself must leave its pixels as they were.
  copy = copy;
  EXPECT_EQ(channelsOf(copy), (Channels{9, 9, 9, 250, 250, 250}));
  eim_test::RgbImage standIn(1, 1, {{1, 2, 3}});
  // The cast picks the assignment from a general image, where the source type is examined at run
  // time.
  copy = static_cast<const eim_Image&>(standIn);
  EXPECT_EQ(channelsOf(copy), (Channels{1, 2, 3}));

  eim_FloatImage floats(2, 2);
  eim_UVByteImage uv = filled<eim_UVByteImage>(1, 1, {{1, 2}});
  for (const eim_Image* other : {static_cast<const eim_Image*>(&floats), static_cast<const eim_Image*>(&uv)}) {
    EXPECT_EQ(errorOf([&] { image = *other; }),
              "ert_Error eim_Image& eim_RGBByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
              "unhandled type");
    // The refusal has to come before any resizing: the image still holds the two gray pixels it
    // had before the loop.
    EXPECT_EQ(channelsOf(image), (Channels{9, 9, 9, 250, 250, 250}));
  }

  // General objects: images, bitmap objects; anything else is refused.
  egr_BitmapObj bitmap;
  bitmap.create(egr_LONG_RGB, 1, 1, 2);
  bitmap.data[0] = 0x30, bitmap.data[1] = 0x20, bitmap.data[2] = 0x10;
  // Bytes 0x30, 0x20, 0x10 are blue, green and red in the long form, so the colour is (16, 32,
  // 48). The cast forces the route through the general object assignment, which must recognise a
  // bitmap object.
  eim_RGBByteImage fromBitmap(static_cast<const ebs_Object&>(bitmap));
  EXPECT_EQ(channelsOf(fromBitmap), (Channels{16, 32, 48}));
  // Both sides are cast so that the virtual object assignment is used; the width changes from 1 to
  // 2, which proves that the gray image replaced the old content.
  static_cast<ebs_Object&>(fromBitmap) = static_cast<const ebs_Object&>(gray);
  EXPECT_EQ(fromBitmap.width(), 2);
  eim_Camera camera;
  EXPECT_EQ(errorOf([&] { static_cast<ebs_Object&>(fromBitmap) = camera; }),
            "ert_Error ebs_Object& eim_RGBByteImage::operator=( const ebs_Object& objectA ):\ncannot convert "
            "eim_Camera into eim_RGBByteImage");
}

// A luminance-chrominance image with a w x h luminance plane of lumA and
// a chrominance plane of uvW x uvH pairs.
void makeLC(eim_SegmLCByteImage& imageA, int32 wA, int32 hA, std::vector<uint8> lumA, int32 uvWA, int32 uvHA,
            std::vector<ebs_UV> uvA, int32 ratioA) {
  // The luminance size and the ratio are set first and the chrominance plane is then sized on its
  // own, so a caller can give it one more column than the ratio alone would ask for, as a chroma
  // phase needs. The lists must hold exactly as many values as the planes.
  imageA.size(wA, hA, ratioA);
  std::copy(lumA.begin(), lumA.end(), imageA.yImage().data);
  imageA.uvImage().size(uvWA, uvHA);
  std::copy(uvA.begin(), uvA.end(), imageA.uvImage().data);
}

TEST_F(RGBByteImageTest, LuminanceChrominanceSourcesShareEachPairByBlock) {
  // 4 x 4 luminance, 2 x 2 pairs, ratio 1: pair (1, 0) colours pixels
  // (2, 0), (3, 0), (2, 1) and (3, 1).
  std::vector<uint8> lum(16);
  for (int32 i = 0; i < 16; ++i) lum[static_cast<size_t>(i)] = static_cast<uint8>(60 + 10 * i);
  std::vector<ebs_UV> pairs = {{128, 128}, {0, 255}, {255, 0}, {84, 255}};
  eim_SegmLCByteImage lc;
  makeLC(lc, 4, 4, lum, 2, 2, pairs, 1);
  eim_RGBByteImage image(lc);
  ASSERT_EQ(image.width(), 4);
  for (int32 y = 0; y < 4; ++y) {
    for (int32 x = 0; x < 4; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      // With ratio 1 a pair covers a 2 x 2 block, so both coordinates are halved: pixel (3, 2)
      // takes pair 1 × 2 + 1 = 3, which is (84, 255). Going through eim_yuvToRgb ties the
      // whole-image path to the single-pixel rule.
      const ebs_UV& p = pairs[static_cast<size_t>((y >> 1) * 2 + (x >> 1))];
      EXPECT_EQ(channelsOf(image.row(y)[x]), channelsOf(eim_yuvToRgb(lum[static_cast<size_t>(4 * y + x)], p.u, p.v)));
    }
  }
  // Ratio 3: one pair colours all 64 pixels; ratio 0: one pair a pixel.
  eim_SegmLCByteImage eight;
  // A ratio of 3 means blocks of 1 << 3 = 8 pixels a side, so the single pair (0, 255) with
  // luminance 100 gives (244, 77, 0) everywhere.
  makeLC(eight, 8, 8, std::vector<uint8>(64, 100), 1, 1, {{0, 255}}, 3);
  image = eight;
  EXPECT_EQ(channelsOf(image), [] {
    Channels all;
    for (int i = 0; i < 64; ++i) all.insert(all.end(), {244, 77, 0});
    return all;
  }());
  eim_SegmLCByteImage full;
  makeLC(full, 2, 1, {100, 76}, 2, 1, {{0, 255}, {84, 255}}, 0);
  image = full;
  EXPECT_EQ(channelsOf(image), (Channels{244, 77, 0, 220, 20, 0}));

  // Planes with a chroma phase go through the luminance-chrominance
  // image's own resampling: pixel x keeps pair ( x + 1 ) >> 1.
  eim_SegmLCByteImage offset;
  std::vector<ebs_UV> six = {{1, 250}, {60, 2}, {130, 130}, {200, 40}, {5, 5}, {255, 0}};
  makeLC(offset, 4, 4, lum, 3, 2, six, 1);
  // The phase shifts the blocks by one pixel: column 0 uses pair 0, columns 1 and 2 share pair 1,
  // and column 3 uses pair 2. That is why four columns need (4 + 1 + 1) >> 1 = 3 pairs instead of
  // 2.
  offset.uvOffsetXE = 1;
  EXPECT_EQ(offset.uvWidth(), 3);
  image = offset;
  for (int32 y = 0; y < 4; ++y) {
    for (int32 x = 0; x < 4; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const ebs_UV& p = six[static_cast<size_t>((y >> 1) * 3 + ((x + 1) >> 1))];
      EXPECT_EQ(channelsOf(image.row(y)[x]), channelsOf(eim_yuvToRgb(lum[static_cast<size_t>(4 * y + x)], p.u, p.v)));
    }
  }
}

TEST_F(RGBByteImageTest, LuminanceChrominanceLayoutHelpers) {
  eim_SegmLCByteImage lc;
  struct Case {
    int32 width, offset, ratio, uvWidth;
  } cases[] = {{5, 0, 1, 3}, {4, 0, 1, 2}, {4, 1, 1, 3}, {8, 0, 3, 1}, {9, 0, 3, 2}, {7, 0, 0, 7}, {0, 0, 2, 0}};
  // The pair count rounds up, so a partly covered block still has a pair: width 9 at ratio 3 gives
  // (9 + 0 + 7) >> 3 = 2, and width 0 at ratio 2 gives 3 >> 2 = 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.offset << " " << c.ratio);
    lc.size(c.width, 2, c.ratio);
    lc.uvOffsetXE = c.offset;
    lc.uvOffsetYE = c.offset;
    EXPECT_EQ(lc.uvWidth(), c.uvWidth);
    EXPECT_EQ(lc.uvHeight(), c.ratio == 0 ? 2 + c.offset : (2 + c.offset + (1 << c.ratio) - 1) >> c.ratio);
  }
  lc.resetLayout();
  EXPECT_EQ(lc.log2SizeRatio() + lc.uvOffsetX() + lc.uvOffsetY(), 0);
  EXPECT_EQ(lc.width(), 0);

  eim_SegmLCByteImage a, b;
  makeLC(a, 2, 1, {1, 2}, 1, 1, {{3, 4}}, 1);
  makeLC(b, 2, 1, {1, 2}, 1, 1, {{3, 4}}, 1);
  EXPECT_TRUE(a == b);
  eim_SegmLCByteImage copied(a);
  EXPECT_TRUE(copied == a);
  EXPECT_NE(&copied.yImage(), &a.yImage());  // its own planes
  EXPECT_NE(&copied.uvImage(), &a.uvImage());
  // Changes just the layout while both planes stay equal, so the ratio must take part in the
  // comparison. It is put back before the next change, so that each inequality has a single cause.
  b.log2SizeRatioE = 0;
  EXPECT_FALSE(a == b);
  b.log2SizeRatioE = 1;
  b.yImage().data[1] = 5;
  EXPECT_FALSE(a == b);
  copied.uvImage().data[0].v = 5;
  EXPECT_FALSE(a == copied);
}

TEST_F(RGBByteImageTest, ImportsCombinePlanes) {
  eim_ByteImage r = filled<eim_ByteImage>(2, 1, {1, 2}), g = filled<eim_ByteImage>(2, 1, {3, 4}),
                b = filled<eim_ByteImage>(2, 1, {5, 6});
  eim_RGBByteImage image;
  image.import(r, g, b);
  EXPECT_EQ(channelsOf(image), (Channels{1, 3, 5, 2, 4, 6}));
  eim_ByteImage p22(2, 2), q22(2, 2), p23(2, 3);
  EXPECT_EQ(errorOf([&] { image.import(p22, q22, p23); }),
            "ert_RangeError import( const eim_ByteImage&, const eim_ByteImage&, const eim_ByteImage& ): ByteImages "
            "have different sizes ( 2 x 2, 2 x 2, 2 x 3 )");
  // The size check precedes all writing, so the earlier import is still intact. Here just the
  // third plane differs, so all three sizes have to be compared.
  EXPECT_EQ(channelsOf(image), (Channels{1, 3, 5, 2, 4, 6}));

  struct Step {
    int32 colour;
    const eim_ByteImage* plane;
  };
  struct Case {
    std::vector<Step> steps;
    Channels expected;
  } cases[] = {
      {{{4, &g}}, {3, 3, 3, 4, 4, 4}},
      {{{3, &r}, {1, &b}}, {1, 0, 5, 2, 0, 6}},
      {{{3, &r}, {2, &g}, {1, &b}}, {1, 3, 5, 2, 4, 6}},
      {{{5, &r}}, {0, 0, 0, 0, 0, 0}},
  };
  // A fresh target makes the first import size it and clear it to black, and later steps then fill
  // single channels. Red followed by blue leaves green at 0, and selector 5 still sizes the image
  // but writes no channel.
  for (const Case& c : cases) {
    eim_RGBByteImage target;
    for (const Step& s : c.steps) target.import(static_cast<ebs_ColorType>(s.colour), *s.plane);
    EXPECT_EQ(channelsOf(target), c.expected);
  }
  eim_UVByteImage uv = filled<eim_UVByteImage>(2, 1, {{0, 255}, {84, 255}});
  eim_ByteImage y = filled<eim_ByteImage>(2, 1, {100, 76});
  image.import(y, uv);
  EXPECT_EQ(channelsOf(image), (Channels{244, 77, 0, 220, 20, 0}));
  EXPECT_EQ(errorOf([&] { image.import(p22, uv); }),
            "ert_RangeError eim_RGBByteImage::import( const eim_ByteImage&, const eim_UVByteImage& ): images have "
            "different sizes: ( 2, 2 ) != ( 2, 1 )");
  // This image is 2 x 1 and no longer empty, so a 2 x 2 plane is refused instead of resizing it
  // and losing the other channels.
  EXPECT_EQ(errorOf([&] { image.import(ebs_COLOR_RED, p22); }),
            "ert_RangeError eim_RGBByteImage::import( ebs_ColorType, const eim_ByteImage& ): size of this image (2 "
            "x 1) is not the same as size of color image (2 x 2)");

  // A plane viewing the image's own first bytes (its block kept) is
  // imported as its pixels were. Unmended, the pixels written overtook
  // bytes of the plane still to be read.
  const eim_ByteImage other = filled<eim_ByteImage>(4, 1, {9, 8, 7, 6});
  const eim_UVByteImage chroma = filled<eim_UVByteImage>(4, 1, {{0, 255}, {84, 255}, {30, 60}, {200, 10}});
  const struct {
    const char* name;
    std::function<void(eim_RGBByteImage&, const eim_ByteImage&)> import;
  } rows[] = {
      {"red, green and blue", [&](eim_RGBByteImage& tA, const eim_ByteImage& pA) { tA.import(pA, other, other); }},
      {"luminance and chrominance", [&](eim_RGBByteImage& tA, const eim_ByteImage& pA) { tA.import(pA, chroma); }},
      {"blue", [&](eim_RGBByteImage& tA, const eim_ByteImage& pA) { tA.import(ebs_COLOR_BLUE, pA); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    eim_RGBByteImage target = ramp(4, 1), expected = target;
    eim_ByteImage view;
    // The view borrows the first four bytes of the target, which are 0, 1, 255, 1. Importing it as
    // blue puts the first value into byte 2, the place where the plane's third value 255 is
    // stored, so the plane must be read before the pixels are written.
    view.data = &target.data[0].r;
    view.widthE = 4;
    view.heightE = 1;
    view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 4;
    // This copy has its own bytes, taken while the target is untouched; the expected image is
    // computed from it.
    const eim_ByteImage own(view);
    row.import(expected, own);
    row.import(target, view);
    // The view does not own the bytes. Its pointer is cleared before it is destroyed, so that the
    // block keeps the target as its single owner.
    view.data = nullptr;
    EXPECT_EQ(channelsOf(target), channelsOf(expected));
  }
}

// ---- the colour joins of the gray and short images ----

TEST_F(RGBByteImageTest, GrayAndShortImagesTakeOneChannel) {
  eim_RGBByteImage image = rgbImage(2, 1, {{255, 128, 1}, {0, 10, 20}});
  struct Case {
    int32 channel;
    std::vector<uint8> bytes;
    std::vector<int16> shorts;  // [0, 255] onto [−32767, 32767], rounded
  } cases[] = {
      {1, {1, 20}, {-32510, -27627}},
      {2, {128, 10}, {128, -30197}},
      {3, {255, 0}, {32767, -32767}},
      {4, {151, 8}, {6039, -30711}},
      {7, {98, 99}, {98, 99}},  // sized, nothing written: the kept buffer's pixels
  };
  // The short values follow v × 65534 / 255 − 32767: 128 gives 128.5 just below the half, hence
  // 128, and 20 gives −27627. The targets start at 98 and 99 so that a selector that writes
  // nothing is visible.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    eim_ByteImage gray = filled<eim_ByteImage>(2, 1, {98, 99});
    gray.copy(image, c.channel);
    EXPECT_EQ(pixelsOf(gray), c.bytes);
    eim_ShortImage shorts = filled<eim_ShortImage>(2, 1, {98, 99});
    shorts.import(image, static_cast<ebs_ColorType>(c.channel), 0.0f, 255.0f);
    EXPECT_EQ(pixelsOf(shorts), c.shorts);
  }
  // Plain assignment takes the luminance without stretching it to the 16-bit range: 151 and 8, not
  // 6039 and −30711.
  eim_ShortImage assigned(image);
  EXPECT_EQ(pixelsOf(assigned), (std::vector<int16>{151, 8}));
}

// ---- copies, mirroring, arithmetic ----

TEST_F(RGBByteImageTest, MirrorsReverseColumnsAndRows) {
  eim_RGBByteImage image = ramp(3, 2);
  image.mirrorX();
  EXPECT_EQ(channelsOf(image), channelsOf(rgbImage(3, 2, {ramp(3, 2).data[2], ramp(3, 2).data[1], ramp(3, 2).data[0],
                                                  ramp(3, 2).data[5], ramp(3, 2).data[4], ramp(3, 2).data[3]})));
  // A second mirroring restores the ramp, so the rows are flipped from the original order and the
  // expected pixels are 3, 4, 5, 0, 1, 2.
  image.mirrorX();
  image.mirrorY();
  EXPECT_EQ(channelsOf(image), channelsOf(rgbImage(3, 2, {ramp(3, 2).data[3], ramp(3, 2).data[4], ramp(3, 2).data[5],
                                                  ramp(3, 2).data[0], ramp(3, 2).data[1], ramp(3, 2).data[2]})));
  eim_RGBByteImage column = ramp(1, 3);
  column.mirrorX();
  EXPECT_TRUE(column == ramp(1, 3));
  // Rows without columns are not walked (two billion of them took a minute).
  eim_RGBByteImage rows(0, 2000000000);
  rows.mirrorX();
  rows.mirrorY();
  EXPECT_EQ(2000000000, rows.height());
}

TEST_F(RGBByteImageTest, PasteClipsAndRepeatsEdges) {
  eim_RGBByteImage source = ramp(3, 3);
  eim_RGBByteImage target(3, 3);
  target.fill(ebs_RGB(9, 9, 9));
  // Source pixel (1, 1), number 4, lands at the origin, so pixels 4, 5, 7 and 8 fill the upper
  // left 2 x 2 block. The edge repetition does not extend the pasted section, so the other five
  // pixels keep the colour 9.
  target.copy(-1, -1, source, ets_IntRect(0, 0, 3, 3));
  const ebs_RGB nine(9, 9, 9);
  EXPECT_EQ(channelsOf(target), channelsOf(rgbImage(3, 3, {source.data[4], source.data[5], nine, source.data[7],
                                                   source.data[8], nine, nine, nine, nine})));

  // Section copies: wholly outside the source repeats its corner; beyond the
  // right edge repeats the last column.
  eim_RGBByteImage section;
  section.copy(source, ets_IntRect(-5, -5, -1, -1));
  ASSERT_EQ(section.width(), 4);
  ASSERT_EQ(section.height(), 4);
  for (int32 i = 0; i < 16; ++i) EXPECT_EQ(channelsOf(section.data[i]), channelsOf(source.data[0]));
  // Columns 3 and 4 lie past the last source column 2, so both take pixel 2.
  section.copy(source, ets_IntRect(0, 0, 5, 1));
  EXPECT_EQ(channelsOf(section), channelsOf(rgbImage(5, 1, {source.data[0], source.data[1], source.data[2], source.data[2],
                                                    source.data[2]})));

  // Placements that miss the image warn and change nothing.
  for (ets_Int2DVec at : {ets_Int2DVec(3, 0), ets_Int2DVec(0, 3), ets_Int2DVec(-3, 0), ets_Int2DVec(0, -3)}) {
    WarningLog log;
    eim_RGBByteImage before(target);
    target.copy(at, source);
    EXPECT_TRUE(target == before);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_NE(log.texts[0].find("eim_RGBByteImage::copy( int32, int32, const eim_Image& ): no section shared by "
                                "destination and source rectangle"),
              std::string::npos);
  }
  // An empty source: a paste does nothing, a section copy sizes and writes
  // nothing (the kept block keeps its first pixels).
  {
    WarningLog log;
    eim_RGBByteImage before(target);
    target.copy(0, 0, eim_RGBByteImage());
    EXPECT_TRUE(target == before);
    section.copy(eim_RGBByteImage(), ets_IntRect(0, 0, 2, 1));
    EXPECT_EQ(channelsOf(section), (Channels{0, 1, 255, 1, 3, 254}));
    EXPECT_TRUE(log.texts.empty());
  }
}

TEST_F(RGBByteImageTest, CopyRefusals) {
  eim_RGBByteImage image = ramp(2, 2);
  EXPECT_EQ(errorOf([&] { image.copy(image, ets_IntRect(0, 0, 1, 1)); }),
            "ert_Error eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the "
            "same image");
  EXPECT_EQ(errorOf([&] { image.copy(0, 0, image); }),
            "ert_Error eim_RGBByteImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination "
            "and source is the same image");
  eim_RGBByteImage empty;
  empty.copy(0, 0, empty);  // an image without pixels returns first
  eim_ByteImage gray(2, 2);
  EXPECT_EQ(errorOf([&] { image.copy(0, 0, gray); }),
            "ert_Error eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
  // Sized to the section before the refusal: the kept block keeps its first
  // pixels.
  EXPECT_EQ(errorOf([&] { image.copy(gray, ets_IntRect(0, 0, 1, 2)); }),
            "ert_Error eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
  EXPECT_EQ(channelsOf(image), (Channels{0, 1, 255, 1, 3, 254}));
  // The right edge 1 lies left of the left edge 2, giving a width of −1. The sizing fails with a
  // range error before the source type is looked at.
  EXPECT_EQ(errorOf([&] { image.copy(gray, ets_IntRect(2, 0, 1, 2)); }).rfind("ert_RangeError", 0), 0u);
}

TEST_F(RGBByteImageTest, ArithmeticSaturatesAndChecksSizeBeforeType) {
  eim_RGBByteImage a = rgbImage(2, 1, {{200, 100, 0}, {255, 1, 50}});
  eim_RGBByteImage b = rgbImage(2, 1, {{100, 200, 0}, {1, 255, 49}});
  // Sums such as 200 + 100 stop at 255, while 50 + 49 = 99 passes through; in the difference
  // below, 100 − 200 and 1 − 255 stop at 0.
  EXPECT_EQ(channelsOf(a + b), (Channels{255, 255, 0, 255, 255, 99}));
  EXPECT_EQ(channelsOf(a - b), (Channels{100, 0, 0, 254, 0, 1}));
  eim_RGBByteImage c(a);
  c += b;
  EXPECT_EQ(channelsOf(c), (Channels{255, 255, 0, 255, 255, 99}));
  c = a;
  c -= b;
  EXPECT_EQ(channelsOf(c), (Channels{100, 0, 0, 254, 0, 1}));
  c = a;
  // The operand is the destination itself, so each byte must be read from both sides before it is
  // written: 100 becomes 200 and 200 becomes 255.
  c += c;
  EXPECT_EQ(channelsOf(c), (Channels{255, 200, 0, 255, 2, 100}));
  c -= c;
  EXPECT_EQ(channelsOf(c), (Channels{0, 0, 0, 0, 0, 0}));

  // The first gray image has the right size, so it can fail for its type alone. The second is
  // wrong in both respects, and its errors name the size, which shows the order of the checks.
  eim_ByteImage gray(2, 1), wrongSize(3, 1);
  struct Case {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { a += gray; },
       "ert_Error eim_Image& eim_RGBByteImage::operator+=( const eim_Image& imageA ): attempt to add an unhandled "
       "type"},
      {[&] { a -= wrongSize; },
       "ert_RangeError eim_Image& eim_RGBByteImage::operator-=( const eim_Image& imageA ): sizes do not fit"},
      {[&] { a + wrongSize; },
       "ert_RangeError eim_RGBByteImage eim_RGBByteImage::operator+( const eim_Image& imageA ) const: sizes do not "
       "fit"},
      {[&] { a - gray; },
       "ert_Error eim_RGBByteImage eim_RGBByteImage::operator-( const eim_Image& imageA ) const: attempt to "
       "subtract an unhandled type"},
      {[&] { a -= gray; },
       "ert_Error eim_Image& eim_RGBByteImage::operator-=( const eim_Image& imageA ): attempt to subtract an "
       "unhandled type"},
  };
  for (const Case& k : cases) EXPECT_EQ(errorOf(k.call), k.error);
  // None of the five refusals may have changed the left operand, whether by a compound operator or
  // by one that returns a new image.
  EXPECT_EQ(channelsOf(a), (Channels{200, 100, 0, 255, 1, 50}));
}

// ---- rescale ----

TEST_F(RGBByteImageTest, RescaleHalvesThenInterpolatesWithIntegerRows) {
  // Exact halving in both directions: no bilinear pass.
  eim_RGBByteImage source = ramp(8, 6);
  eim_RGBByteImage half;
  ets_IntRect sampled = half.rescale(source, 4, 3);
  EXPECT_EQ(sampled.vecMax.x, 8);
  EXPECT_EQ(sampled.vecMax.y, 6);
  ASSERT_EQ(half.width(), 4);
  // Pixel (0, 0) is the mean of the means of rows 0 and 1.
  auto mean = [](int aA, int bA) { return (aA + bA + 1) >> 1; };
  // Each halving rounds up, so the order shows: mean(0, 1) = 1 and mean(8, 9) = 9 give 5, although
  // the true average of the four is 4.5. Row 1 starts at pixel 8 of the ramp.
  EXPECT_EQ(half.data[0].r, mean(mean(0, 1), mean(8, 9)));
  EXPECT_EQ(half.data[0].b, mean(mean(255, 254), mean(247, 246)));

  // Seven columns to two: one halving drops the seventh column (the sampled
  // part ends one column early), then 3 -> 2 columns with step 1.5: the
  // second pixel is trunc( 37 × 0.5 ) + trunc( 57 × 0.5 ) = 46, where a
  // float blend would give 47.
  eim_RGBByteImage row = rgbImage(7, 1, {{10, 0, 0}, {20, 0, 0}, {32, 0, 0}, {41, 0, 0}, {52, 0, 0}, {61, 0, 0},
                                         {200, 0, 0}});
  eim_RGBByteImage two;
  // Seven columns are at least twice the target 2, so one halving gives 15, 37 and 57; three are
  // fewer than four, so the halving stops there. The value 200 in the seventh column would show at
  // once if that column were sampled.
  sampled = two.rescale(row, 2, 1);
  EXPECT_EQ(sampled.vecMax.x, 6);
  EXPECT_EQ(channelsOf(two), (Channels{15, 0, 0, 46, 0, 0}));

  // Three rows to two: the second row blends rows 1 and 2 in float,
  // truncated.
  eim_RGBByteImage column = rgbImage(1, 3, {{0, 1, 2}, {25, 25, 25}, {50, 51, 50}});
  eim_RGBByteImage shorter;
  // Three rows are fewer than twice two, so no halving takes place. The second row lies at 1.5,
  // and (25 + 50) / 2 = 37.5 truncates to 37, while (25 + 51) / 2 = 38 is exact.
  shorter.rescale(column, 1, 2);
  EXPECT_EQ(channelsOf(shorter), (Channels{0, 1, 2, 37, 38, 37}));

  // Enlarging 2 x 2 to 4 x 4 keeps the four corners exactly.
  eim_RGBByteImage small = rgbImage(2, 2, {{255, 0, 7}, {1, 254, 9}, {128, 3, 200}, {77, 88, 99}});
  eim_RGBByteImage large;
  large.rescale(small, 4, 4);
  ASSERT_EQ(large.size(), 16);
  // The four corners are pixels 0, 3, 12 and 15 of the enlarged image. The last ones are exact
  // only if the sampling repeats the final column and row instead of reading beyond them.
  EXPECT_EQ(channelsOf(large.data[0]), channelsOf(small.data[0]));
  EXPECT_EQ(channelsOf(large.data[3]), channelsOf(small.data[1]));
  EXPECT_EQ(channelsOf(large.data[12]), channelsOf(small.data[2]));
  EXPECT_EQ(channelsOf(large.data[15]), channelsOf(small.data[3]));
}

// The destination and its work image: after the first rescale of a size,
// later ones keep every buffer.
template <class Image>
struct Exposed : public Image {
  using Image::workImageE;
};

// Records the addresses of the destination pixels, the work image and its pixels after one
// rescale, then requires three more to leave them all unchanged. A reallocation per call would
// give correct pixels but fail here.
template <class Image>
void expectBuffersKept(const Image& sourceA, int32 widthA, int32 heightA) {
  Exposed<Image> target;
  target.rescale(sourceA, widthA, heightA);
  // Has to stop the helper on failure, since the next line dereferences the pointer.
  ASSERT_FALSE(target.workImageE.isNull());
  const Image& work = static_cast<const Image&>(*target.workImageE);
  const void* buffers[3] = {target.data, target.workImageE.get(), work.data};
  for (int round = 0; round < 3; ++round) {
    target.rescale(sourceA, widthA, heightA);
    EXPECT_EQ(target.data, buffers[0]);
    EXPECT_EQ(target.workImageE.get(), buffers[1]);
    EXPECT_EQ(static_cast<const Image&>(*target.workImageE).data, buffers[2]);
  }
}

TEST_F(RGBByteImageTest, RepeatedRescaleKeepsItsBuffers) {
  // The sizes take different routes from 24 x 18: 12 x 9 is reached by halving alone, 5 x 3 needs
  // two halvings each way to 6 x 4 and then a bilinear pass, and 40 x 30 is enlarged without
  // halving.
  for (auto size : {std::pair<int32, int32>{12, 9}, {5, 3}, {40, 30}}) {
    SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
    expectBuffersKept(ramp(24, 18), size.first, size.second);
    eim_ByteImage gray(24, 18);
    gray.fill(3);
    expectBuffersKept(gray, size.first, size.second);
  }
}

TEST_F(RGBByteImageTest, RescaleEdgesAndRefusals) {
  eim_RGBByteImage source = ramp(6, 4);
  eim_RGBByteImage target = ramp(2, 2);
  for (auto call : {std::function<ets_IntRect()>([&] { return target.rescale(source, ets_IntRect(1, 1, 1, 3), 4, 4); }),
                    std::function<ets_IntRect()>([&] { return target.rescale(source, 0, 5); })}) {
    // Refilled before each call so that the 0 x 0 result must come from that call. A target of 0 x
    // 5 also becomes 0 x 0; its height is not kept.
    target = ramp(2, 2);
    call();
    EXPECT_EQ(target.width(), 0);
    EXPECT_EQ(target.height(), 0);
  }
  // Even when nothing is sampled, the returned rectangle keeps the bottom edge 3 of the section
  // passed in.
  EXPECT_EQ(target.rescale(source, ets_IntRect(1, 1, 1, 3), 4, 4).vecMax.y, 3);

  eim_RGBByteImage expected;
  // Computed from a separate copy before the source is rescaled into itself, since that call
  // replaces the source's size and pixels.
  expected.rescale(eim_RGBByteImage(source), 3, 2);
  source.rescale(source, 3, 2);  // into itself: the section is copied first
  EXPECT_TRUE(source == expected);

  eim_ByteImage gray(4, 4);
  EXPECT_EQ(errorOf([&] { target.rescale(gray, 2, 2); }),
            "ert_Error eim_RGBByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 ): only color "
            "image types are supported");
  EXPECT_EQ(errorOf([&] { target.rescale(source, -1, 2); }).rfind("ert_RangeError", 0), 0u);
  EXPECT_EQ(errorOf([&] { target.rescale(source, ets_IntRect(3, 0, 1, 2), 2, 2); }).rfind("ert_RangeError", 0), 0u);

  // Painting a rectangle paints the rescaled image.
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  // The bitmap drawn is already 3 x 5: the scaling happens in the image and not in the graphics
  // call.
  ramp(8, 8).paint(graphics, 1, 2, 3, 5);
  EXPECT_EQ(recording.calls, std::vector<std::string>{"drawBitmap 1 2 3 5 3x5 0 0 3 5"});
}

// ---- warps ----

TEST_F(RGBByteImageTest, WarpSamplesTheInverseTransform) {
  eim_RGBByteImage source = ramp(16, 3);
  ets_Float2DMat identity(1, 0, 0, 1);
  eim_RGBByteImage image;
  image.warp(source, ets_Float2DAlt(ets_Float2DVec(0, 0), identity), 16, 3);
  EXPECT_TRUE(image == source);

  // Shifted right by ten: the first ten columns repeat column 0.
  image.warp(source, ets_Float2DAlt(ets_Float2DVec(10, 0), identity), 16, 3);
  for (int32 y = 0; y < 3; ++y) {
    for (int32 x = 0; x < 16; ++x) {
      EXPECT_EQ(channelsOf(image.row(y)[x]), channelsOf(source.row(y)[std::max(0, x - 10)])) << x << "," << y;
    }
  }
  // A singular matrix samples the top-left pixel everywhere.
  image.warp(source, ets_Float2DAlt(ets_Float2DVec(3, 3), ets_Float2DMat(1, 2, 2, 4)), 4, 2);
  for (int32 i = 0; i < 8; ++i) EXPECT_EQ(channelsOf(image.data[i]), channelsOf(source.data[0]));
  // From nothing: black.
  image.warp(eim_RGBByteImage(), ets_Float2DAlt(ets_Float2DVec(0, 0), identity), 2, 1);
  EXPECT_EQ(channelsOf(image), (Channels{0, 0, 0, 0, 0, 0}));

  // Halfway between two columns the sample rounds ties to even.
  eim_RGBByteImage pairs = rgbImage(3, 1, {{1, 2, 10}, {2, 3, 13}, {0, 0, 0}});
  // The shift by −0.5 makes destination column 0 sample at 0.5. The blends are 1.5, 2.5 and 11.5,
  // which become 2, 2 and 12; rounding halves upward would give 3 for the second.
  image.warp(pairs, ets_Float2DAlt(ets_Float2DVec(-0.5f, 0), identity), 1, 1);
  EXPECT_EQ(channelsOf(image), (Channels{2, 2, 12}));

  // Into itself, and from a gray image made colour.
  eim_RGBByteImage self = ramp(5, 4);
  // A rotation, as 0.8 and 0.6 squared add up to 1, with a fractional shift: samples fall between
  // pixels, and some lie outside the source. Both blending and edge clamping are thus used in the
  // warp into itself.
  ets_Float2DAlt turn(ets_Float2DVec(1.25f, -0.5f), ets_Float2DMat(0.8f, -0.6f, 0.6f, 0.8f));
  eim_RGBByteImage copied;
  copied.warp(eim_RGBByteImage(self), turn, 6, 5);
  // Source and destination are one object of 5 x 4 that becomes 6 x 5, so the original pixels have
  // to outlive the resizing.
  self.warp(self, turn, 6, 5);
  EXPECT_TRUE(self == copied);
  eim_ByteImage gray = filled<eim_ByteImage>(3, 1, {10, 20, 30});
  image.warp(gray, ets_Float2DAlt(ets_Float2DVec(0, 0), identity), 3, 1);
  EXPECT_EQ(channelsOf(image), (Channels{10, 10, 10, 20, 20, 20, 30, 30, 30}));

  // Wider than 32768 columns: the sample index was held to the 16-bit range,
  // so columns past 32767 blended column 32767 with weights of thousands
  // (clamped to 0 or 255) instead of copying themselves.
  eim_RGBByteImage wide(40000, 1);
  // Red and green hold the low and high byte of the column number, so all 40000 columns differ:
  // column 32768 is (0, 128, 7). A column taken from the wrong place cannot match by chance.
  for (int32 x = 0; x < 40000; ++x) wide.data[x] = ebs_RGB(x & 0xFF, (x >> 8) & 0xFF, 7);
  image.warp(wide, ets_Float2DAlt(ets_Float2DVec(0, 0), identity), 40000, 1);
  EXPECT_TRUE(image == wide);

  // A destination without columns takes no positions, however many rows
  // (two billion of them took twenty seconds).
  image.warp(source, ets_Float2DAlt(ets_Float2DVec(0, 0), identity), 0, 2000000000);
  image.warpInverse(source, ets_Float2DAlt(ets_Float2DVec(0, 0), identity), 0, 2000000000);
  EXPECT_EQ(0, image.size());

  eim_FloatImage floats(2, 2);
  EXPECT_EQ(errorOf([&] { image.warp(floats, turn, 2, 2); }),
            "ert_Error warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument");
}

TEST_F(RGBByteImageTest, InverseWarpMapsDestinationPositions) {
  eim_RGBByteImage source = ramp(6, 4);
  ets_Float2DAlt shift(ets_Float2DVec(2, 1), ets_Float2DMat(1, 0, 0, 1));
  eim_RGBByteImage image;
  // Destination (0, 0) reads source (2, 1), which is pixel 1 × 6 + 2 = 8 of the six-column ramp;
  // the second row starts one source row further, at 14.
  image.warpInverse(source, shift, 3, 2);
  EXPECT_EQ(channelsOf(image), channelsOf(rgbImage(3, 2, {source.data[8], source.data[9], source.data[10], source.data[14],
                                                  source.data[15], source.data[16]})));
  // Its inverse through warp gives the same pixels.
  eim_RGBByteImage forward;
  ets_Float2DAlt back(ets_Float2DVec(-2, -1), ets_Float2DMat(1, 0, 0, 1));
  // The forward warp inverts its transform, so the shift (−2, −1) also reads at p + (2, 1) and
  // must give the same image.
  forward.warp(source, back, 3, 2);
  EXPECT_TRUE(forward == image);
  source.warpInverse(source, shift, 3, 2);
  EXPECT_TRUE(source == image);

  // A gray source is accepted by warp but refused here, although its size is valid.
  eim_ByteImage gray(2, 2);
  EXPECT_EQ(errorOf([&] { image.warpInverse(gray, shift, 2, 2); }),
            "ert_Error warpInverse: only eim_RGBByteImage allowed as first argument");
}

// ---- halving helpers ----

TEST_F(RGBByteImageTest, HalvingHelpersAverageEachChannel) {
  eim_RGBByteImage source = rgbImage(5, 2, {{10, 20, 30}, {11, 21, 31}, {254, 0, 1}, {255, 1, 2}, {7, 7, 7},
                                            {0, 255, 3}, {1, 255, 4}, {2, 2, 2}, {3, 3, 3}, {9, 9, 9}});
  eim_RGBByteImage half(2, 2);
  // The destination must already be sized to half the width, rounded down: 5 >> 1 = 2, so the
  // fifth column is dropped. Halves round up, as in (10 + 11 + 1) >> 1 = 11.
  eim_halveWidth(source, half);
  EXPECT_EQ(channelsOf(half), (Channels{11, 21, 31, 255, 1, 2, 1, 255, 4, 3, 3, 3}));
  eim_RGBByteImage rows(5, 1);
  // Averages each column over the two rows: (10 + 0 + 1) >> 1 = 5 and (20 + 255 + 1) >> 1 = 138.
  // The sums go beyond 255, so they must be formed in more than a byte.
  eim_halveHeight(source, rows);
  EXPECT_EQ(channelsOf(rows), (Channels{5, 138, 17, 6, 138, 18, 128, 1, 2, 129, 2, 3, 8, 8, 8}));
  eim_RGBByteImage none;
  // An empty destination returns without an error even though its size is not half of the
  // source's.
  eim_halveWidth(source, none);
  EXPECT_EQ(none.size(), 0);
  // Three columns are neither 5 >> 1 nor an empty image, so the helper refuses the destination
  // instead of resizing it.
  eim_RGBByteImage wrong(3, 2);
  EXPECT_EQ(errorOf([&] { eim_halveWidth(source, wrong); }).rfind("ert_RangeError void eim_halveWidth( const "
                                                                    "eim_RGBByteImage& srcA",
                                                                    0),
            0u);
}

}  // namespace
