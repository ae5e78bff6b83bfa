// The enumerations' text names: every named value through a string and a
// text stream, the q/g spelling of the stereo luminance-chrominance type,
// unnamed values and near-miss texts, and replacement rather than appending.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/imagetypes.h"

namespace {

using fa_test::errorOf;

// Type has to be named at the call, as the rows carry plain int32 and it cannot be deduced. Each
// row goes through a string first, then twice through one ASCII stream, so the reader must stop at
// the end of the first name and still find the second.
template <class Type>
void expectRoundTrips(std::initializer_list<std::pair<int32, const char*>> rowsA) {
  for (const auto& row : rowsA) {
    SCOPED_TRACE(row.second);
    // The cast from the raw number pins the numeric values too: an enumerator that moved to
    // another number would show the wrong name here.
    Type value = static_cast<Type>(row.first);
    EXPECT_STREQ(eim_string(value).cStr(), row.second);
    // -77 is in none of the tables, so a parse that returned without storing anything fails the
    // comparison.
    Type back = static_cast<Type>(-77);
    ebs_String(row.second) >> back;
    EXPECT_EQ(back, value);

    esm_OutMemStream out(esm_IO_ASCII);
    out << value;
    // The stream operator adds no separator of its own, so the test writes one; the text must come
    // out as "ByteImage \nByteImage" for the first row.
    out.write(" \n");
    out << value;
    std::string text = fa_test::bytesOf(out);
    EXPECT_EQ(text, std::string(row.second) + " \n" + row.second);
    esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
    Type first = static_cast<Type>(-77), second = static_cast<Type>(-77);
    in >> first >> second;
    EXPECT_EQ(first, value);
    EXPECT_EQ(second, value);
  }
}

TEST(ImageTypesTest, EveryNamedValueRoundTrips) {
  // The image types combine a low byte for the pixel class with the bits 0x100 (pyramidal), 0x200
  // (stereo) and 0x400 (sequence): 0x609 is 0x400 + 0x200 + 9, a stereo sequence of
  // SegmLCByteImage. Only the listed combinations have names.
  expectRoundTrips<eim_ImageType>({{1, "ByteImage"},
                                   {2, "FloatImage"},
                                   {3, "ComplexImage"},
                                   {4, "AbsPhaseImage"},
                                   {5, "JetImage"},
                                   {6, "RGBByteImage"},
                                   {7, "RGBFloatImage"},
                                   {8, "UVByteImage"},
                                   {9, "SegmLCByteImage"},
                                   {10, "IntImage"},
                                   {11, "ShortImage"},
                                   {0x100, "PyramidalImage"},
                                   {0x101, "PyramidalByteImage"},
                                   {0x200, "StereoImage"},
                                   {0x201, "StereoByteImage"},
                                   {0x206, "StereoRGBByteImage"},
                                   {0x208, "StereoUVByteImage"},
                                   {0x209, "StereoSeqmLCByteImage"},
                                   {0x301, "StereoPyramidalByteImage"},
                                   {0x400, "ImageSequence"},
                                   {0x401, "ByteImageSequence"},
                                   {0x402, "FloatImageSequence"},
                                   {0x406, "RGBByteImageSequence"},
                                   {0x409, "SegmLCByteImageSequence"},
                                   {0x40B, "ShortImageSequence"},
                                   {0x601, "StereoByteImageSequence"},
                                   {0x606, "StereoRGBByteImageSequence"},
                                   {0x609, "StereoSegmLCByteImageSequence"}});
  expectRoundTrips<eim_CompressionType>({{1, "eim_UNCOMPRESSED"}, {2, "eim_4x4_PATCH"}});
  expectRoundTrips<eim_YuvSampleType>({{1, "UVSampleFast"}, {2, "UVSampleSmooth"}});
  // Zero is a named value here and in the pixel average type; the other tables start at 1.
  expectRoundTrips<eim_CameraType>(
      {{0, "CameraDetect"}, {1, "SingleRobotics"}, {2, "SingleSonySetup1"}, {3, "StereoSonySetup1"}});
  expectRoundTrips<eim_StereoComponent>({{1, "LeftImage"}, {2, "RightImage"}});
  expectRoundTrips<eim_PixelAvgType>({{0, "PixelAvgBackground"}, {1, "PixelAvgNodes"}});
  expectRoundTrips<eim_BackgrSupprType>({{1, "ToneDownBckSpp"}});
}

TEST(ImageTypesTest, UnnamedValuesRaiseAndLeaveTheStringAlone) {
  // The stream form is held to the same message, with the string operator's signature in it, as
  // the string form.
  const std::string undefinedImage =
      "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA ): undefined image type";
  // 0 lies below the first name and 12 just past ShortImage (11). The other three join parts that
  // are named singly but not together: 0x102 is 0x100 with FloatImage's 2.
  for (int32 value : {0, 12, 0x102, 0x202, 0x403}) {
    SCOPED_TRACE(value);
    ebs_String text("kept");
    EXPECT_EQ(errorOf([&] { text << static_cast<eim_ImageType>(value); }), undefinedImage);
    // The value must be looked up before the string is touched, or a refused one would wipe the
    // caller's text.
    EXPECT_STREQ(text.cStr(), "kept");
    esm_OutMemStream out(esm_IO_ASCII);
    EXPECT_EQ(errorOf([&] { out << static_cast<eim_ImageType>(value); }), undefinedImage);
    EXPECT_EQ(out.size(), 0);
  }
  EXPECT_EQ(errorOf([] { eim_string(static_cast<eim_CompressionType>(0)); }),
            "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA ): undefined "
            "compression type");
  EXPECT_EQ(errorOf([] { eim_string(static_cast<eim_YuvSampleType>(0)); }),
            "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_YuvSampleType yuvSampleTypeA ): undefined UV "
            "sample type");
  EXPECT_EQ(errorOf([] { eim_string(static_cast<eim_StereoComponent>(0)); }),
            "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_StereoComponent stereoComponentA ): undefined "
            "stereo component");
  EXPECT_EQ(errorOf([] { eim_string(static_cast<eim_BackgrSupprType>(2)); }),
            "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_BackgrSupprType backgrSupprTypeA ): undefined "
            "background suppression type");
  // Zero would name CameraDetect, so the unnamed value is the first one past StereoSonySetup1 (3).
  EXPECT_EQ(errorOf([] { eim_string(static_cast<eim_CameraType>(4)); }),
            "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_CameraType cameraTypeA ): undefined camera "
            "type");
  EXPECT_EQ(errorOf([] { eim_string(static_cast<eim_PixelAvgType>(2)); }),
            "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA ): undefined pixel "
            "average type");
}

TEST(ImageTypesTest, OnlyTheWholeExactNameParses) {
  // In turn: no text, wrong case, a leading blank, a trailing blank, a mere prefix, and the g
  // spelling of 0x209, whose name is written with a q.
  for (const char* text : {"", "byteimage", " ByteImage", "ByteImage ", "Byte", "StereoSegmLCByteImage"}) {
    SCOPED_TRACE(text);
    // None of the texts names this start value, so finding it afterwards shows that a failed parse
    // stores nothing.
    eim_ImageType value = eim_SHORT_IMAGE;
    EXPECT_EQ(errorOf([&] { ebs_String(text) >> value; }),
              std::string("ert_Error const ebs_String& operator>>( const ebs_String& stringA, eim_ImageType& "
                          "imageTypeA ): could not parse '") +
                  text + "'");
    EXPECT_EQ(value, eim_SHORT_IMAGE);
  }
  // A name followed by a zero byte and more is not the name, in a string
  // and as a stream token.
  ebs_String withZero("ByteImage");
  // The literal is a zero byte and the letter x; the explicit length 2 is needed because a C
  // string would end at the zero.
  withZero.append("\0x", 2);
  eim_ImageType value = eim_SHORT_IMAGE;
  // The search stops before the closing quote, so it does not fix how the message shows what
  // follows the zero byte.
  EXPECT_NE(errorOf([&] { withZero >> value; }).find("could not parse 'ByteImage"), std::string::npos);
  // 13 characters of the name, the zero byte and the newline make 15; without the count the string
  // would end at the zero.
  const std::string token("eim_4x4_PATCH\0\n", 15);
  esm_InMemStream in(token.data(), static_cast<int64>(token.size()), esm_IO_ASCII);
  eim_CompressionType type = eim_UNCOMPRESSED;
  EXPECT_NE(errorOf([&] { in >> type; }).find("could not parse 'eim_4x4_PATCH"), std::string::npos);
  EXPECT_EQ(value, eim_SHORT_IMAGE);
  EXPECT_EQ(type, eim_UNCOMPRESSED);
  eim_PixelAvgType avg = eim_PIXEL_AVG_NODES;
  EXPECT_EQ(errorOf([&] { ebs_String("Nodes") >> avg; }),
            "ert_Error const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA ): "
            "could not parse 'Nodes'");
}

TEST(ImageTypesTest, WritingIntoAStringReplacesItsText) {
  ebs_String text("RGBByteImage");
  // The old text is itself a type name; appending would leave "RGBByteImageShortImage".
  text << eim_SHORT_IMAGE;
  EXPECT_STREQ(text.cStr(), "ShortImage");
}

TEST(ImageTypesTest, StreamTokensNeedASeparator) {
  // After a label the reader skips blanks; a name glued to other characters
  // is one longer token.
  const std::string text = "compression type = eim_4x4_PATCH\n";
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  // This consumes the label up to the equals sign, so the blank before the name is left for the
  // next read to skip.
  in.expect("compression type =");
  eim_CompressionType type = eim_UNCOMPRESSED;
  in >> type;
  EXPECT_EQ(type, eim_4x4_PATCH);

  esm_OutMemStream out(esm_IO_ASCII);
  out << eim_BYTE_IMAGE;
  // The stream now holds "ByteImagex". A reader that matched only the start of the token would
  // take it for ByteImage and change the value below.
  out.write("x");
  std::string glued = fa_test::bytesOf(out);
  esm_InMemStream gluedIn(glued.data(), static_cast<int64>(glued.size()), esm_IO_ASCII);
  eim_ImageType value = eim_INT_IMAGE;
  EXPECT_NE(errorOf([&] { gluedIn >> value; }).find("could not parse 'ByteImagex'"), std::string::npos);
  EXPECT_EQ(value, eim_INT_IMAGE);
}

}  // namespace
