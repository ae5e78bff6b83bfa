// The UV image: the sizing rule (block kept or replaced, reshapes), copies
// from UV images only, equality by size and both bytes, pastes and section
// copies with edge repetition and their refusals and warning, mirroring,
// both stream forms byte for byte and hostile streams, the counted pointer
// and arrays of UV images.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/preimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;

class UVByteImageTest : public eim_test::ImageTest {};

typedef std::vector<ebs_UV> UvPixels;

// Pixel i is ( i, 100 + i ): u and v both tell where a pixel came from.
eim_UVByteImage numbered(int32 widthA, int32 heightA) {
  // Pixels run row by row, so index i is the pixel at x = i % width, y = i / width. In a 3 x 2
  // image index 4 is the pixel ( 1, 1 ) and holds ( 4, 104 ). The casts wrap: v starts again at 0
  // from i = 156, and whole pixels repeat from i = 256, so images have to stay small for every
  // pixel to be distinct.
  eim_UVByteImage image(widthA, heightA);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = ebs_UV(static_cast<uint8>(i), static_cast<uint8>(100 + i));
  return image;
}

// Builds expected pixels from source indices with the same formula as numbered(). The two must
// change together, or the expectations no longer describe the images.
UvPixels numberedPixels(std::initializer_list<int> indicesA) {
  UvPixels pixels;
  for (int i : indicesA) pixels.push_back(ebs_UV(static_cast<uint8>(i), static_cast<uint8>(100 + i)));
  return pixels;
}

std::string textOf(const eim_UVByteImage& imageA) { return fa_test::formOf(imageA, esm_IO_ASCII); }

eim_UVByteImage readUvForm(const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  // The stream is given the bytes of bytesA, which lives until the call returns even when the
  // caller passes a temporary. A reading error leaves as an exception, so callers expecting one
  // wrap the call in errorOf().
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  eim_UVByteImage image;
  image.read(in);
  return image;
}

// The warnings raised while fA runs.
std::vector<std::string> warningsOf(const std::function<void()>& fA) {
  // The hook is a plain function pointer, so the lambda cannot capture anything; a static list is
  // what it can still reach. The list outlives the call and is therefore cleared at the start and
  // returned as a copy.
  static std::vector<std::string> warnings;
  warnings.clear();
  ert_HookFPtr old = ert_setWarningHook([](const char* textA) { warnings.push_back(textA); });
  fA();
  ert_setWarningHook(old);
  return warnings;
}

TEST_F(UVByteImageTest, SizingKeepsOrReplacesTheBlock) {
  eim_UVByteImage image;
  EXPECT_EQ(image.imageType(), eim_UV_BYTE_IMAGE);
  EXPECT_EQ(image.containerType(), 0);
  EXPECT_FALSE(image.ownData());

  // One zero side is a legal size: the height is kept although there are no pixels and no block.
  // The fill below then has to cope with a null data pointer.
  image.size(0, 5);
  EXPECT_EQ(image.size(), 0);
  EXPECT_EQ(image.height(), 5);
  EXPECT_EQ(image.data, nullptr);
  image.fill(ebs_UV(1, 2));
  EXPECT_EQ(image.size(), 0);

  // Without fitMemory a smaller image shows the first old values in the
  // new layout; a reshape to the same count keeps everything.
  eim_UVByteImage kept = numbered(4, 4);
  // Nothing is moved when the block is kept. The new pixel ( 0, 1 ) is index 2, which was the
  // pixel ( 2, 0 ) in the 4 x 4 layout.
  kept.size(2, 2);
  EXPECT_EQ(kept.allocatedSize(), 16);
  EXPECT_EQ(pixelsOf(kept), numberedPixels({0, 1, 2, 3}));
  eim_UVByteImage reshaped = numbered(4, 2);
  const ebs_UV* block = reshaped.data;
  reshaped.size(2, 4);
  EXPECT_EQ(reshaped.data, block);
  // With two pixels per row, ( 1, 3 ) is index 3 * 2 + 1 = 7, the last of the eight pixels of the
  // old 4 x 2 layout.
  EXPECT_EQ(reshaped.at(1, 3), ebs_UV(7, 107));
  eim_UVByteImage exact(4, 4, true);
  EXPECT_TRUE(exact.fitMemory());
  // With fitMemory on, shrinking from 16 to 4 pixels replaces the block by an exact one, where the
  // image above kept all 16.
  exact.size(2, 2);
  EXPECT_EQ(exact.allocatedSize(), 4);

  exact.fill(ebs_UV(9, 250));
  EXPECT_EQ(pixelsOf(exact), UvPixels(4, ebs_UV(9, 250)));
  // Refused sizes change nothing.
  EXPECT_EQ(errorOf([&] { exact.size(-1, 3); }).rfind("ert_RangeError void eim_UVByteImage::size", 0), 0u);
  // Each side fits an int32, but 65536 * 32768 is 2^31, one more than the largest int32, so it is
  // the pixel count that has to be refused. Here and elsewhere rfind( text, 0 ) == 0 tests for a
  // prefix.
  EXPECT_EQ(errorOf([&] { exact.size(65536, 32768); }).rfind("ert_RangeError", 0), 0u);
  EXPECT_EQ(exact.width(), 2);
  EXPECT_EQ(pixelsOf(exact), UvPixels(4, ebs_UV(9, 250)));

  // free() drops the size and the block but leaves the fitMemory setting as it was.
  exact.free();
  EXPECT_EQ(exact.width(), 0);
  EXPECT_EQ(exact.allocatedSize(), 0);
  EXPECT_FALSE(exact.ownData());
  EXPECT_TRUE(exact.fitMemory());
}

TEST_F(UVByteImageTest, CopiesOnlyUVImages) {
  eim_UVByteImage source = numbered(3, 2);
  eim_UVByteImage copy(source);
  EXPECT_EQ(copy.width(), 3);
  EXPECT_EQ(pixelsOf(copy), pixelsOf(source));
  // The cast selects the constructor taking an ebs_Object. Without it the copy constructor would
  // match and the route through the object assignment would go untested.
  eim_UVByteImage fromObject(static_cast<const ebs_Object&>(source));
  EXPECT_TRUE(fromObject == source);
  ebs_ObjectPtr clone = source.clone();
  EXPECT_EQ(clone->classId().number, static_cast<uint32>(eim_CID_UVByteImage));
  EXPECT_TRUE(*clone == source);

  eim_UVByteImage empty;
  // The source has no pixels, so the assignment copies the dimensions and skips the memcpy; the
  // height of 7 must still arrive.
  empty.size(0, 7);
  copy = empty;
  EXPECT_EQ(copy.size(), 0);
  EXPECT_EQ(copy.height(), 7);

  // Nothing converts into chrominance; an image that claims the UV type
  // without UV pixels is not read either.
  copy = source;
  eim_test::RgbImage rgb(1, 1, {{1, 2, 3}});
  eim_ByteImage gray = filled<eim_ByteImage>(1, 1, {4});
  // Its type is the right one, so the message below names "UVByteImage" as unhandled. The refusal
  // comes from eim_pixelStoreOf() returning null, not from the type.
  eim_test::UvImage pretender(4, 1, {1, 2, 3, 4});
  struct Case {
    const eim_Image* image;
    const char* message;
  } cases[] = {
      {&rgb, "ert_Error eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
             "type \"RGBByteImage\""},
      {&gray, "ert_Error eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
              "unhandled type \"ByteImage\""},
      {&pretender, "ert_Error eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
                   "unhandled type \"UVByteImage\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The assignment throws before it touches the base class part or the size, which is why the
    // target must still show its earlier pixels after each refusal.
    EXPECT_EQ(errorOf([&] { copy = *c.image; }), c.message);
    EXPECT_EQ(pixelsOf(copy), pixelsOf(source));
  }
  ets_IntRect rect(0, 0, 1, 1);
  // A rectangle is an ebs_Object but neither an image nor a pre-image, so it passes both isA()
  // tests and reaches the final throw.
  EXPECT_EQ(errorOf([&] { eim_UVByteImage image(static_cast<const ebs_Object&>(rect)); }),
            "ert_Error ebs_Object& eim_UVByteImage::operator=( const ebs_Object& objectA ):\ncannot convert ets_IntRect "
            "into eim_UVByteImage");
}

// A stored image that expands into chrominance, or (bare) refuses to.
class ChromaPreImage : public eim_PreImage {
 public:
  // The base link is what lets isA( eim_CID_PreImage ) recognise this class, so that the object
  // assignment asks it for chrominance. It is set in the body, after classE has been built from
  // its initializer.
  explicit ChromaPreImage(bool bareA) : bareE(bareA) { classE.base = &eim_classIdOf(eim_CID_PreImage); }
  const ebs_ClassId& classId() const override { return classE; }
  int32 width() const override { return uvE.width(); }
  int32 height() const override { return uvE.height(); }
  bool hasUVByteImage() const override { return !bareE; }
  void getUVByteImage(eim_UVByteImage& imageA) const override {
    if (bareE) {
      // The base class method raises the error; the class name in its text is the one from classE.
      eim_PreImage::getUVByteImage(imageA);
    } else {
      imageA = uvE;
    }
  }

  ebs_ClassId classE{0x1f0f0, "erf_ChromaPreImage", "eim_PreImage"};
  bool bareE;
  // Two pixels in one row, unlike the 4 x 4 target in the test, so a successful expansion also has
  // to change the target's size.
  eim_UVByteImage uvE = numbered(2, 1);
};

TEST_F(UVByteImageTest, TakesAPreImageAsObject) {
  ChromaPreImage chroma(false);
  eim_UVByteImage image(4, 4);
  // Called through the base reference, so the virtual assignment is what gets tested. It runs
  // operator=( const ebs_Object& ), then getUVByteImage(), which assigns uvE back into the image.
  static_cast<ebs_Object&>(image) = chroma;
  EXPECT_TRUE(image == chroma.uvE);
  eim_UVByteImage constructed(static_cast<const ebs_Object&>(chroma));
  EXPECT_TRUE(constructed == chroma.uvE);

  ChromaPreImage bare(true);
  image.fill(ebs_UV(5, 6));
  EXPECT_EQ(errorOf([&] { static_cast<ebs_Object&>(image) = bare; }),
            "ert_Error void eim_PreImage::getUVByteImage( eim_UVByteImage& imageA ) const:\nFunction is not available "
            "in erf_ChromaPreImage");
  // Two pixels, because the first expansion left the image at 2 x 1; the refused one changes
  // neither that size nor the fill.
  EXPECT_EQ(pixelsOf(image), UvPixels(2, ebs_UV(5, 6)));
}

TEST_F(UVByteImageTest, EqualityNeedsSizeAndBothBytes) {
  UvPixels six = numberedPixels({0, 1, 2, 3, 4, 5});
  // Both images get the same six values in the same order, so only the differing width and height
  // can make them unequal.
  eim_UVByteImage a(2, 3), b(3, 2);
  std::copy(six.begin(), six.end(), a.data);
  std::copy(six.begin(), six.end(), b.data);
  EXPECT_FALSE(a == b);
  eim_UVByteImage c(a);
  EXPECT_TRUE(a == c);
  // Flips the lowest bit of v in the last pixel, 105 to 104, while u stays 5. The comparison must
  // reach the end of the buffer and look at the second byte too.
  c.data[5].v ^= 1;
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(eim_UVByteImage() == eim_UVByteImage());
  // Width and height agree at 0 x 0, yet isSameType() must be false, since it also demands that
  // the other image has a UV pixel store.
  eim_test::UvImage pretender(0, 0, {});
  EXPECT_FALSE(eim_UVByteImage().isSameType(pretender));
  EXPECT_FALSE(static_cast<const ebs_Object&>(eim_UVByteImage()) == eim_ByteImage());
}

TEST_F(UVByteImageTest, PasteClipsAndRepeatsTheSourceEdge) {
  // A section's vecMax is exclusive, and source coordinates outside the image are clamped to its
  // border. For the section -2 to 2 of a source three pixels wide, x = -2, -1, 0, 1 reads 0, 0, 0,
  // 1. In the first case the paste starts at ( -1, -1 ), so the destination pixel ( 0, 0 ) takes
  // the source pixel ( 1, 1 ), index 4. In the third, three columns and rows are asked for but
  // only two of each fit.
  struct Case {
    const char* name;
    int32 destWidth, destHeight;
    int32 srcWidth, srcHeight;
    int32 x, y;
    ets_IntRect section;
    std::vector<int> expected;  // source indices; -1 keeps the destination's fill
  } cases[] = {
      {"corner beyond the top left", 2, 2, 3, 3, -1, -1, ets_IntRect(0, 0, 3, 3), {4, 5, 7, 8}},
      {"section left of the source", 4, 1, 3, 1, 0, 0, ets_IntRect(-2, 0, 2, 1), {0, 0, 0, 1}},
      {"section beyond the bottom right", 3, 3, 2, 2, 1, 1, ets_IntRect(1, 1, 4, 4), {-1, -1, -1, -1, 3, 3, -1, 3, 3}},
      {"inverted section writes nothing", 2, 1, 2, 1, 0, 0, ets_IntRect(2, 0, 0, 1), {-1, -1}},
  };
  // No numbered pixel can equal this: there v is u + 100 modulo 256, so u = 200 would go with v =
  // 44.
  const ebs_UV fillValue(200, 201);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eim_UVByteImage dest(c.destWidth, c.destHeight);
    dest.fill(fillValue);
    eim_UVByteImage source = numbered(c.srcWidth, c.srcHeight);
    // None of these cases may warn, the inverted section included: it writes nothing but does not
    // count as missing the destination.
    EXPECT_TRUE(warningsOf([&] { dest.copy(c.x, c.y, source, c.section); }).empty());
    UvPixels expected;
    for (int i : c.expected) expected.push_back(i < 0 ? fillValue : numberedPixels({i})[0]);
    EXPECT_EQ(pixelsOf(dest), expected);
  }

  // The whole source through the forwarding forms.
  eim_UVByteImage dest(3, 1);
  dest.fill(fillValue);
  // The source is three pixels wide and placed at x = 1, so its last pixel falls outside and is
  // dropped without a warning.
  dest.copy(ets_Int2DVec(1, 0), numbered(3, 1));
  EXPECT_EQ(pixelsOf(dest), (UvPixels{fillValue, ebs_UV(0, 100), ebs_UV(1, 101)}));
}

TEST_F(UVByteImageTest, PasteRefusalsAndWarning) {
  eim_UVByteImage dest = numbered(3, 2);
  const UvPixels before = pixelsOf(dest);
  const char* sig =
      "void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA )";
  // A section starting at the right edge shares nothing: a warning only.
  std::vector<std::string> warnings = warningsOf([&] { dest.copy(3, 0, numbered(2, 2)); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(std::string(sig) + ":\nno section shared by destination and source rectangle"),
            std::string::npos);
  // Rows -2 and -1 are covered and the section ends exactly at row 0, so this too shares nothing:
  // touching an edge is not overlapping.
  EXPECT_EQ(warningsOf([&] { dest.copy(0, -2, numbered(2, 2)); }).size(), 1u);

  // An empty source returns before any check, even when it is this image.
  eim_UVByteImage empty;
  // The test for an empty source comes before the test for the same image, so pasting an empty
  // image into itself is a silent no-op, whereas the non-empty case below throws.
  empty.copy(0, 0, empty);
  dest.copy(0, 0, empty);
  EXPECT_EQ(errorOf([&] { dest.copy(0, 0, dest); }),
            std::string("ert_Error ") + sig + ":\ndestination and source is the same image");
  eim_ByteImage gray = filled<eim_ByteImage>(1, 1, {7});
  EXPECT_EQ(errorOf([&] { dest.copy(0, 0, gray); }), std::string("ert_Error ") + sig + ":\n: source image (eim_ByteImage) not handled");
  eim_test::UvImage pretender(1, 1, {7});
  EXPECT_EQ(errorOf([&] { dest.copy(0, 0, pretender); }).rfind("ert_Error", 0), 0u);
  // Neither the warnings nor the refusals above may have written a pixel.
  EXPECT_EQ(pixelsOf(dest), before);
}

TEST_F(UVByteImageTest, SectionCopyTakesTheSectionSize) {
  eim_UVByteImage source = numbered(3, 2);
  eim_UVByteImage section;
  // The section is 3 x 2 and reaches one column and one row past the source. Columns 1, 2, 3 read
  // 1, 2, 2 and rows 1, 2 read 1, 1, so both result rows are 4, 5, 5.
  section.copy(source, ets_IntRect(1, 1, 4, 3));
  EXPECT_EQ(section.width(), 3);
  EXPECT_EQ(section.height(), 2);
  EXPECT_EQ(pixelsOf(section), numberedPixels({4, 5, 5, 4, 5, 5}));

  // Sized first; a source that gives nothing or is refused writes nothing,
  // and the kept block keeps its first pixels.
  eim_UVByteImage target = numbered(2, 2);
  // Shrinking from 2 x 2 to 2 x 1 keeps the block, and sizing zeroes new blocks only, so these two
  // pixels are what remains visible when the paste writes nothing.
  const UvPixels firstTwo = {pixelsOf(target)[0], pixelsOf(target)[1]};
  target.copy(eim_UVByteImage(), ets_IntRect(0, 0, 2, 1));
  EXPECT_EQ(pixelsOf(target), firstTwo);
  target = numbered(2, 2);
  eim_ByteImage gray = filled<eim_ByteImage>(1, 1, {7});
  // The message carries the signature of the paste overload because the section copy has already
  // sized the target and handed over when the source is refused. The target is therefore 2 x 1
  // despite the exception.
  EXPECT_EQ(errorOf([&] { target.copy(gray, ets_IntRect(0, 0, 2, 1)); }),
            "ert_Error void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
            "sectionA ):\n: source image (eim_ByteImage) not handled");
  EXPECT_EQ(pixelsOf(target), firstTwo);

  target = numbered(2, 2);
  EXPECT_EQ(errorOf([&] { target.copy(target, ets_IntRect(0, 0, 1, 1)); }),
            "ert_Error void eim_UVByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA ):\n: "
            "destination and source is the same image");
  // The width is 0 - 2 = -2. This check and the one for the same image run before any sizing, so
  // the target is still 2 x 2 afterwards.
  EXPECT_EQ(errorOf([&] { target.copy(source, ets_IntRect(2, 0, 0, 1)); }).rfind("ert_RangeError", 0), 0u);
  EXPECT_EQ(pixelsOf(target), numberedPixels({0, 1, 2, 3}));
}

TEST_F(UVByteImageTest, Mirrors) {
  eim_UVByteImage image = numbered(3, 2);
  image.mirrorX();
  // mirrorX() reverses each row in place; mirrorY() then swaps the rows. Both together reverse the
  // whole pixel order, hence 5 down to 0.
  EXPECT_EQ(pixelsOf(image), numberedPixels({2, 1, 0, 5, 4, 3}));
  image.mirrorY();
  EXPECT_EQ(pixelsOf(image), numberedPixels({5, 4, 3, 2, 1, 0}));
  // With a single column, or a single row below, the mirrored direction has nothing to exchange
  // and the image must stay as it is.
  eim_UVByteImage column = numbered(1, 3);
  column.mirrorX();
  EXPECT_EQ(pixelsOf(column), numberedPixels({0, 1, 2}));
  eim_UVByteImage row = numbered(3, 1);
  row.mirrorY();
  EXPECT_EQ(pixelsOf(row), numberedPixels({0, 1, 2}));
}

TEST_F(UVByteImageTest, StreamFormsByteForByte) {
  eim_UVByteImage image(2, 1);
  // 255 and 128 have the top bit set, so a byte treated as signed anywhere would show up as a
  // negative number in the text form.
  image.data[0] = ebs_UV(1, 255);
  image.data[1] = ebs_UV(0, 128);
  EXPECT_EQ(textOf(image), "eim_UVByteImage 1.00 width = 2\nheight = 1\n[u = 1, v = 255], [u = 0, v = 128]\n");
  EXPECT_EQ(textOf(filled<eim_UVByteImage>(1, 1, {ebs_UV(3, 4)})),
            "eim_UVByteImage 1.00 width = 1\nheight = 1\n[u = 3, v = 4]\n");

  // The explicit length is needed: a string built from "\0" alone would be empty. The pixel bytes
  // below contain a zero as well and give their length for the same reason.
  std::string expected("\0", 1);
  expected += static_cast<char>(esm_IO_BINARY);
  auto put = [&](const void* pA, size_t nA) { expected.append(static_cast<const char*>(pA), nA); };
  uint32 classNumber = 0x401a;
  // The last two fields are the width and the height; the header is 2 + 4 + 12 = 18 bytes long.
  // The numbers are appended as they lie in memory, in the byte order of the machine.
  int32 fields[3] = {100, 2, 1};
  put(&classNumber, 4);
  put(fields, sizeof(fields));
  expected += std::string("\x01\xff\x00\x80", 4);
  EXPECT_EQ(fa_test::formOf(image, esm_IO_BINARY), expected);

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(readUvForm(fa_test::formOf(image, type), esm_IO_DETECT) == image);
    eim_UVByteImage tall;
    // An image without pixels still has to carry its height through both forms.
    tall.size(0, 3);
    eim_UVByteImage back = readUvForm(fa_test::formOf(tall, type), esm_IO_DETECT);
    EXPECT_EQ(back.height(), 3);
    EXPECT_EQ(back.size(), 0);
  }
  // Any layout; text values keep their low byte.
  eim_UVByteImage loose = readUvForm("eim_UVByteImage 0.99 width = 2 height = 1 [u = 257, v = -1],[u = 2, v = 3]");
  EXPECT_EQ(pixelsOf(loose), (UvPixels{ebs_UV(1, 255), ebs_UV(2, 3)}));
}

TEST_F(UVByteImageTest, ReaderRefusesBadStreams) {
  std::string header = "eim_UVByteImage 1.00 width = ";
  // Each text breaks one thing. The last one asks for 40000 * 40000 = 1.6 billion pixels, which
  // still fits an int32, so only a comparison with the bytes at hand can refuse it early.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"newer version", "eim_UVByteImage 1.01 width = 1\nheight = 1\n[u = 1, v = 1]\n"},
      {"missing separator", header + "2\nheight = 1\n[u = 1, v = 1] [u = 1, v = 1]\n"},
      {"missing label", header + "1\nheight = 1\n[1, 1]\n"},
      {"short rows", header + "2\nheight = 2\n[u = 1, v = 1], [u = 1, v = 1]\n"},
      {"negative size", header + "-2\nheight = 1\n"},
      {"more pixels than bytes", header + "40000\nheight = 40000\n[u = 1, v = 1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { readUvForm(c.text); }).rfind("ert_", 0), 0u);
  }

  std::string binary = fa_test::formOf(numbered(2, 2), esm_IO_BINARY);
  // The form has 18 header bytes and 4 pixels of 2 bytes, 26 in all. The cuts end after 25 bytes,
  // inside the last pixel, after 24, between two pixels, and after 18, where no pixel follows the
  // header.
  for (size_t cut : {binary.size() - 1, binary.size() - 2, size_t(18)}) {
    SCOPED_TRACE(cut);
    EXPECT_NE(errorOf([&] { readUvForm(binary.substr(0, cut), esm_IO_BINARY); }), "(no error)");
  }
  // Keeps everything before the width, then claims 30000 x 30000 pixels, 1.8 billion bytes, with
  // nothing behind them.
  std::string huge = binary.substr(0, 10);
  int32 big[2] = {30000, 30000};
  huge.append(reinterpret_cast<const char*>(big), sizeof(big));
  esm_InMemStream in(huge.data(), static_cast<int64>(huge.size()), esm_IO_BINARY);
  eim_UVByteImage image;
  EXPECT_NE(errorOf([&] { image.read(in); }), "(no error)");
  // Still without a block: the size was refused before memory was requested for it.
  EXPECT_EQ(image.allocatedSize(), 0);
}

// Built on ScratchDir for writeFile() and dir, so it calls eim_init() itself, once before the
// first test of the suite.
class UVByteImageFileTest : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { eim_init(); }
};

TEST_F(UVByteImageFileTest, PointerLoadsFromStreamAndFile) {
  eim_UVByteImage image = numbered(2, 3);
  eim_UVByteImagePtr first;
  std::string text = textOf(image);
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_DETECT);
  first.load(in);
  EXPECT_TRUE(*first == image);

  // Loading again replaces the pointee; a copy of the pointer keeps the old one.
  eim_UVByteImagePtr kept(first);
  writeFile("uv.bin", fa_test::formOf(numbered(1, 1), esm_IO_BINARY));
  // Takes the binary form although the first load read text, as the file is opened with
  // esm_IO_DETECT.
  first.load((dir + "uv.bin").c_str());
  EXPECT_EQ(first->size(), 1);
  EXPECT_TRUE(*kept == image);
}

TEST_F(UVByteImageTest, ArraysHoldImagesByValue) {
  ert_TmplArr<eim_UVByteImage> images;
  images.size(3);
  EXPECT_EQ(images[2].size(), 0);
  images[1] = numbered(2, 2);
  // Compares equal element by element, so the images are copied along with the array.
  ert_TmplArr<eim_UVByteImage> copy(images);
  EXPECT_TRUE(copy[1] == images[1]);
  images.size(5);  // reallocated: the old elements are destroyed, new ones are empty
  EXPECT_EQ(images[1].size(), 0);
}

TEST_F(UVByteImageTest, IsTheChromaPlaneOfTheLuminanceChrominanceImage) {
  eim_SegmLCByteImage colour;
  EXPECT_EQ(colour.uvImage().size(), 0);
  // uvImage() gives access to the plane itself, so the assignment fills the colour image. Its
  // later free() must release this plane together with the luminance one.
  colour.uvImage() = numbered(2, 2);
  colour.yImage().size(4, 4);
  colour.free();
  EXPECT_EQ(colour.uvImage().width(), 0);
  EXPECT_EQ(colour.uvImage().allocatedSize(), 0);
  EXPECT_EQ(colour.width(), 0);
}

}  // namespace
