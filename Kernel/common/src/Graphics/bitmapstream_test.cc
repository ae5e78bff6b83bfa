// The bitmap's text and binary forms, the refusals of the io types without a
// codec, and hostile streams that must fail before anything is allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

class BitmapStreamTest : public testing::Test {
 protected:
  // gtest calls this once before the first test of the suite, so the tests share one
  // initialisation.
  static void SetUpTestSuite() { egr_init(); }
};

// The stream's length is exactly that of the string, which is what lets the tests below present
// data shorter than its header claims.
void readFrom(egr_Bitmap& bitmapA, const std::string& bytesA, esm_IOType typeA) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  bitmapA.read(in);
}

// Fills the whole buffer, row padding included, with bytes that differ from their neighbours: 11,
// 48, 85 and so on, modulo 256. Lost padding or shifted rows therefore show up in a comparison.
egr_Bitmap patterned(egr_PixelType typeA, int32 wA, int32 hA, int32 eA) {
  egr_Bitmap b;
  b.create(typeA, wA, hA, eA);
  for (int32 i = 0; i < b.size(); ++i) b.data[i] = static_cast<uint8>(i * 37 + 11);
  return b;
}

// Copies the int's bytes as they lie in memory, which is little-endian only on a little-endian
// machine, the same assumption the binary form makes.
std::string le32(int32 vA) { return std::string(reinterpret_cast<const char*>(&vA), 4); }

// Pins the text form byte for byte, including the blank after the version and the one after each
// pixel value.
TEST_F(BitmapStreamTest, TextFormIsExact) {
  egr_Bitmap b;
  b.create(egr_BYTE_GRAY, 2, 1, 2);
  b.setPixel(0, 0, 7);
  b.setPixel(1, 0, 255);
  EXPECT_EQ(
      "egr_Bitmap version = 1.00 \n"
      "width =              2\n"
      "height =             1\n"
      "pixel type =         egr_BYTE_GRAY\n"
      "alignment exponent = 2\n"
      "array =              7 255 \n",
      formOf(b));
  // The 16-bit value is written sign-extended: 0xF800 is -2048 as an int16, and 4294965248 as a
  // uint32.
  egr_Bitmap s;
  s.create(egr_SHORT_565_RGB, 1, 1, 2);
  s.setPixel(0, 0, 0xF800);
  EXPECT_NE(std::string::npos, formOf(s).find("array =              4294965248 \n"));
  // With no rows the form ends right after the label, which is 21 characters long, without a line
  // feed.
  egr_Bitmap flat;
  flat.create(egr_LONG_RGB, 3, 0, 2);
  std::string text = formOf(flat);
  EXPECT_EQ("array =              ", text.substr(text.size() - 21));
}

// The loop over the pixel types relies on their enumerators being consecutive from egr_BIT_MASK to
// egr_LONG_ARGB.
TEST_F(BitmapStreamTest, EveryTypeRoundTripsInTextAndBinary) {
  for (int32 type = egr_BIT_MASK; type <= egr_LONG_ARGB; ++type) {
    for (esm_IOType io : {esm_IO_ASCII, esm_IO_OLD_BINARY1, esm_IO_OLD_BINARY2}) {
      SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(io));
      egr_Bitmap b = patterned(static_cast<egr_PixelType>(type), 11, 3, type == egr_BIT_MASK ? 0 : 2);
      egr_Bitmap back;
      readFrom(back, formOf(b, io), io);
      if (io == esm_IO_ASCII) {
        // The text form carries pixels, not padding, which reads as 0.
        for (int32 y = 0; y < 3; ++y) {
          for (int32 x = 0; x < 11; ++x) ASSERT_EQ(b.pixel(x, y), back.pixel(x, y));
        }
        // Equal row lengths show that the alignment survived the text form, although the padding
        // bytes themselves did not travel.
        ASSERT_EQ(b.bytesPerRow, back.bytesPerRow);
        // A gray row of 11 bytes is rounded up to 12, so index 11 is the first row's padding. The
        // pattern put 162 there in the source (11 * 37 + 11 = 418, less 256), so a 0 proves that
        // reading cleared it.
        if (type == egr_BYTE_GRAY) {
          EXPECT_EQ(0, back.data[11]);
        }
      } else {
        EXPECT_TRUE(b == back);  // padding included
      }
    }
  }
}

// Three 16-bit pixels take 6 bytes, which exponent 2 rounds up to 8; two rows make the 16 bytes
// that follow the five header words of version, width, height, pixel type and alignment exponent.
TEST_F(BitmapStreamTest, BinaryFormIsHeaderThenTheWholeBuffer) {
  egr_Bitmap b = patterned(egr_SHORT_555_RGB, 3, 2, 2);
  std::string expected = le32(100) + le32(3) + le32(2) + le32(2) + le32(2) +
                         std::string(reinterpret_cast<const char*>(b.data), 16);
  EXPECT_EQ(expected, formOf(b, esm_IO_OLD_BINARY1));
  // Everything but the type number 9 is plausible, and four data bytes follow, so the refusal is
  // due to the type and not to a short stream.
  std::string badType = le32(100) + le32(1) + le32(1) + le32(9) + le32(2) + std::string(4, '\0');
  egr_Bitmap back;
  EXPECT_EQ("ert_Error ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '9'",
            errorOf([&] { readFrom(back, badType, esm_IO_OLD_BINARY1); }));
  // A create refused for an invalid type leaves that type in the bitmap: the
  // binary form, which no reader takes back, was written as done.
  egr_Bitmap refused = patterned(egr_BYTE_GRAY, 2, 2, 2);
  // errorOf absorbs the exception of this create; what matters is the state it leaves for the two
  // writes below.
  errorOf([&] { refused.create(static_cast<egr_PixelType>(9), 1, 1, 2); });
  for (esm_IOType io : {esm_IO_ASCII, esm_IO_OLD_BINARY1}) {
    SCOPED_TRACE(static_cast<int>(io));
    EXPECT_EQ("ert_Error ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '9'",
              errorOf([&] { formOf(refused, io); }));
  }
}

// The body also shows what the text reader tolerates: single blanks where the writer pads, a
// comment up to the line end, and a hexadecimal value, 0x2A being 42.
TEST_F(BitmapStreamTest, VersionsUpToOneAreRead) {
  std::string body = "width = 1 height = 1 pixel type = egr_BYTE_GRAY alignment exponent = 0 array = 0x2A";
  for (const char* version : {"0.99", "1.00", "1.0"}) {
    SCOPED_TRACE(version);
    egr_Bitmap b;
    readFrom(b, std::string("egr_Bitmap version = ") + version + " # comment\n" + body, esm_IO_ASCII);
    EXPECT_EQ(42u, b.pixel(0, 0));
  }
  // The text body is the one accepted above and the binary header describes an empty 0 x 0 bitmap,
  // so the newer version is the only reason left for an error.
  egr_Bitmap b;
  EXPECT_NE("(no error)", errorOf([&] { readFrom(b, "egr_Bitmap version = 1.01\n" + body, esm_IO_ASCII); }));
  EXPECT_NE("(no error)",
            errorOf([&] { readFrom(b, le32(101) + le32(0) + le32(0) + le32(1) + le32(0), esm_IO_OLD_BINARY1); }));
}

TEST_F(BitmapStreamTest, HostileSizesFailBeforeAllocation) {
  // Each row breaks one check. For the padding row, 5 pixels of 4 bytes are rounded up to 2^29
  // bytes, three such rows make 1610612736, and less the 60 bytes of values that leaves
  // 1610612676. The row short by one needs 4 bytes and has 3. The last text row claims 10000
  // values, at least 20000 characters at a digit and a blank each, and offers three.
  struct Row {
    const char* name;
    std::string bytes;
    esm_IOType io;
    const char* fragment;
  } rows[] = {
      {"binaryHuge", le32(100) + le32(40000) + le32(40000) + le32(4) + le32(2), esm_IO_OLD_BINARY1, "need more than"},
      // The text form carries no padding: only the stream's values back it.
      {"textPaddingBeyondBound",
       "egr_Bitmap version = 1.00 width = 5 height = 3 pixel type = egr_LONG_RGB alignment exponent = 29 array = 1 2",
       esm_IO_ASCII, "1610612676 bytes of row padding exceed the 268435456 bytes the text form may leave unwritten"},
      {"binaryBeyondData", le32(100) + le32(1000) + le32(1000) + le32(1) + le32(0) + "abc", esm_IO_OLD_BINARY1,
       "exceeds the 3 bytes left"},
      {"binaryShortByOne", le32(100) + le32(2) + le32(2) + le32(1) + le32(0) + "abc", esm_IO_OLD_BINARY1,
       "exceeds the 3 bytes left"},
      {"binaryNegative", le32(100) + le32(-2) + le32(2) + le32(1) + le32(0), esm_IO_OLD_BINARY1, "negative size"},
      {"binaryExponent", le32(100) + le32(2) + le32(2) + le32(1) + le32(31), esm_IO_OLD_BINARY1,
       "alignment exponent 31"},
      {"textBeyondData",
       "egr_Bitmap version = 1.00 width = 100 height = 100 pixel type = egr_BYTE_GRAY alignment exponent = 2 "
       "array = 1 2 3",
       esm_IO_ASCII, "exceeds the"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egr_Bitmap b;
    std::string error = errorOf([&] { readFrom(b, row.bytes, row.io); });
    EXPECT_NE(std::string::npos, error.find(row.fragment)) << error;
    // The bitmap is new in each pass, so a null buffer shows that the refused read left no
    // allocation behind.
    EXPECT_EQ(nullptr, b.data);
  }
}

TEST_F(BitmapStreamTest, RowsWithoutPixelsCostNothing) {
  // A 0-pixel-wide bitmap of two billion rows holds no byte: reading and
  // writing it must not walk its rows.
  egr_Bitmap b;
  // Zero width makes both the padding and the bytes required of the stream 0, so the size checks
  // let this header through despite its height.
  readFrom(b, "egr_Bitmap version = 1.00 width = 0 height = 2000000000 pixel type = egr_LONG_RGB alignment exponent = 2 "
           "array = ", esm_IO_ASCII);
  EXPECT_EQ(2000000000, b.height);
  EXPECT_EQ(0, b.size());
  std::string text = formOf(b);
  EXPECT_EQ("array =              ", text.substr(text.size() - 21));
  // Scaling and the transparency test must skip the empty rows too, the latter even when asked
  // about the largest region int32 can name.
  for (egr_PixelType type : {egr_LONG_ARGB, egr_BIT_MASK}) {
    egr_Bitmap rows;
    rows.create(type, 0, 2000000000, 2);
    rows *= 2.0f;
    EXPECT_FALSE(rows.isTransparent(0, 0, INT32_MAX, INT32_MAX));
  }
  // The binary form of this bitmap is its header alone, and that is enough to restore the row
  // count.
  egr_Bitmap back;
  readFrom(back, formOf(b, esm_IO_OLD_BINARY1), esm_IO_OLD_BINARY1);
  EXPECT_TRUE(back == b);
  // A picture file holds nothing that bounds such rows: its writers refuse
  // it before writing anything.
  for (esm_IOType io : {esm_IO_BMP, esm_IO_TIFF, esm_IO_PPM}) {
    SCOPED_TRACE(io);
    EXPECT_NE(std::string::npos,
              errorOf([&] { formOf(b, io); }).find("a picture of 0 x 2000000000 pixels has an extent without pixels"));
  }
}

TEST_F(BitmapStreamTest, TextFormHoldsRowPaddingToItsBound) {
  // Under the bound the padding reads back: 2 rows of 2^26 bytes at
  // exponent 26; 5 such rows (2^28 + 2^26 bytes less the values') are refused
  // before anything is allocated.
  egr_Bitmap b;
  // Two rows of 67108864 bytes hold 8 bytes of values, so about 134 million bytes of padding stay
  // below the bound of 268435456.
  b.create(egr_LONG_RGB, 1, 2, 26);
  // Equality covers the padding, and the text form restores it as 0; without this the comparison
  // below would depend on what the new buffer happened to contain.
  memset(b.data, 0, static_cast<size_t>(b.bytesPerRow) * 2);  // the padding, as reading leaves it
  b.setPixel(0, 0, 0x123456);
  b.setPixel(0, 1, 0x654321);
  egr_Bitmap back;
  readFrom(back, formOf(b), esm_IO_ASCII);
  EXPECT_TRUE(back == b);
  EXPECT_EQ(0x654321u, back.pixel(0, 1));
  // Five rows of 2^26 bytes are 335544320, less 20 bytes of values: 335544300.
  EXPECT_NE(std::string::npos,
            errorOf([&] {
              readFrom(back,
                       "egr_Bitmap version = 1.00 width = 1 height = 5 pixel type = egr_LONG_RGB alignment exponent = "
                       "26 array = 1 2 3 4 5",
                       esm_IO_ASCII);
            }).find("335544300 bytes of row padding exceed the 268435456"));
  // Beyond it the writer refuses what the reader would: one row of 2^30
  // bytes, over a buffer of ours that the refusal never reads.
  uint32 pixel = 0;
  egr_Bitmap wide;
  // The layout claims 2^30 bytes over a variable of four. This works only because writeText checks
  // the padding before it fetches any pixel, so that check must stay ahead of the pixel loop.
  wide.create(&pixel, egr_LONG_RGB, 1, 1, 30);
  EXPECT_NE(std::string::npos, errorOf([&] { formOf(wide); }).find("bytes of row padding exceed the 268435456"));
}

TEST_F(BitmapStreamTest, PictureFilesKeepPixellessExtentsUpToTheirBound) {
  // Up to the bound a picture without pixels in one direction is written and
  // reads back with both extents; one more is refused by writer and reader.
  struct Row {
    egr_PixelType type;
    esm_IOType io;
  };
  // PGM is paired with gray and PPM with egr_LONG_RGB because write refuses other pixel types for
  // them, which would hide the bound under test.
  const Row rows[] = {{egr_BYTE_GRAY, esm_IO_BMP}, {egr_LONG_RGB, esm_IO_BMP}, {egr_BYTE_GRAY, esm_IO_TIFF},
                      {egr_LONG_RGB, esm_IO_TIFF}, {egr_BYTE_GRAY, esm_IO_PGM}, {egr_LONG_RGB, esm_IO_PPM}};
  const int32 kBound = 65536;
  for (const Row& row : rows) {
    for (bool wide : {false, true}) {
      // The bound itself is still allowed, so 65536 must pass here and 65537 fail below.
      for (int32 extent : {7, kBound}) {
        SCOPED_TRACE(testing::Message() << row.io << " " << row.type << " wide " << wide << " extent " << extent);
        egr_Bitmap b;
        b.create(row.type, wide ? extent : 0, wide ? 0 : extent, 2);
        egr_Bitmap back;
        // Comparing with the no-error text makes a failure print the exception's message.
        EXPECT_EQ("(no error)", errorOf([&] { readFrom(back, formOf(b, row.io), row.io); }));
        EXPECT_EQ(b.width, back.width);
        EXPECT_EQ(b.height, back.height);
      }
      egr_Bitmap over;
      over.create(row.type, wide ? kBound + 1 : 0, wide ? 0 : kBound + 1, 2);
      EXPECT_NE(std::string::npos, errorOf([&] { formOf(over, row.io); }).find("an extent without pixels beyond 65536"));
    }
  }
  // Readers: the same bound on a file that claims one more row.
  egr_Bitmap b;
  b.create(egr_LONG_RGB, 0, kBound, 2);
  std::string file = formOf(b, esm_IO_BMP);
  int32 rows32 = kBound + 1;
  // In a BMP file the height is the 4-byte field at offset 22, after the 14-byte file header and
  // the info header's size and width. Patching it yields a file that the writer itself would
  // refuse to produce.
  file.replace(22, 4, reinterpret_cast<const char*>(&rows32), 4);
  egr_Bitmap back;
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(back, file, esm_IO_BMP); }).find("0 x 65537 pixels has an extent without pixels"));
  // The PPM header is complete and zero columns need no pixel bytes, so only the extent can be at
  // fault.
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, "P6\n0 65537\n255\n", esm_IO_PPM); })
                                   .find("0 x 65537 pixels has an extent without pixels"));
}

TEST_F(BitmapStreamTest, IoTypesWithoutACodecAreRefused) {
  egr_Bitmap b = patterned(egr_BYTE_GRAY, 2, 2, 2);
  // The expected texts begin with the exception's class, so the table also pins which class is
  // thrown: reading raises ert_NotImplementedError throughout, while writing raises esm_Error for
  // some types.
  struct Row {
    esm_IOType io;
    const char* read;
    const char* write;
  } rows[] = {
      {esm_IO_BINARY,
       "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given io type",
       "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type"},
      {esm_IO_OLD_BINARY3,
       "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given io type",
       "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type"},
      {esm_IO_JPEG,
       "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given io type",
       "ert_NotImplementedError esm_OutStream& egr_Bitmap::writeJpg( esm_OutStream& outA, int32 qualityA ) const: not "
       "implemented for given io type"},
      {static_cast<esm_IOType>(9),
       "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given io type",
       "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const:\nCreation of LZW image types is diabled"},
      {esm_IO_GIF,
       "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for GIF format",
       "ert_NotImplementedError esm_OutStream& egr_Bitmap::write(esm_OutStream& outA ) const: GIF format is not "
       "supported yet "},
      {esm_IO_PNG,
       "ert_NotImplementedError esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for PNG format",
       "ert_NotImplementedError esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: PNG format is not "
       "implemented"},
      {esm_IO_PCX,
       "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given io type",
       "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type"},
      {static_cast<esm_IOType>(17),
       "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given io type",
       "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.io));
    egr_Bitmap back;
    // The bytes are a well-formed 1 x 1 binary PGM, the same for each row, so the refusal comes
    // from the stream's io type and not from its content.
    EXPECT_EQ(row.read, errorOf([&] { readFrom(back, "P5 1 1 255\n\x01", row.io); }));
    EXPECT_EQ(row.write, errorOf([&] { formOf(b, row.io); }));
  }
  // The LZW flag has to be tested by a direct call, since write passes false to writeTiff and
  // refuses io type 9 by itself with a different text.
  EXPECT_EQ("esm_Error esm_OutStream& egr_Bitmap::writeTiff( esm_OutStream& outA, bool lzwCmprA ) const:\nCreation "
            "of LZW image types is diabled",
            errorOf([&] {
              esm_OutMemStream out(esm_IO_TIFF);
              b.writeTiff(out, true);
            }));
}

}  // namespace
