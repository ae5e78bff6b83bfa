// The image info record: defaults and their text form, both stream forms,
// the image tag's line rules, version checks, tolerant equality, free and
// the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;

class ImageInfoTest : public eim_test::ImageTest {};

std::string textOf(const eim_ImageInfo& infoA) {
  ert_TmplArr<uint8> bytes;
  infoA.writeToByteArr(bytes, esm_IO_ASCII);
  return std::string(bytes.data, bytes.data + bytes.size());
}

eim_ImageInfo readBack(const eim_ImageInfo& infoA, esm_IOType typeA) {
  ert_TmplArr<uint8> bytes;
  infoA.writeToByteArr(bytes, typeA);
  eim_ImageInfo back;
  back.readFromByteArr(bytes, typeA);
  return back;
}

eim_ImageInfo readText(const std::string& textA) {
  ert_TmplArr<uint8> bytes;
  bytes.size(static_cast<int32>(textA.size()));
  for (size_t i = 0; i < textA.size(); ++i) bytes.data[i] = static_cast<uint8>(textA[i]);
  eim_ImageInfo back;
  back.readFromByteArr(bytes, esm_IO_ASCII);
  return back;
}

TEST_F(ImageInfoTest, DefaultsAndTheirTextForm) {
  eim_ImageInfo info;
  EXPECT_EQ(info.sequenceNumberE, -1);
  EXPECT_EQ(info.recordKind(), 106);
  EXPECT_GT(info.acquisitionTimeE.seconds, 1.0e9);
  std::string text = textOf(info);
  for (const char* line : {"eim_ImageInfo version = 2.00 \n", "\nimage tag =        \n", "\nid =               0\n",
                           "\nsequence number =  -1\n", "\nsequence counter = 0\n", "\nimage number =     0\n",
                           "\nbounding box:\n", "\nbounding polygon =\n", "\ncamera param:\n", "\nprincipal matrix:\n",
                           "\nconfidence =  0\n", "\nbackground suppression =  false\n",
                           "\nhistogram equalization =  false\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  EXPECT_EQ(text.rfind("eim_ImageInfo ", 0), 0u);
  EXPECT_LT(text.find("acquisition time = "), text.find("image tag ="));
  eim_ImageInfo back = readText(text);
  back.acquisitionTimeE = info.acquisitionTimeE;  // the text form keeps whole seconds
  EXPECT_TRUE(back == info);
  EXPECT_EQ(back.principalMatrixE.yy, 1);
  EXPECT_EQ(back.principalMatrixE.xy, 0);
}

TEST_F(ImageInfoTest, TagsThroughBothForms) {
  struct Case {
    const char* tag;
    const char* fromText;
  };
  const Case cases[] = {
      {"left camera 2", "left camera 2"},
      {"  indented", nullptr},     // the reader skips blanks before the tag: refused when written
      {"two\nlines", nullptr},     // the text form would end the tag at the line: refused when written
      {"two\rlines", nullptr},     // a carriage return would end it the same way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    eim_ImageInfo info;
    info.imageTagE = ebs_String(c.tag);
    info.acquisitionTimeE.seconds = 1234567890;
    info.sequenceCounterE = 12;
    info.principalMatrixE.xz = -2.5f;
    info.boundingPolygonE = ets_FloatRect(0, 1, 2, 3);
    info.backgroundSuppressionE = true;
    EXPECT_STREQ(readBack(info, esm_IO_BINARY).imageTagE.cStr(), c.tag);
    EXPECT_TRUE(readBack(info, esm_IO_BINARY) == info);
    if (c.fromText == nullptr) {
      EXPECT_NE(errorOf([&] { readBack(info, esm_IO_ASCII); }).find("which the text form cannot carry"),
                std::string::npos);
      continue;
    }
    eim_ImageInfo back = readBack(info, esm_IO_ASCII);
    EXPECT_STREQ(back.imageTagE.cStr(), c.fromText);
    if (std::string(c.tag) == c.fromText) {
      EXPECT_TRUE(back == info);
    }
  }
  // The binary reader ends the tag at a zero byte, and read the rest of such
  // a tag as the fields after it: the binary writer refuses it. The text form
  // ends the tag at its line only, so it carries the zero byte and the bytes
  // after it (it used to write the tag up to that byte and lose the rest).
  eim_ImageInfo zero;
  zero.imageTagE.append("a\0b", 3);
  zero.idE = 7;
  EXPECT_NE(errorOf([&] { readBack(zero, esm_IO_BINARY); }).find("holds a zero byte, which the binary form cannot carry"),
            std::string::npos);
  eim_ImageInfo back = readBack(zero, esm_IO_ASCII);
  EXPECT_EQ(std::string(back.imageTagE.cStr(), static_cast<size_t>(back.imageTagE.length)), std::string("a\0b", 3));
  EXPECT_EQ(back.idE, 7);
}

TEST_F(ImageInfoTest, TagEndsAtEitherLineEnd) {
  eim_ImageInfo info;
  info.imageTagE = ebs_String("cam 1");
  info.idE = 7;
  const std::string text = textOf(info);
  const std::string line = "image tag =        cam 1\n";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  // Files from other systems end their lines with CR LF or with a lone CR.
  for (const char* end : {"\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    std::string edited = text;
    edited.replace(at + line.size() - 1, 1, end);
    eim_ImageInfo back = readText(edited);
    EXPECT_STREQ(back.imageTagE.cStr(), "cam 1");
    EXPECT_EQ(back.idE, 7);
  }
}

TEST_F(ImageInfoTest, BinaryLayoutPutsTheTagBeforeTheTime) {
  eim_ImageInfo info;
  info.imageTagE = ebs_String("ab");
  info.acquisitionTimeE.seconds = 0.5;
  info.idE = 0x01020304;
  ert_TmplArr<uint8> bytes;
  info.writeToByteArr(bytes, esm_IO_BINARY);
  ASSERT_GT(bytes.size(), 40);
  EXPECT_EQ(bytes.data[0], 0);
  EXPECT_EQ(bytes.data[6], 200);  // version as int32
  EXPECT_EQ(std::string(bytes.data + 10, bytes.data + 13), std::string("ab\0", 3));
  double seconds;
  memcpy(&seconds, bytes.data + 13, 8);
  EXPECT_EQ(seconds, 0.5);
  EXPECT_EQ(bytes.data[21], 4);
  EXPECT_EQ(bytes.data[bytes.size() - 2], 0);
  EXPECT_EQ(bytes.data[bytes.size() - 1], 0);
}

TEST_F(ImageInfoTest, VersionsUpToTwoAreRead) {
  eim_ImageInfo info;
  info.idE = 5;
  info.acquisitionTimeE.seconds = 1234567890;
  std::string text = textOf(info);
  std::string older = text, newer = text;
  older.replace(older.find("2.00"), 4, "1.00");
  newer.replace(newer.find("2.00"), 4, "2.01");
  EXPECT_EQ(readText(older).idE, 5);
  EXPECT_NE(errorOf([&] { readText(newer); }).find("eim_ImageInfo"), std::string::npos);
  std::string misspelt = text;
  misspelt.replace(misspelt.find("image number"), 5, "imagE");
  EXPECT_FALSE(errorOf([&] { readText(misspelt); }).empty());
}

TEST_F(ImageInfoTest, Equality) {
  eim_ImageInfo a;
  a.confidenceE = 1000;
  eim_ImageInfo b(a);
  EXPECT_TRUE(a == b);
  b.confidenceE = 1000.09;
  EXPECT_TRUE(a == b);
  b.confidenceE = 1000.2;
  EXPECT_FALSE(a == b);
  b = a;
  b.acquisitionTimeE.seconds += 1e-6;
  EXPECT_FALSE(a == b);
  b = a;
  b.imageTagE = ebs_String("x");
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a.operator==(eim_Camera()));
  // Beyond the finite numbers the confidences must be the same value: the
  // relative tolerance took an infinite or NaN confidence as equal to any.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Pair {
    double a, b;
    bool equal;
  };
  const Pair pairs[] = {
      {inf, -inf, false}, {inf, 5, false}, {-inf, 0, false}, {nan, 0.5, false},
      {0, nan, false},    {inf, inf, true}, {nan, nan, true},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(testing::Message() << p.a << " against " << p.b);
    a.confidenceE = p.a;
    b = a;
    b.confidenceE = p.b;
    EXPECT_EQ(a == b, p.equal);
  }
}

TEST_F(ImageInfoTest, FreeKeepsNumbersAndFlags) {
  eim_ImageInfo info;
  info.idE = 3;
  info.imageNumberE = 9;
  info.confidenceE = 0.5;
  info.histogramEqualizationE = true;
  info.imageTagE = ebs_String("tag");
  info.boundingPolygonE = ets_FloatRect(0, 0, 1, 1);
  info.boundingBoxE.set(0, 0, 4, 4);
  eim_ImageInfo kept(info);
  info.free();
  EXPECT_EQ(info.imageTagE.length, 0);
  EXPECT_EQ(info.boundingPolygonE.size(), 0);
  kept.imageTagE = ebs_String();
  kept.boundingPolygonE.free();
  EXPECT_TRUE(info == kept);
}

TEST_F(ImageInfoTest, AssignmentsAndRefusals) {
  eim_ImageInfo info;
  info.imageTagE = ebs_String("self");
  info.idE = 4;
  const eim_ImageInfo& same = info;
  info = same;
  EXPECT_STREQ(info.imageTagE.cStr(), "self");
  EXPECT_EQ(info.idE, 4);
  ebs_Object& asObject = info;
  EXPECT_EQ(errorOf([&] { asObject = eim_Camera(); }),
            "ert_Error ebs_Object& eim_ImageInfo::operator=( const ebs_Object& objectA ): cannot convert class "
            "'eim_Camera&' into "
            "'eim_ImageInfo&'");
  EXPECT_EQ(info.idE, 4);
  EXPECT_FALSE(errorOf([] { eim_ImageInfo bad((eim_Camera())); }).empty());
  eim_ImageInfo fromObject(static_cast<const ebs_Object&>(info));
  EXPECT_TRUE(fromObject == info);
}

}  // namespace
