// The picture codecs through the bitmap's read and write: exact writer bytes,
// round trips, and the refusals of hostile headers. The reader matrix over
// files made independently lives in crosscheck_test.py.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/bmp.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Graphics/pnm.h"
#include "Kernel/common/src/Graphics/tiff.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

class CodecTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { egr_init(); }
};

egr_Bitmap readBitmap(const std::string& bytesA, esm_IOType typeA) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  egr_Bitmap b;
  b.read(in);
  return b;
}

egr_Bitmap patterned(egr_PixelType typeA, int32 wA, int32 hA) {
  egr_Bitmap b;
  b.create(typeA, wA, hA, 2);
  memset(b.data, 0, static_cast<size_t>(b.size()));
  for (int32 y = 0; y < hA; ++y) {
    for (int32 x = 0; x < wA; ++x) {
      uint32 v = static_cast<uint32>(x * 41 + y * 97 + 5);
      b.setPixel(x, y, typeA == egr_BYTE_GRAY ? v & 0xFF : (v * 0x010307u) & 0x00FFFFFF);
    }
  }
  return b;
}

std::string le16(uint16 vA) { return std::string(reinterpret_cast<const char*>(&vA), 2); }
std::string le32(uint32 vA) { return std::string(reinterpret_cast<const char*>(&vA), 4); }

TEST_F(CodecTest, EveryFormatRoundTripsItsBitmaps) {
  struct Row {
    const char* name;
    esm_IOType io;
    egr_PixelType type;
  } rows[] = {
      {"bmpGray", esm_IO_BMP, egr_BYTE_GRAY}, {"bmpRgb", esm_IO_BMP, egr_LONG_RGB},
      {"tiffGray", esm_IO_TIFF, egr_BYTE_GRAY}, {"tiffRgb", esm_IO_TIFF, egr_LONG_RGB},
      {"pgm", esm_IO_PGM, egr_BYTE_GRAY}, {"ppm", esm_IO_PPM, egr_LONG_RGB},
  };
  for (const Row& row : rows) {
    for (int32 w : {1, 4, 5, 7}) {
      SCOPED_TRACE(std::string(row.name) + " w" + std::to_string(w));
      egr_Bitmap b = patterned(row.type, w, 3);
      EXPECT_TRUE(b == readBitmap(formOf(b, row.io), row.io));
    }
  }
}

TEST_F(CodecTest, BmpWriterBytesAndSizes) {
  egr_Bitmap gray = patterned(egr_BYTE_GRAY, 5, 2);
  std::string bytes = formOf(gray, esm_IO_BMP);
  ASSERT_EQ(1078u + 2 * 8, bytes.size());
  EXPECT_EQ("BM" + le32(1094) + le32(0) + le32(1078) + le32(40) + le32(5) + le32(2) + le16(1) + le16(8) + le32(0) +
                le32(0) + le32(0) + le32(0) + le32(0) + le32(0),
            bytes.substr(0, 54));
  EXPECT_EQ(std::string("\x07\x07\x07\x00", 4), bytes.substr(54 + 4 * 7, 4));
  // Bottom row first, padded with zeros.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gray.data + 8), 5) + std::string(3, '\0'), bytes.substr(1078, 8));
  egr_Bitmap argb;
  argb.create(egr_LONG_ARGB, 5, 1, 2);
  for (int32 x = 0; x < 5; ++x) argb.setPixel(x, 0, 0x80102030u);
  std::string colour = formOf(argb, esm_IO_BMP);
  ASSERT_EQ(54u + 16, colour.size());
  EXPECT_EQ(std::string("\x30\x20\x10", 3), colour.substr(54, 3));
  egr_Bitmap back = readBitmap(colour, esm_IO_BMP);
  EXPECT_EQ(egr_LONG_RGB, back.pixelType);
  EXPECT_EQ(0x102030u, back.pixel(4, 0));
  // A bit mask is refused once the headers (and the 8-bit palette) are out;
  // the stream keeps them.
  egr_Bitmap mask;
  mask.create(egr_BIT_MASK, 3, 1, 2);
  struct MaskRow {
    const char* writer;
    bool eightBit;
    int32 kept;
  };
  for (const MaskRow& row : {MaskRow{"write24Bit", false, 54}, MaskRow{"write8Bit", true, 1078}}) {
    SCOPED_TRACE(row.writer);
    esm_OutMemStream out(esm_IO_BMP);
    EXPECT_EQ(std::string("ert_NotImplementedError esm_OutStream& egr_Bmp::") + row.writer +
                  "( esm_OutStream& outA, const egr_Bitmap& bitmapA ): pixel type 'egr_BIT_MASK' is not yet "
                  "implemented",
              errorOf([&] {
                egr_Bmp bmp;
                if (row.eightBit) {
                  bmp.write8Bit(out, mask);
                } else {
                  mask.write(out);
                }
              }));
    EXPECT_EQ(row.kept, out.size());
  }
}

TEST_F(CodecTest, BmpHeaderRefusalsComeBeforeTheBitmapChanges) {
  auto file = [](uint16 magicA, uint32 headerA, uint16 planesA, uint16 bitsA, uint32 compressionA) {
    return le16(magicA) + le32(0) + le32(0) + le32(0) + le32(headerA) + le32(2) + le32(2) + le16(planesA) +
           le16(bitsA) + le32(compressionA) + std::string(20, '\0') + std::string(64, '\0');
  };
  const std::string sig = "ert_Error void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): ";
  struct Row {
    const char* name;
    std::string bytes;
    std::string error;
  } rows[] = {
      {"magic", file(0x4D43, 40, 1, 24, 0), sig + "wrong magic number, file is not bmp type"},
      {"header", file(0x4D42, 12, 1, 24, 0), sig + "wrong size of info header (12 != 40)"},
      {"planes", file(0x4D42, 40, 2, 24, 0), sig + "more than one color plane (2)"},
      {"compressed", file(0x4D42, 40, 1, 24, 1), sig + "compressed bitmaps are not supported"},
      {"depth16", file(0x4D42, 40, 1, 16, 0),
       "ert_Error esm_InStream& egr_Bmp::read24Bit( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong color depth (16)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    esm_InMemStream in(row.bytes.data(), static_cast<int64>(row.bytes.size()), esm_IO_BMP);
    egr_Bitmap b;
    b.create(egr_BYTE_GRAY, 1, 1, 0);
    EXPECT_EQ(row.error, errorOf([&] { b.read(in); }));
    EXPECT_EQ(1, b.width);
  }
}

// The pixel readers are public and take the header members as they stand:
// a bitmap of 3 rows read under a header of fewer rows (a fresh reader's 0,
// or one row) had rows written above its block; a header height of
// INT32_MIN overflowed. Each bitmap row comes from one file row, bottom-up
// unless the header height is negative. Rows run in a child, where a
// sanitizer report ends only that row.
TEST_F(CodecTest, BmpPixelReadersFillTheBitmapTheyAreGiven) {
  struct Row {
    const char* name;
    int32 headerHeight;
    uint16 bits;
    egr_PixelType type;
  } rows[] = {
      {"8 bit under a fresh header", 0, 8, egr_BYTE_GRAY},
      {"8 bit under a header of 1 row", 1, 8, egr_BYTE_GRAY},
      {"24 bit under a header of 1 row", 1, 24, egr_LONG_RGB},
      {"24 bit under a top-down header of INT32_MIN rows", INT32_MIN, 24, egr_LONG_RGB},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto fills = [&] {
      egr_Bmp bmp;
      bmp.height = row.headerHeight;
      bmp.bitsPerPixel = row.bits;
      bmp.palette.size(256);
      for (int32 i = 0; i < 256; ++i) bmp.palette[i] = static_cast<uint32>(i) * 0x010101u;
      std::string file;
      for (int32 r = 0; r < 3; ++r) file += row.bits == 8 ? std::string(2, static_cast<char>(r + 1)) + std::string(2, '\0')
                                                          : std::string(6, static_cast<char>(r + 1)) + std::string(2, '\0');
      esm_InMemStream in(file.data(), static_cast<int64>(file.size()), esm_IO_BMP);
      egr_Bitmap b;
      b.create(row.type, 2, 3, 2);
      if (row.bits == 8) {
        bmp.read8Bit(in, b);
      } else {
        bmp.read24Bit(in, b);
      }
      for (int32 r = 0; r < 3; ++r) {
        int32 y = row.headerHeight < 0 ? r : 2 - r;
        if ((b.pixel(1, y) & 0xFF) != static_cast<uint32>(r + 1)) return false;
      }
      return true;
    };
    EXPECT_EXIT(exit(fills() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(CodecTest, PnmHeadersAndRefusals) {
  egr_Bitmap gray = patterned(egr_BYTE_GRAY, 2, 3);
  std::string pgm = formOf(gray, esm_IO_PGM);
  EXPECT_EQ("P5\n#\n2 3\n255\n", pgm.substr(0, 13));
  EXPECT_EQ(19u, pgm.size());
  egr_Bitmap rgb = patterned(egr_LONG_RGB, 1, 1);
  EXPECT_EQ("ert_Error esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: pgm format does not support "
            "writing bitmap of pixeltype 'egr_LONG_RGB'",
            errorOf([&] { formOf(rgb, esm_IO_PGM); }));
  EXPECT_NE("(no error)", errorOf([&] { formOf(gray, esm_IO_PPM); }));
  EXPECT_EQ("ert_NotImplementedError esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for io type "
            "esm_IO_PGM",
            errorOf([] { readBitmap("P6\n1 1\n255\n\x01\x02\x03", esm_IO_PGM); }));
  const std::string sig = "ert_NotImplementedError esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const ): ";
  egr_Pgm reader;
  struct Row {
    const char* name;
    std::string bytes;
    std::string error;
  } rows[] = {
      {"letterInNumber", "P5 1x 1 255\n\x01", sig + "Corrupt PGM header"},
      {"aboveInt32", "P5 2147483648 1 255\n", sig + "Corrupt PGM header"},
      {"digits1024", "P5 " + std::string(1024, '1') + " 1 255\n", sig + "Corrupt PGM header"},
      {"textForm", "P2 1 1 255\n1", sig + "This is not a binary PGM file"},
      // Cut inside its header, a file read as an empty picture.
      {"cutAfterMagic", "P5", sig + "Corrupt PGM header"},
      {"cutBeforeHeight", "P5\n#\n5 ", sig + "Corrupt PGM header"},
      {"cutBeforeMaximum", "P5\n#\n5 3\n", sig + "Corrupt PGM header"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    esm_InMemStream in(row.bytes.data(), static_cast<int64>(row.bytes.size()), esm_IO_PGM);
    egr_Bitmap b;
    EXPECT_EQ(row.error, errorOf([&] { reader.read(in, b); }));
    EXPECT_EQ(nullptr, b.data);
  }
  // The maximum value is read and ignored: 0 and 65535 are taken, the samples
  // still one byte each (a 16-bit file is misread), 15 leaves them unscaled.
  for (const char* form : {"P5 2 1 0\n\x07\x09", "P5 2 1 65535\n\x07\x09", "P5 2 1 15\n\x07\x09"}) {
    SCOPED_TRACE(form);
    egr_Bitmap taken = readBitmap(std::string(form, strlen(form)), esm_IO_PGM);
    EXPECT_EQ(2, taken.width);
    EXPECT_EQ(7u, taken.pixel(0, 0));
    EXPECT_EQ(9u, taken.pixel(1, 0));
  }
  // A comment right after a number ends it; CR LF before the samples.
  egr_Bitmap b = readBitmap("p5\r\n# made by hand\r\n2#w\r\n1 15\r\n\x07\x09", esm_IO_PGM);
  EXPECT_EQ(2, b.width);
  EXPECT_EQ(9u, b.pixel(1, 0));
  EXPECT_NE(std::string::npos, errorOf([] { readBitmap("P5 4 4 255\n\x01\x02", esm_IO_PGM); }).find("exceeds"));
}

// What ends the header: one white-space byte after the maximum value, a
// carriage return and a line feed as one, a comment with its line end.
// Every byte after a carriage return was taken as part of the header end: a
// header ended by a lone carriage return lost its first sample, and a file
// whose lines end in carriage returns alone ran its first comment on to the
// next line feed among the samples (our own header, so converted, was a
// corrupt header, or with a line feed in the samples another picture).
TEST_F(CodecTest, PnmHeaderEnds) {
  struct Row {
    const char* name;
    std::string bytes;
    esm_IOType type;
    std::string samples;  // the bitmap's samples in file order
  } rows[] = {
      {"lone CR", std::string("P5 3 2 255\rABCDEF\n"), esm_IO_PGM, "ABCDEF"},
      {"CR LF", std::string("P5 3 2 255\r\nABCDEF"), esm_IO_PGM, "ABCDEF"},
      {"LF", std::string("P5 3 2 255\nABCDEF"), esm_IO_PGM, "ABCDEF"},
      {"blank", std::string("P5 3 2 255 ABCDEF"), esm_IO_PGM, "ABCDEF"},
      {"CR then a CR sample", std::string("P5 3 2 255\r\rBCDEF"), esm_IO_PGM, "\rBCDEF"},
      {"CR then a LF sample", std::string("P5 3 2 255\r\n\nBCDEF"), esm_IO_PGM, "\nBCDEF"},
      {"lone CRs throughout", std::string("P5\r3\r2\r255\rABCDEF"), esm_IO_PGM, "ABCDEF"},
      {"own header with lone CRs", std::string("P5\r#\r3 2\r255\rAB\nDEF"), esm_IO_PGM, "AB\nDEF"},
      {"comment ended by CR", std::string("P5\r# by hand\r3 2\r255\rABCDEF"), esm_IO_PGM, "ABCDEF"},
      {"comment after the maximum", std::string("P5 3 2 255# by hand\nABCDEF"), esm_IO_PGM, "ABCDEF"},
      {"comment after the maximum, CR LF", std::string("P5 3 2 255#x\r\nABCDEF"), esm_IO_PGM, "ABCDEF"},
      {"PPM lone CR", std::string("P6 1 2 255\rABCDEF"), esm_IO_PPM, "ABCDEF"},
      {"PPM CR LF", std::string("P6\r\n1 2\r\n255\r\nABCDEF"), esm_IO_PPM, "ABCDEF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egr_Bitmap b;
    const std::string error = errorOf([&] { b = readBitmap(row.bytes, row.type); });
    EXPECT_EQ("(no error)", error);
    if (error != "(no error)") continue;
    std::string samples;
    for (int32 y = 0; y < b.height; ++y) {
      for (int32 x = 0; x < b.width; ++x) {
        const uint32 p = b.pixel(x, y);
        if (row.type == esm_IO_PPM) {
          samples += static_cast<char>(p >> 16);
          samples += static_cast<char>(p >> 8);
        }
        samples += static_cast<char>(p);
      }
    }
    EXPECT_EQ(row.samples, samples);
  }
}

// Each separator of a PGM header and a comment's text set to the eight
// stored texts (empty, a backslash, a lone CR, a lone LF, CR LF, a zero
// byte, a quote, 64 KiB): the header reads as the 3 x 2 picture it says, or
// is refused with the reader's own corrupt-header error; never a picture of
// another size or of shifted samples.
TEST_F(CodecTest, PnmSeparatorsAndCommentsSetToStoredTexts) {
  const std::string texts[] = {"", "\\", "\r", "\n", "\r\n", std::string(1, '\0'), "\"", std::string(64 * 1024, 'x')};
  struct Place {
    const char* name;
    std::string (*header)(const std::string& t);
    const char* outcomes;  // for each text: r read as 3 x 2 ABCDEF, x refused
  } places[] = {
      {"after the magic", [](const std::string& t) { return "P5" + t + "3 2\n255\n"; }, "rxrrrxxx"},
      {"comment text", [](const std::string& t) { return "P5\n#" + t + "\n3 2\n255\n"; }, "rrrrrrrr"},
      {"between width and height", [](const std::string& t) { return "P5\n3" + t + "2\n255\n"; }, "xxrrrxxx"},
      {"between height and maximum", [](const std::string& t) { return "P5\n3 2" + t + "255\n"; }, "xxrrrxxx"},
      // One byte ends the header (a CR with its LF as one): a zero byte too.
      {"after the maximum", [](const std::string& t) { return "P5\n3 2\n255" + t; }, "xxrrrrxx"},
  };
  for (const Place& place : places) {
    for (size_t i = 0; i < std::size(texts); ++i) {
      SCOPED_TRACE(std::string(place.name) + ", text " + std::to_string(i));
      egr_Bitmap b;
      const std::string error = errorOf([&] { b = readBitmap(place.header(texts[i]) + "ABCDEF", esm_IO_PGM); });
      if (place.outcomes[i] == 'x') {
        EXPECT_NE(std::string::npos, error.find("Corrupt PGM header")) << error;
        continue;
      }
      ASSERT_EQ("(no error)", error);
      ASSERT_EQ(3, b.width);
      ASSERT_EQ(2, b.height);
      std::string samples;
      for (int32 y = 0; y < b.height; ++y) {
        for (int32 x = 0; x < b.width; ++x) samples += static_cast<char>(b.pixel(x, y));
      }
      EXPECT_EQ("ABCDEF", samples);
    }
  }
}

// A gray file with the strips first and the directory last; stripCountA and
// rowsFieldA (when not negative) replace the strip count and the stored rows
// per strip to make damaged files.
std::string tiffGray(bool bigA, int32 wA, int32 hA, const std::string& stripsA, uint32 rowsPerStripA,
                     int32 stripCountA = -1, int64 rowsFieldA = -1) {
  auto s16 = [bigA](uint16 v) { return bigA ? std::string{static_cast<char>(v >> 8), static_cast<char>(v)} : le16(v); };
  auto s32 = [bigA](uint32 v) {
    return bigA ? std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                              static_cast<char>(v)}
                : le32(v);
  };
  auto entry = [&](uint16 tag, uint16 type, uint32 count, uint32 value) {
    std::string v = type == 3 && count == 1 ? s16(static_cast<uint16>(value)) + std::string(2, '\0') : s32(value);
    return s16(tag) + s16(type) + s32(count) + v;
  };
  uint32 stripBytes = static_cast<uint32>(wA) * rowsPerStripA;
  int32 strips = (hA + static_cast<int32>(rowsPerStripA) - 1) / static_cast<int32>(rowsPerStripA);
  if (stripCountA >= 0) strips = stripCountA;
  std::string offsets;
  for (int32 i = 0; i < strips; ++i) offsets += s32(8 + stripBytes * static_cast<uint32>(i));
  uint32 offsetsAt = 8 + static_cast<uint32>(stripsA.size());
  uint32 dir = offsetsAt + static_cast<uint32>(offsets.size());
  std::string out = std::string(bigA ? "MM" : "II") + s16(42) + s32(dir) + stripsA + offsets;
  out += s16(8);
  out += entry(256, 3, 1, static_cast<uint32>(wA));
  out += entry(257, 4, 1, static_cast<uint32>(hA));
  out += entry(258, 3, 1, 8);
  out += entry(259, 3, 1, 1);
  out += entry(262, 3, 1, 1);
  out += entry(273, 4, static_cast<uint32>(strips), strips == 1 ? 8 : offsetsAt);
  out += entry(278, 3, 1, rowsFieldA >= 0 ? static_cast<uint32>(rowsFieldA) : rowsPerStripA);
  out += entry(279, 4, static_cast<uint32>(strips), 0);
  out += s32(0);
  return out;
}

TEST_F(CodecTest, TiffReadsEitherOrderAndSeveralStrips) {
  std::string samples;
  for (int i = 0; i < 15; ++i) samples += static_cast<char>(i * 3);
  for (bool big : {false, true}) {
    for (uint32 rowsPerStrip : {1u, 2u, 5u}) {
      SCOPED_TRACE(std::to_string(big) + " " + std::to_string(rowsPerStrip));
      std::string padded = samples + std::string(rowsPerStrip * 3 * ((5 + rowsPerStrip - 1) / rowsPerStrip) - 15, '\0');
      egr_Bitmap b = readBitmap(tiffGray(big, 3, 5, padded, rowsPerStrip), esm_IO_TIFF);
      ASSERT_EQ(egr_BYTE_GRAY, b.pixelType);
      ASSERT_EQ(3, b.width);
      ASSERT_EQ(5, b.height);
      EXPECT_EQ(42u, b.pixel(2, 4));
      EXPECT_EQ(9u, b.pixel(0, 1));
    }
  }
  // Bits per sample is checked when given and not required: the samples are
  // 8 bits either way.
  std::string unstated = tiffGray(false, 3, 5, samples, 5);
  unstated.replace(unstated.find(le16(258) + le16(3)), 2, le16(305));
  egr_Bitmap plain = readBitmap(unstated, esm_IO_TIFF);
  ASSERT_EQ(egr_BYTE_GRAY, plain.pixelType);
  EXPECT_EQ(42u, plain.pixel(2, 4));
  // The strip offsets stay with the reader as an integer array.
  std::string file = formOf(patterned(egr_BYTE_GRAY, 3, 2), esm_IO_TIFF);
  esm_InMemStream in(file.data(), static_cast<int64>(file.size()), esm_IO_TIFF);
  egr_Tiff tiff;
  egr_Bitmap b;
  tiff.read(in, b);
  const ebs_IntArr& offsets = tiff.stripOffsets;
  ASSERT_EQ(1, offsets.size());
  EXPECT_EQ(122, offsets[0]);
}

// A file of tiffGray with its entry tagA given a second time, right after
// the first.
std::string twice(const std::string& fileA, uint16 tagA) {
  std::string out = fileA;
  uint32 dir;
  memcpy(&dir, out.data() + 4, 4);
  uint16 n;
  memcpy(&n, out.data() + dir, 2);
  for (uint16 i = 0; i < n; ++i) {
    size_t at = dir + 2 + 12 * size_t{i};
    if (out.compare(at, 2, le16(tagA)) != 0) continue;
    out.insert(at + 12, out.substr(at, 12));
    out.replace(dir, 2, le16(static_cast<uint16>(n + 1)));
    return out;
  }
  return out;
}

TEST_F(CodecTest, TiffRefusals) {
  std::string samples(6, '\x05');
  std::string good = tiffGray(false, 3, 2, samples, 2);
  struct Row {
    const char* name;
    std::string bytes;
    const char* fragment;
  } rows[] = {
      {"notTiff", "XX" + good.substr(2), "wrong magic number"},
      {"directoryBeyond", good.substr(0, 4) + le32(100000) + good.substr(8), "lies outside the file"},
      {"directoryBelow8", good.substr(0, 4) + le32(4) + good.substr(8), "lies outside the file"},
      {"rowsPerStripZero", tiffGray(false, 3, 2, samples, 2, -1, 0), "rows per strip is 0"},
      {"tooFewStrips", tiffGray(false, 3, 4, samples + samples, 2, 1), "hold 2 of the image's 4 rows"},
      {"stripOutside", tiffGray(false, 3, 2, samples, 2).replace(8 + 6 + 4 + 2 + 5 * 12 + 8, 4, le32(3)),
       "pointer is not resolvable"},
      {"truncated", good.substr(0, good.size() - 6), "count 100 exceeds the 94 bytes left"},
      // Each repeat redid the work of the whole picture.
      {"stripsTwice", twice(good, 279), "has entry 279 more than once"},
      {"photometricTwice", twice(good, 262), "has entry 262 more than once"},
      {"offsetsTwice", twice(good, 273), "has entry 273 more than once"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error = errorOf([&] { readBitmap(row.bytes, esm_IO_TIFF); });
    EXPECT_NE(std::string::npos, error.find(row.fragment)) << error;
  }
  // Other pixel types are refused after the 8 header bytes, which stay.
  for (egr_PixelType type : {egr_LONG_ARGB, egr_SHORT_565_RGB}) {
    egr_Bitmap other;
    other.create(type, 1, 1, 2);
    esm_OutMemStream out(esm_IO_TIFF);
    EXPECT_EQ("ert_NotImplementedError egr_Tiff::write: pixel type '" + std::string(egr_string(type).cStr()) +
                  "' not implemented",
              errorOf([&] { other.write(out); }));
    EXPECT_EQ(8, out.size());
  }
}

TEST_F(CodecTest, PixellessExtentsBeyondTheirBoundAreRefused) {
  // Rows of no columns take no bytes, so no file size bounds their count,
  // yet every copy of the picture walks them: a gray 8-bit file of 0 columns
  // and 0x57040000 rows took minutes to turn into an image. Up to 65536 such
  // rows or columns are read.
  auto bmp = [](int32 wA, int32 hA, uint16 bitsA) {
    std::string palette;
    for (int32 i = 0; bitsA == 8 && i < 256; ++i) palette += std::string(3, static_cast<char>(i)) + '\0';
    return le16(0x4D42) + le32(0x44e) + le32(0) + le32(54 + static_cast<uint32>(palette.size())) + le32(40) +
           le32(static_cast<uint32>(wA)) + le32(static_cast<uint32>(hA)) + le16(1) + le16(bitsA) + le32(0) +
           std::string(20, '\0') + palette;
  };
  struct Row {
    const char* name;
    std::string bytes;
    esm_IOType type;
    std::string error;
  } rows[] = {
      {"bmpRowsOnly", bmp(0, 0x57040000, 8), esm_IO_BMP,
       "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): a picture of 0 x 1459879936 pixels"},
      {"bmpTopDownRowsOnly", bmp(0, -65537, 24), esm_IO_BMP, "a picture of 0 x 65537 pixels"},
      {"bmpColumnsOnly", bmp(65537, 0, 24), esm_IO_BMP, "a picture of 65537 x 0 pixels"},
      {"pgmRowsOnly", "P5 0 1000000000 255\n", esm_IO_PGM, "a picture of 0 x 1000000000 pixels"},
      {"ppmColumnsOnly", "P6 65537 0 255\n", esm_IO_PPM, "a picture of 65537 x 0 pixels"},
      {"tiffRowsOnly", tiffGray(false, 0, 1000000, "", 1000000), esm_IO_TIFF, "a picture of 0 x 1000000 pixels"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error = errorOf([&] { readBitmap(row.bytes, row.type); });
    EXPECT_NE(std::string::npos, error.find(row.error)) << error;
  }
  // An empty picture stays valid, and so do extents up to the bound.
  EXPECT_EQ(0, readBitmap(bmp(0, 0, 24), esm_IO_BMP).height);
  EXPECT_EQ(65536, readBitmap(bmp(0, -65536, 24), esm_IO_BMP).height);
  EXPECT_EQ(5, readBitmap(bmp(5, 0, 24), esm_IO_BMP).width);
  EXPECT_EQ(7, readBitmap("P6 7 0 255\n", esm_IO_PPM).width);
}

TEST_F(CodecTest, TiffWriterLayout) {
  egr_Bitmap rgb = patterned(egr_LONG_RGB, 3, 2);
  std::string bytes = formOf(rgb, esm_IO_TIFF);
  ASSERT_EQ(140u + 18, bytes.size());
  EXPECT_EQ("II" + le16(42) + le32(8) + le16(10), bytes.substr(0, 10));
  EXPECT_EQ(le16(258) + le16(3) + le32(3) + le32(152), bytes.substr(10 + 24, 12));
  EXPECT_EQ(le16(37502) + le16(4) + le32(1) + le32(158), bytes.substr(10 + 9 * 12, 12));
  EXPECT_EQ(le16(8) + le16(8) + le16(8), bytes.substr(152));
  uint32 p = rgb.pixel(0, 0);
  std::string first{static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
  EXPECT_EQ(first, bytes.substr(134, 3));
  egr_Bitmap gray = patterned(egr_BYTE_GRAY, 5, 2);
  EXPECT_EQ(122u + 10, formOf(gray, esm_IO_TIFF).size());
}

}  // namespace
