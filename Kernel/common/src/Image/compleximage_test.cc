// The complex image: storage contract, conversions from the other images,
// tolerant equality, both stream forms byte for byte and hostile streams,
// section copies with edge repetition and their refusals, pixel arithmetic
// with every source type and the statistics of one real value per pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;

class ComplexImageTest : public eim_test::ImageTest {};

typedef std::vector<ebs_Complex> Pixels;

// Bit for bit, so a lost sign of zero shows.
void expectPixels(const eim_ComplexImage& imageA, const Pixels& expectedA) {
  // The assertion leaves the helper when the sizes differ, so the loop cannot index past the
  // expected pixels.
  ASSERT_EQ(imageA.size(), static_cast<int32>(expectedA.size()));
  for (int32 i = 0; i < imageA.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&imageA.data[i], &expectedA[static_cast<size_t>(i)], sizeof(ebs_Complex)), 0)
        << imageA.data[i].re << " " << imageA.data[i].im << " vs " << expectedA[static_cast<size_t>(i)].re << " "
        << expectedA[static_cast<size_t>(i)].im;
  }
}

// The explicit initializer_list lets the tests write nested braces, which a template parameter
// could not deduce. Pixels are given row by row.
eim_ComplexImage complexImage(int32 widthA, int32 heightA, std::initializer_list<ebs_Complex> valuesA) {
  return filled<eim_ComplexImage>(widthA, heightA, valuesA);
}

std::string textOf(const eim_ComplexImage& imageA) { return fa_test::formOf(imageA, esm_IO_ASCII); }

// Errors of the reader pass through to the caller, which is why the tests of bad streams wrap this
// call in errorOf.
eim_ComplexImage readComplexText(const std::string& textA) {
  esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), esm_IO_ASCII);
  eim_ComplexImage image;
  image.read(in);
  return image;
}

TEST_F(ComplexImageTest, StorageContractAndCreation) {
  eim_ComplexImage empty;
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.allocatedSize(), 0);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_FALSE(empty.ownData());
  EXPECT_FALSE(empty.fitMemory());
  EXPECT_EQ(empty.imageType(), eim_COMPLEX_IMAGE);

  // 4 x 3 allocates 12 pixels. With the flag off, shrinking to 2 x 2 keeps that block; with it on,
  // each change of size ends with exactly the pixels needed, 3 and then 5.
  eim_ComplexImage image(4, 3, true);
  EXPECT_TRUE(image.fitMemory());
  image.fitMemory(false);
  image.size(2, 2);
  EXPECT_EQ(image.allocatedSize(), 12);  // kept without fitMemory
  image.fitMemory(true);
  image.size(3, 1);
  EXPECT_EQ(image.allocatedSize(), 3);
  image.size(5, 1);
  EXPECT_EQ(image.allocatedSize(), 5);
  eim_ComplexImage copy(image);
  // The flag belongs to the image and not to its contents: a copy starts with it off, and free()
  // below drops the pixels but leaves the flag on.
  EXPECT_FALSE(copy.fitMemory());
  EXPECT_EQ(copy.width(), 5);
  image.free();
  EXPECT_EQ(image.size(), 0);
  EXPECT_EQ(image.data, nullptr);
  EXPECT_TRUE(image.fitMemory());

  // Impossible sizes are refused before anything changes.
  eim_ComplexImage kept = complexImage(1, 1, {{1, 2}});
  // Only the start of the message is compared, up to the class and method name.
  EXPECT_EQ(errorOf([&] { kept.size(-1, 4); }).rfind("ert_RangeError void eim_ComplexImage::size(", 0), 0u);
  // This is one pixel more than an int32 can count (2147483647).
  EXPECT_EQ(errorOf([&] { kept.size(65536, 32768); }).rfind("ert_RangeError", 0), 0u);  // 2^31 pixels
  expectPixels(kept, {{1, 2}});

  // By class number and by image type.
  ebs_ObjectPtr object;
  object.adopt(eim_create(eim_CID_ComplexImage));
  EXPECT_STREQ(object->classId().name, "eim_ComplexImage");
  // The class name has just been checked, so the downcast to an image is valid.
  EXPECT_EQ(static_cast<eim_Image&>(*object).size(), 0);
  eim_ImagePtr ptr;
  ptr.create(eim_COMPLEX_IMAGE);
  EXPECT_EQ(ptr->classId().number, static_cast<uint32>(eim_CID_ComplexImage));
}

TEST_F(ComplexImageTest, AssignmentConvertsEachSourceType) {
  eim_AbsPhaseImage polar(2, 1);
  // The expected values for these pixels come from the ebs_Complex constructor itself, so the test
  // shows that assignment uses that conversion and not how exact the conversion is.
  polar.data[0] = ebs_AbsPhase(2, ebs_Phase(0x4000));
  polar.data[1] = ebs_AbsPhase(1.5f, ebs_Phase(0x2a31));
  eim_ByteImage bytes = filled<eim_ByteImage>(2, 1, {200, 0});
  // This source is 1 x 2 while the others are 2 x 1, so a swap of width and height would be
  // noticed.
  eim_FloatImage floats = filled<eim_FloatImage>(1, 2, {-1.5f, 0.25f});
  // The negative zero shows that complex pixels are taken over unchanged, sign included.
  eim_ComplexImage complex = complexImage(2, 1, {{1, -0.0f}, {3, 4}});
  struct Case {
    const char* name;
    const eim_Image* source;
    Pixels expected;
  } cases[] = {
      {"byte", &bytes, {{200, 0}, {0, 0}}},
      {"float", &floats, {{-1.5f, 0}, {0.25f, 0}}},
      {"complex", &complex, {{1, -0.0f}, {3, 4}}},
      {"amplitude-phase", &polar, {ebs_Complex(polar.data[0]), ebs_Complex(polar.data[1])}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 7 x 7 makes the assignment change the size in every case.
    eim_ComplexImage image(7, 7);
    image = *c.source;
    EXPECT_EQ(image.width(), c.source->width());
    EXPECT_EQ(image.height(), c.source->height());
    expectPixels(image, c.expected);
    // The converting constructor must give the same pixels as the assignment.
    expectPixels(eim_ComplexImage(*c.source), c.expected);
  }

  eim_ComplexImage image = complexImage(1, 1, {{5, 6}});
  // The casts give both list entries one pointer type. The images come from new and are deleted at
  // the end of each pass.
  for (const eim_Image* other : {static_cast<const eim_Image*>(new eim_test::RgbImage(1, 1, {{1, 2, 3}})),
                                 static_cast<const eim_Image*>(new eim_IntImage(2, 2))}) {
    EXPECT_EQ(errorOf([&] { image = *other; }),
              "ert_Error eim_Image& eim_ComplexImage::operator=( const eim_Image& imageA ): attempt to copy an unknown "
              "type");
    delete other;
  }
  // The int image was 2 x 2, so a resize ahead of the type test would have shown up here.
  expectPixels(image, {{5, 6}});
  image = static_cast<const eim_Image&>(image);  // self-assignment keeps the pixels
  expectPixels(image, {{5, 6}});
}

TEST_F(ComplexImageTest, EqualityToleratesRelativeDifferencesPerPart) {
  const float nan = std::nanf("");
  // Each part has its own bound of 1e-4 times the larger magnitude. -3 against -3.0002 differs by
  // 0.0002, within 0.00030002, while 1 against 1.0002 is outside 0.00010002. Against zero the
  // bound for 1e-30 is 1e-34, so even that tiny value differs. One part outside its bound is
  // enough, as in (2, 1) against (2, 1.0002).
  struct Case {
    ebs_Complex a, b;
    bool equal;
  } cases[] = {
      {{1, 0}, {1.00005f, 0}, true},   {{1, 0}, {1.0002f, 0}, false}, {{0, 0}, {1e-30f, 0}, false},
      {{0, 0}, {0, -0.0f}, true},      {{2, 1}, {2, 1.0002f}, false}, {{-3, 5}, {-3.0002f, 5}, true},
      {{nan, 0}, {7, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.re << "," << c.a.im << " vs " << c.b.re << "," << c.b.im);
    eim_ComplexImage a = complexImage(1, 1, {c.a}), b = complexImage(1, 1, {c.b});
    EXPECT_EQ(a == b, c.equal);
    // Comparison through the common base class has to follow the same tolerance.
    EXPECT_EQ(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(b), c.equal);
  }
  // Pixel count and values agree here and only the shape differs.
  EXPECT_FALSE(complexImage(2, 1, {{1, 1}, {1, 1}}) == complexImage(1, 2, {{1, 1}, {1, 1}}));
  // Another class with the same values is not equal through the object interface.
  eim_FloatImage floats = filled<eim_FloatImage>(1, 1, {1});
  EXPECT_FALSE(static_cast<const ebs_Object&>(complexImage(1, 1, {{1, 0}})) == floats);
}

TEST_F(ComplexImageTest, StreamFormsByteForByte) {
  eim_ComplexImage image = complexImage(2, 1, {{1, -0.5f}, {0.25f, 3}});
  // The sign of the imaginary part stands behind the i. The comma separates pixels within a row,
  // and the row ends with a newline.
  EXPECT_EQ(textOf(image), "eim_ComplexImage 1.00 width = 2\nheight = 1\n( 1 + i-0.5 ), ( 0.25 + i3 )\n");
  // An empty image consists of the two size lines alone.
  EXPECT_EQ(textOf(eim_ComplexImage()), "eim_ComplexImage 1.00 width = 0\nheight = 0\n");

  std::string binary = fa_test::formOf(image, esm_IO_BINARY);
  // The length is given because a string built from the literal alone would end at its zero byte
  // and be empty.
  std::string expected("\0", 1);
  expected += static_cast<char>(esm_IO_BINARY);
  // Appends the bytes as they lie in memory, so the expected stream uses the byte order of the
  // machine running the test.
  auto put = [&](const void* pA, size_t nA) { expected.append(static_cast<const char*>(pA), nA); };
  uint32 classNumber = 0x4008;
  // These follow the class number in the order of the text form: version (1.00 as 100), width,
  // height. With the pixels, stored as real and imaginary part without separators, the stream has
  // 6 + 12 + 16 = 34 bytes.
  int32 fields[3] = {100, 2, 1};
  float values[4] = {1, -0.5f, 0.25f, 3};
  put(&classNumber, 4);
  put(fields, sizeof(fields));
  put(values, sizeof(values));
  EXPECT_EQ(binary, expected);

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string bytes = fa_test::formOf(image, type);
    // The form is left for the stream to detect, so both passes also show that the leading bytes
    // tell the two forms apart.
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
    // Reading has to replace a 9 x 9 image by the 2 x 1 image of the stream.
    eim_ComplexImage back(9, 9);
    back.read(in);
    expectPixels(back, {{1, -0.5f}, {0.25f, 3}});
  }
  eim_ComplexImage empty = readComplexText(textOf(eim_ComplexImage()));
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.size(), 0);
}

TEST_F(ComplexImageTest, ReaderAcceptsAnyLayoutAndRefusesBadStreams) {
  // An older version number is accepted, and so are spaces in place of newlines. Between the
  // second and third pixel there is no comma, because a new row starts there.
  eim_ComplexImage oneLine = readComplexText(
      "eim_ComplexImage 0.99 width = 2 height = 2 ( 1 + i2 ), ( 3 + i4 ) ( 5 + i6 ), ( -7 + i-8 )");
  expectPixels(oneLine, {{1, 2}, {3, 4}, {5, 6}, {-7, -8}});

  std::string header = "eim_ComplexImage 1.00 width = ";
  // Each text breaks one rule. The last one claims 40000 x 40000 = 1.6e9 pixels, which an int32
  // can still count, so it has to be caught by comparing with the bytes that are left.
  struct Case {
    const char* name;
    std::string text;
    const char* start;  // the beginning of the expected message
  } cases[] = {
      {"newer version", "eim_ComplexImage 1.01 width = 1\nheight = 1\n( 1 + i1 )\n", "ert_"},
      {"missing separator", header + "2\nheight = 1\n( 1 + i1 ) ( 2 + i2 )\n", "ert_"},
      {"short rows", header + "2\nheight = 2\n( 1 + i1 ), ( 2 + i2 )\n", "ert_"},
      {"negative size", header + "-2\nheight = 1\n", "ert_"},
      {"more pixels than bytes", header + "40000\nheight = 40000\n( 1 + i1 )", "ert_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The prefix matches an error of any ert_ class. A text that is read without complaint gives
    // "(no error)" and fails.
    EXPECT_EQ(errorOf([&] { readComplexText(c.text); }).rfind(c.start, 0), 0u);
  }

  // Binary: a size beyond the bytes left is refused before allocating; short
  // pixel data is an error, never stale memory.
  std::string binary = fa_test::formOf(complexImage(2, 2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}), esm_IO_BINARY);
  // The whole stream has 18 bytes of header and 4 pixels of 8 bytes, 50 in all. The cuts leave 49
  // bytes (the last pixel torn), 42 (the last pixel gone) and 18 (no pixel at all).
  for (size_t cut : {binary.size() - 1, binary.size() - 8, size_t(18)}) {
    SCOPED_TRACE(cut);
    esm_InMemStream in(binary.data(), static_cast<int64>(cut), esm_IO_BINARY);
    eim_ComplexImage image;
    EXPECT_NE(errorOf([&] { image.read(in); }), "(no error)");
  }
  // The first 10 bytes end just before the width: a zero byte, the form, 4 bytes of class number
  // and 4 of version. The large width and height are put behind them, and no pixels follow.
  std::string huge = binary.substr(0, 10);
  int32 big[2] = {30000, 30000};
  huge.append(reinterpret_cast<const char*>(big), sizeof(big));
  esm_InMemStream in(huge.data(), static_cast<int64>(huge.size()), esm_IO_BINARY);
  eim_ComplexImage image;
  EXPECT_NE(errorOf([&] { image.read(in); }), "(no error)");
  // 30000 x 30000 pixels would take 7.2e9 bytes. An allocated size of 0 shows that the size was
  // refused before memory was requested.
  EXPECT_EQ(image.allocatedSize(), 0);
}

TEST_F(ComplexImageTest, SectionCopyRepeatsEdgesAndConverts) {
  eim_ComplexImage source = complexImage(2, 2, {{1, -1}, {2, -2}, {3, -3}, {4, -4}});
  eim_ComplexImage section;
  // The upper corner is exclusive, so the section is 3 - (-2) = 5 pixels wide and high and reaches
  // past the 2 x 2 source on every side.
  section.copy(source, ets_IntRect(-2, -2, 3, 3));
  ASSERT_EQ(section.width(), 5);
  ASSERT_EQ(section.height(), 5);
  for (int32 y = 0; y < 5; ++y) {
    for (int32 x = 0; x < 5; ++x) {
      // Column x of the section is source column x - 2, clamped to 0..1: columns 0 to 2 repeat
      // source column 0, and columns 3 and 4 take source column 1. Rows behave the same way.
      const ebs_Complex& expected = source.at(std::min(std::max(x - 2, 0), 1), std::min(std::max(y - 2, 0), 1));
      EXPECT_EQ(section.at(x, y).re, expected.re) << x << "," << y;
      EXPECT_EQ(section.at(x, y).im, expected.im) << x << "," << y;
    }
  }

  // A byte section inside the source, converted.
  eim_ComplexImage fromBytes;
  // Columns 1 and 2 of both rows are taken: 20 and 30 from the first, 50 and 255 from the second.
  fromBytes.copy(filled<eim_ByteImage>(3, 2, {10, 20, 30, 40, 50, 255}), ets_IntRect(1, 0, 3, 2));
  expectPixels(fromBytes, {{20, 0}, {30, 0}, {50, 0}, {255, 0}});

  // Paste at (-1, 0): destination columns 0..2 from source columns 1..3,
  // column 3 kept.
  eim_ComplexImage dest = complexImage(4, 1, {{9, 9}, {9, 9}, {9, 9}, {9, 9}});
  // Without a section argument the whole source is pasted. Only the part that falls on the
  // destination is written, and the destination keeps its size.
  dest.copy(-1, 0, filled<eim_FloatImage>(4, 1, {1, 2, 3, 4}));
  expectPixels(dest, {{2, 0}, {3, 0}, {4, 0}, {9, 9}});
  dest.copy(ets_Int2DVec(2, 0), complexImage(1, 1, {{-5, 5}}));
  expectPixels(dest, {{2, 0}, {3, 0}, {-5, 5}, {9, 9}});
  // The section holds the single pixel (1, 1) of the source, which is (4, -4), and it lands in
  // column 0.
  dest.copy(ets_Int2DVec(0, 0), source, ets_IntRect(1, 1, 2, 2));
  expectPixels(dest, {{4, -4}, {3, 0}, {-5, 5}, {9, 9}});

  // An empty source changes nothing, even when it is the destination.
  eim_ComplexImage empty;
  dest.copy(0, 0, empty);
  empty.copy(0, 0, empty);
  expectPixels(dest, {{4, -4}, {3, 0}, {-5, 5}, {9, 9}});
  // A section copy of an empty source gives the section's size and writes
  // nothing: a kept block keeps its pixels.
  eim_ComplexImage kept = complexImage(2, 1, {{8, 8}, {8, 8}});
  kept.copy(empty, ets_IntRect(0, 0, 2, 1));
  expectPixels(kept, {{8, 8}, {8, 8}});
}

TEST_F(ComplexImageTest, SectionCopyRefusals) {
  // Both refusals of the same image carry the name of the overload that was called, so a section
  // copy must detect the case before it goes on to the pasting overload.
  const std::string sameFour =
      "ert_Error void eim_ComplexImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination "
      "and source is the same image";
  const std::string sameTwo =
      "ert_Error void eim_ComplexImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the "
      "same image";
  const std::string noShare =
      "ert_Error void eim_ComplexImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
      "source rectangle";
  const std::string unknown =
      "ert_Error void eim_ComplexImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown";
  // All eight pixels differ, so a stray write or a shift would be seen.
  eim_ComplexImage dest = complexImage(4, 2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}});
  const Pixels before = pixelsOf(dest);
  eim_ComplexImage source = complexImage(2, 2, {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
  eim_test::RgbImage rgb(2, 2, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  // The rows share dest and run in order, which works because each refusal must leave it
  // unchanged. A source 2 wide placed at -2 ends at column -1, just outside; one placed at 4
  // starts at the width. The row with rgb at 4 has two things wrong and fixes which is reported
  // first.
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {"at the width", [&] { dest.copy(4, 0, source); }, noShare},
      {"beyond the width", [&] { dest.copy(9, 0, source); }, noShare},
      {"at the height", [&] { dest.copy(0, 2, source); }, noShare},
      {"wholly left", [&] { dest.copy(-2, 0, source); }, noShare},
      {"wholly above", [&] { dest.copy(0, -1, source, ets_IntRect(0, 0, 1, 1)); }, noShare},
      {"misplaced before the type test", [&] { dest.copy(4, 0, rgb); }, noShare},
      {"same image, paste", [&] { dest.copy(1, 1, dest); }, sameFour},
      {"same image, section", [&] { dest.copy(dest, ets_IntRect(0, 0, 1, 1)); }, sameTwo},
      {"unknown type", [&] { dest.copy(0, 0, rgb); }, unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.call), c.message);
    expectPixels(dest, before);
  }
  // The section form is sized before the type test; the kept block keeps
  // its first pixels.
  EXPECT_EQ(errorOf([&] { dest.copy(rgb, ets_IntRect(0, 0, 1, 2)); }), unknown);
  // The image is now 1 x 2, and its two pixels are the first two of the old block in storage
  // order, formerly neighbours in the top row.
  expectPixels(dest, {{1, 1}, {2, 2}});
  // A section whose right edge lies left of its left edge has width -3 and is refused.
  EXPECT_EQ(errorOf([&] { dest.copy(source, ets_IntRect(0, 0, -3, 1)); }).rfind("ert_RangeError", 0), 0u);
  // The lowest int32 is written as a difference because 2147483648 is no int literal. The width is
  // 4294967295, which would wrap to -1 in 32 bits.
  EXPECT_EQ(errorOf([&] { dest.copy(source, ets_IntRect(-2147483647 - 1, 0, 2147483647, 1)); })
                .rfind("ert_RangeError", 0),
            0u);
}

TEST_F(ComplexImageTest, ArithmeticWithEverySourceType) {
  // The second pixel's imaginary part is -0: a real source leaves it so.
  const eim_ComplexImage base = complexImage(2, 1, {{1, 2}, {-3, -0.0f}});
  eim_AbsPhaseImage polar(2, 1);
  polar.data[0] = ebs_AbsPhase(2, ebs_Phase(0x1234));
  polar.data[1] = ebs_AbsPhase(0.5f, ebs_Phase(0xc000));
  // The polar pixels are converted once here, so the expected values below can be written out with
  // their real and imaginary parts.
  ebs_Complex p0(polar.data[0]), p1(polar.data[1]);
  eim_ByteImage bytes = filled<eim_ByteImage>(2, 1, {200, 3});
  eim_FloatImage twos = filled<eim_FloatImage>(2, 1, {2, 2});
  eim_ComplexImage turn = complexImage(2, 1, {{0, 1}, {0, 1}});
  // The polar product is spelled out in the order of operations that the image uses, since the
  // comparison is bit for bit. In the complex product (-3, -0) times (0, 1) has the real part -0 -
  // (-0) = +0, hence the plain 0.
  struct Case {
    const char* name;
    char op;
    const eim_Image* source;
    Pixels expected;
  } cases[] = {
      {"byte sum", '+', &bytes, {{201, 2}, {0, -0.0f}}},
      {"float difference", '-', &twos, {{-1, 2}, {-5, -0.0f}}},
      {"float product", '*', &twos, {{2, 4}, {-6, -0.0f}}},
      {"complex product", '*', &turn, {{-2, 1}, {0, -3}}},
      {"complex sum", '+', &turn, {{1, 3}, {-3, 1}}},
      {"polar difference", '-', &polar, {{1 - p0.re, 2 - p0.im}, {-3 - p1.re, -0.0f - p1.im}}},
      {"polar product",
       '*',
       &polar,
       {{1 * p0.re - 2 * p0.im, 2 * p0.re + 1 * p0.im}, {-3 * p1.re - -0.0f * p1.im, -0.0f * p1.re + -3 * p1.im}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eim_ComplexImage inPlace(base);
    // Going through the base reference calls the virtual operators, as code that knows only
    // eim_Image does. The returned reference must be the image itself.
    eim_Image& asImage = inPlace;
    eim_Image& returned = c.op == '+' ? (asImage += *c.source) : c.op == '-' ? (asImage -= *c.source) : (asImage *= *c.source);
    EXPECT_EQ(&returned, &asImage);
    expectPixels(inPlace, c.expected);
    // The operators that return a new image must give the same bits as the in-place ones, and
    // base, used again by every row, must not change.
    eim_ComplexImage value = c.op == '+' ? base + *c.source : c.op == '-' ? base - *c.source : base * *c.source;
    expectPixels(value, c.expected);
    EXPECT_FALSE(value.fitMemory());
  }
  expectPixels(base, {{1, 2}, {-3, -0.0f}});
}

TEST_F(ComplexImageTest, ArithmeticRefusals) {
  eim_ComplexImage image = complexImage(2, 1, {{1, 2}, {3, 4}});
  eim_test::RgbImage rgb(2, 1, {{1, 1, 1}, {1, 1, 1}});
  // This image has both a wrong size and an unknown type. The expected message is about the size,
  // which fixes the order of the two tests.
  eim_test::RgbImage otherSize(1, 1, {{1, 1, 1}});
  eim_FloatImage tall(2, 2);
  // The in-place operators return eim_Image& and the others a new eim_ComplexImage, so their
  // messages start differently.
  const std::string inPlace = "eim_Image& eim_ComplexImage::operator";
  const std::string value = "eim_ComplexImage eim_ComplexImage::operator";
  struct Case {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { image += rgb; }, "ert_Error " + inPlace + "+=( const eim_Image& imageA ): attempt to add an unknown type"},
      {[&] { image -= rgb; }, "ert_Error " + inPlace + "-=( const eim_Image& imageA ): attempt to subtract an unknown type"},
      {[&] { image *= rgb; },
       "ert_Error " + inPlace + "*=( const eim_Image& imageA ): attempt to multiply with an unknown type"},
      {[&] { image += otherSize; }, "ert_RangeError " + inPlace + "+=( const eim_Image& imageA ): sizes do not fit"},
      {[&] { image -= tall; }, "ert_RangeError " + inPlace + "-=( const eim_Image& imageA ): sizes do not fit"},
      {[&] { image *= tall; }, "ert_RangeError " + inPlace + "*=( const eim_Image& imageA ): sizes do not fit"},
      {[&] { (void)(image + rgb); },
       "ert_Error " + value + "+( const eim_Image& imageA ) const: attempt to add an unknown type"},
      {[&] { (void)(image - rgb); },
       "ert_Error " + value + "-( const eim_Image& imageA ) const: attempt to subtract an unknown type"},
      {[&] { (void)(image * rgb); },
       "ert_Error " + value + "*( const eim_Image& imageA ) const: attempt to multiply with an unknown type"},
      {[&] { (void)(image + tall); }, "ert_RangeError " + value + "+( const eim_Image& imageA ) const: sizes do not fit"},
      {[&] { (void)(image - otherSize); },
       "ert_RangeError " + value + "-( const eim_Image& imageA ) const: sizes do not fit"},
      {[&] { (void)(image * tall); }, "ert_RangeError " + value + "*( const eim_Image& imageA ) const: sizes do not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(errorOf(c.call), c.message);
    // The rows use one image in turn, so each refusal has to leave the pixels alone for the next
    // row.
    expectPixels(image, {{1, 2}, {3, 4}});
  }
}

TEST_F(ComplexImageTest, ConstantsFillAndConjugate) {
  const eim_ComplexImage image = complexImage(2, 1, {{1, 2}, {-0.5f, 0}});
  // Conjugating negates every imaginary part, and the 0 of the second pixel becomes -0.
  expectPixels(image.conjugate(), {{1, -2}, {-0.5f, -0.0f}});
  // Multiplying by i turns (1, 2) into (-2, 1). For (-0.5, 0) the real part is -0.5 * 0 - 0 * 1 =
  // -0, so the sign is expected.
  expectPixels(image * ebs_Complex(0, 1), {{-2, 1}, {-0.0f, -0.5f}});
  expectPixels(image + ebs_Complex(0.5f, -2), {{1.5f, 0}, {0, -2}});
  eim_ComplexImage shifted(image);
  eim_Image& returned = (shifted += ebs_Complex(1, 1));
  EXPECT_EQ(&returned, static_cast<eim_Image*>(&shifted));
  expectPixels(shifted, {{2, 3}, {0.5f, 1}});
  shifted *= ebs_Complex(2, 0);
  expectPixels(shifted, {{4, 6}, {1, 2}});
  expectPixels(image, {{1, 2}, {-0.5f, 0}});
  // A value that is one of the image's own pixels is taken before the first
  // pixel changes.
  eim_ComplexImage own = complexImage(2, 1, {{1, 2}, {3, 0}});
  // The value added is (1, 2) throughout. Had it been read again after the first pixel became (2,
  // 4), the second would have ended as (5, 4) instead of (4, 2).
  own += own.data[0];
  expectPixels(own, {{2, 4}, {4, 2}});
  own = complexImage(2, 1, {{0, 1}, {2, 0}});
  // (0, 1) squared is (-1, 0), and the second pixel is still multiplied by the old (0, 1): (2, 0)
  // becomes (0, 2).
  own *= own.data[0];
  expectPixels(own, {{-1, 0}, {0, 2}});

  eim_ComplexImage empty;
  // Filling an empty image, which has no block, must do nothing.
  empty.fill(ebs_Complex(1, 1));
  EXPECT_EQ(empty.size(), 0);
  eim_ComplexImage six(3, 2);
  six.fill(ebs_Complex(7, -1));
  expectPixels(six, Pixels(6, ebs_Complex(7, -1)));
}

// The warning hook is a plain function pointer, so the lambda below cannot capture anything and
// has to record its calls in globals.
int g_warningCount = 0;
std::string g_lastWarning;

TEST_F(ComplexImageTest, StatisticsOfOneValuePerPixel) {
  ert_HookFPtr old = ert_setWarningHook([](const char* textA) {
    ++g_warningCount;
    g_lastWarning = textA;
  });
  const eim_ComplexImage image = complexImage(2, 1, {{3, 4}, {0, -1}});
  // The magnitudes are 5 for (3, 4) and 1 for (0, -1). The imaginary parts are 4 and -1, so a
  // mixed-up selector would give other numbers.
  EXPECT_EQ(image.min(ebs_CMPL_ABS), 1);
  EXPECT_EQ(image.max(ebs_CMPL_ABS), 5);
  EXPECT_EQ(image.min(ebs_CMPL_IMAG), -1);
  EXPECT_EQ(image.max(ebs_CMPL_IMAG), 4);
  // -9 is neither a minimum nor a maximum of this image, so both arguments are seen to be written.
  float low = -9, high = -9;
  image.range(ebs_CMPL_REAL, low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 3);
  image.range(ebs_CMPL_ABS, low, high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 5);
  EXPECT_EQ(g_warningCount, 0);

  // Selector 4 names no conversion. range then warns and leaves low and high at the 1 and 5 of the
  // previous call, while min, which must return something, gives 0.
  image.range(static_cast<ebs_CmplConvType>(4), low, high);
  EXPECT_EQ(g_lastWarning.find("range: float conversion type unknown"), 0u);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 5);
  EXPECT_EQ(image.min(static_cast<ebs_CmplConvType>(0)), 0);
  EXPECT_EQ(g_lastWarning.find("min: float conversion type unknown"), 0u);

  eim_ComplexImage empty;
  EXPECT_EQ(empty.min(ebs_CMPL_REAL), 0);
  EXPECT_EQ(g_lastWarning.find("min: image is empty"), 0u);
  EXPECT_EQ(empty.max(ebs_CMPL_REAL), 0);
  EXPECT_EQ(g_lastWarning.find("max: image is empty"), 0u);
  // The four are the unknown selector in range and in min, and the empty image in min and in max.
  EXPECT_EQ(g_warningCount, 4);
  // range on an empty image raises an error where min and max only warned.
  EXPECT_EQ(errorOf([&] { empty.range(ebs_CMPL_REAL, low, high); }), "ert_RangeError range: image is empty");
  // The previous hook is put back so that later warnings do not end up in this test's globals.
  ert_setWarningHook(old);
}

}  // namespace
