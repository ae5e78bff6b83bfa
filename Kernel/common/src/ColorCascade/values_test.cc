// The small value classes of the ColorCascade library: patch size, patch
// buffer, opinion and pose specification (their stored forms, the compact
// size form, the opinion's rating, the pose's roll, mirror, overlap and
// containment, and the refusals).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/ColorCascade/patchsize.h"
#include "Kernel/common/src/ColorCascade/specs.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

class ColorValuesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

template <class Type>
Type readBack(const ert_TmplArr<uint8>& bytesA, esm_IOType typeA) {
  Type back;
  back.readFromByteArr(bytesA, typeA);
  return back;
}

template <class Type>
Type viaStream(const Type& objectA, esm_IOType typeA) {
  ert_TmplArr<uint8> bytes;
  objectA.writeToByteArr(bytes, typeA);
  return readBack<Type>(bytes, typeA);
}

TEST_F(ColorValuesTest, PatchSizeForms) {
  EXPECT_EQ("vcf_PatchSize 1.00\nwidth =  24\nheight = 16\n", formOf(vcf_PatchSize(24, 16)));
  // The compact form, with or without blanks, reads no tag or version.
  for (const char* text : {"(24,24)", " ( 24 , 24 ) "}) {
    SCOPED_TRACE(text);
    vcf_PatchSize size;
    size.readFromString(text);
    EXPECT_EQ(24, size.widthE);
    EXPECT_EQ(24, size.heightE);
  }
  vcf_PatchSize old;
  old.readFromString("vcf_PatchSize 0.50\nwidth = -7 height = 9\n");
  EXPECT_EQ(-7, old.widthE);
  EXPECT_EQ(9, old.heightE);
  EXPECT_NE("(no error)", errorOf([] { vcf_PatchSize().readFromString("vcf_PatchSize 1.01\nwidth = 1 height = 1\n"); }));
  vcf_PatchSize bin = viaStream(vcf_PatchSize(-5, 2147483647), esm_IO_BINARY);
  EXPECT_EQ(-5, bin.widthE);
  EXPECT_EQ(2147483647, bin.heightE);
  // Equality is by class; free keeps the values.
  vcf_PatchSize a(24, 24);
  a.free();
  EXPECT_EQ(24, a.widthE);
  EXPECT_TRUE(a == vcf_PatchSize(16, 16));
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(vcf_Opinion()));
}

TEST_F(ColorValuesTest, AssigningAForeignClassNamesBoth) {
  vcf_Specs specs;
  specs.rollE = 5.0f;
  vcf_Opinion opinion;
  struct Case {
    ebs_Object* target;
    const char* name;
  } cases[] = {{new vcf_PatchSize(), "vcf_PatchSize"},
               {new vcf_PatchBuf(), "vcf_PatchBuf"},
               {new vcf_Specs(), "vcf_Specs"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string("ert_Error ebs_Object& ") + c.name +
                  "::operator=( const ebs_Object& objectA ) : cannot convert class 'vcf_Opinion&' into '" + c.name +
                  "&'",
              errorOf([&] { *c.target = static_cast<const ebs_Object&>(opinion); }));
    delete c.target;
  }
  EXPECT_EQ("ert_Error ebs_Object& vcf_Opinion::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vcf_Specs&' into 'vcf_Opinion&'",
            errorOf([&] { static_cast<ebs_Object&>(opinion) = static_cast<const ebs_Object&>(specs); }));
  // Through the checked assignment a matching class copies.
  vcf_Specs copy(static_cast<const ebs_Object&>(specs));
  EXPECT_EQ(5.0f, copy.rollE);
}

TEST_F(ColorValuesTest, PatchBufForms) {
  EXPECT_EQ("vcf_PatchBuf 1.00\nlin = ebs_IntArr size = 0 (  )\nsqr = ebs_IntArr size = 0 (  )\n",
            formOf(vcf_PatchBuf()));
  vcf_PatchBuf buf;
  for (int32 v : {1, -2, 3}) buf.linE.pushBack(v);
  buf.sqrE.pushBack(9);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vcf_PatchBuf back = viaStream(buf, type);
    EXPECT_TRUE(back.linE == buf.linE);
    EXPECT_TRUE(back.sqrE == buf.sqrE);
  }
  // Self-assignment and free keep the storage a patch may point into.
  const int32* data = buf.linE.data;
  buf = buf;
  buf.free();
  EXPECT_EQ(data, buf.linE.data);
  EXPECT_EQ(3, buf.linE.size());
}

TEST_F(ColorValuesTest, OpinionRatingAndForms) {
  struct Case {
    uint32 stage, stages;
    int32 status;
    float confidence;
    double rating;
  } cases[] = {
      {0, 0, 0, 0.0f, 0.5},
      {3, 5, -1, 1000.0f, 3.0 + 1.0 / (1.0 + std::exp(-1.0))},
      {3, 5, 1, 1000.0f, 5.0 + 1.0 / (1.0 + std::exp(-1.0))},
      {3, 5, 0, -1000.0f, 3.0 + 1.0 / (1.0 + std::exp(1.0))},
      {2, 9, 0, 1e9f, 3.0},
      {2, 9, 0, -1e30f, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confidence);
    vcf_Opinion o;
    o.stageE = c.stage;
    o.stagesE = c.stages;
    o.statusE = c.status;
    o.confidenceE = c.confidence;
    EXPECT_NEAR(c.rating, o.rating(), 1e-12);
  }
  vcf_Opinion o;
  o.activityE = 0.1f;
  o.stageE = 4294967295u;
  o.stagesE = 7;
  o.statusE = -1;
  o.confidenceE = -3.5e-20f;
  EXPECT_EQ("vcf_Opinion 1.00\nactivity =   0.1\nstage =      4294967295\nstages =     7\nstatus =     -1\n"
            "confidence = -3.5e-20\n",
            formOf(o));
  std::string binary = formOf(o, esm_IO_BINARY);
  EXPECT_EQ(std::string("d\0\0\0", 4) + std::string(binary.substr(binary.size() - 20)),
            binary.substr(binary.size() - 24)) << "version 100 then five four-byte values";
  vcf_Opinion back = viaStream(o, esm_IO_BINARY);
  EXPECT_EQ(0, std::memcmp(&o.activityE, &back.activityE, 4));
  EXPECT_EQ(o.stageE, back.stageE);
  EXPECT_EQ(o.stagesE, back.stagesE);
  EXPECT_EQ(o.statusE, back.statusE);
  EXPECT_EQ(o.confidenceE, back.confidenceE);
  back.init();
  EXPECT_EQ(0.5, back.rating());
}

vcf_Specs rolled(float rollA, float devA = 0.0f) {
  vcf_Specs s;
  s.rollE = rollA;
  s.rollDevE = devA;
  return s;
}

TEST_F(ColorValuesTest, SpecsForms) {
  EXPECT_EQ("vcf_Specs 1.00\ntilt =      0\npan =       0\nroll =      0\ntilt dev =  0\npan dev =   0\n"
            "roll dev =  0\ntrans dev = 0\nscale dev = 0\ncolor format = 1000\n",
            formOf(vcf_Specs()));
  const std::string head = "vcf_Specs 1.00 tilt = 1 pan = 2 roll = 3 tilt dev = 4 pan dev = 5 roll dev = 6 "
                           "trans dev = 7 scale dev = 8 color format = ";
  struct Case {
    const char* word;
    int32 format;
  } cases[] = {{"vcf_YRGB", 0}, {"vcf_YUV0", 1}, {"7", 7}, {"1000", 1000}, {"-2", -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    vcf_Specs s;
    s.readFromString((head + c.word + "\n").c_str());
    EXPECT_EQ(c.format, s.colorFormatE);
    EXPECT_EQ(8.0f, s.scaleDevE);
    EXPECT_NE(std::string::npos, formOf(s).find("color format = " + std::to_string(c.format) + "\n"));
  }
  // Binary: nine four-byte values after the tag and version.
  vcf_Specs s = rolled(-12.5f, 3.0f);
  s.colorFormatE = vcf_YUV0;
  std::string plain = formOf(vcf_Specs(), esm_IO_BINARY);
  EXPECT_EQ(formOf(vcf_Opinion(), esm_IO_BINARY).size() + 16, plain.size());
  vcf_Specs back = viaStream(s, esm_IO_BINARY);
  EXPECT_EQ(-12.5f, back.rollE);
  EXPECT_EQ(3.0f, back.rollDevE);
  EXPECT_EQ(vcf_YUV0, back.colorFormatE);
  // Stored angles are taken as they stand, non-finite ones too: every wrap
  // leaves those as they are, and no pose test or overlap passes with them.
  for (const char* odd : {"roll = 1e39", "roll dev = -1e39", "tilt = 1e300"}) {
    SCOPED_TRACE(odd);
    std::string text = head + "1\n";
    std::string key = std::string(odd).substr(0, std::string(odd).find('=') + 1);
    size_t at = text.find(key);
    size_t end = text.find(' ', at + key.size() + 1);
    text = text.substr(0, at) + odd + text.substr(end);
    vcf_Specs read;
    read.readFromString(text.c_str());
    EXPECT_TRUE(std::isinf(read.rollE) || std::isinf(read.rollDevE) || std::isinf(read.tiltE));
    read.roll(90.0f);
    EXPECT_FALSE(read.contains(read.tiltE, read.panE, read.rollE, 0.1f));
  }
  ert_TmplArr<uint8> bytes;
  s.writeToByteArr(bytes, esm_IO_BINARY);
  const float nan = std::nanf("");
  std::memcpy(bytes.data + bytes.size() - 36 + 4, &nan, 4);  // pan
  EXPECT_TRUE(std::isnan(readBack<vcf_Specs>(bytes, esm_IO_BINARY).panE));
  vcf_Specs kept;
  kept.transDevE = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(std::isinf(viaStream(kept, esm_IO_BINARY).transDevE));
}

TEST_F(ColorValuesTest, SpecsRollAndMirror) {
  struct Case {
    float start, by, result;
  } rolls[] = {{170, 200, 10},  {-170, -200, -10}, {170, 10, 180}, {180, 0, 180}, {-180, 0, -180},
               {0, 720, 0},     {0, -540, -180},   {30.5f, 1e6f, -49.5f},
               // Whole turns end on +0; beyond 2^27 the turns round as they
               // go, 2^33 itself included; above it, where a turn changes
               // nothing, the remainder.
               {0, -1080, 0},   {0, 268435456.0f, 136}, {0, 3e9f, -64}, {0, -3e9f, 64},
               {0, 8589934592.0f, -64}, {0, -8589934592.0f, 64}, {0, 3e38f, 152.0f},
               // A float sum past the float range (it was an infinite roll):
               // the sum reduced in double, 6e38 being -56 modulo 360.
               {3e38f, 3e38f, -56}, {-3e38f, -3e38f, 56}};
  for (const Case& c : rolls) {
    SCOPED_TRACE(c.by);
    vcf_Specs s = rolled(c.start);
    s.roll(c.by);
    EXPECT_EQ(c.result, s.rollE);
    EXPECT_EQ(std::signbit(c.result), std::signbit(s.rollE));
  }
  // Non-finite results stay as they are instead of looping.
  vcf_Specs odd = rolled(0.0f);
  odd.roll(std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isinf(odd.rollE));
  odd.roll(std::nanf(""));
  EXPECT_TRUE(std::isnan(odd.rollE));

  vcf_Specs s = rolled(30.0f);
  s.panE = 12.0f;
  s.mirrorUpDown();
  EXPECT_EQ(150.0f, s.rollE);
  EXPECT_EQ(-12.0f, s.panE);
  s.mirrorUpDown();
  EXPECT_EQ(30.0f, s.rollE);
  s = rolled(0.0f);
  s.mirrorUpDown();
  EXPECT_EQ(-180.0f, s.rollE);
  s.mirrorUpDown();
  EXPECT_EQ(0.0f, s.rollE);
  s = rolled(-30.0f);
  s.mirrorUpDown();
  EXPECT_EQ(-150.0f, s.rollE);
  s = rolled(0.0f);
  s.mirrorLeftRight();
  EXPECT_TRUE(std::signbit(s.rollE));
  EXPECT_TRUE(std::signbit(s.panE));
}

TEST_F(ColorValuesTest, SpecsOverlapAndContains) {
  struct Case {
    float roll, dev, start, range, overlap;
  } cases[] = {{0, 10, -45, 90, 20}, {0, 10, 10, 90, 0}, {0, 10, 315, 90, 20},
               {175, 10, -180, 10, -335}, {-175, 10, 170, 20, 15}, {0, 10, 5, 90, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(c.overlap, rolled(c.roll, c.dev).rollOverlap(c.start, c.range));
  }
  EXPECT_TRUE(std::isnan(rolled(0, 10).rollOverlap(std::nanf(""), 90.0f)));
  EXPECT_EQ(20.0f, rolled(0, 10).rollOverlap(-45.0f + 3600.0f, 90.0f));
  // A negative roll dev whose double passes the float range: the overlap
  // of finite values is the lowest float, not -inf.
  EXPECT_EQ(-std::numeric_limits<float>::max(), rolled(0, -2e38f).rollOverlap(-45.0f, 90.0f));
  // A roll and dev whose difference passes the float range: the overlap
  // was NaN; in double the range runs from 56 (-6e38 modulo 360) up.
  EXPECT_EQ(-11.0f, rolled(-3e38f, 3e38f).rollOverlap(-45.0f, 90.0f));

  vcf_Specs s;
  s.tiltE = 10.0f;
  s.panE = -20.0f;
  s.rollE = 179.0f;
  EXPECT_TRUE(s.contains(10.0f, -20.0f, 179.0f, 0.1f));
  EXPECT_TRUE(s.contains(10.05f, -20.05f, 179.05f, 0.1f));
  EXPECT_FALSE(s.contains(10.2f, -20.0f, 179.0f, 0.1f));
  EXPECT_FALSE(s.contains(10.0f, -20.2f, 179.0f, 0.1f));
  EXPECT_FALSE(s.contains(10.0f, -20.0f, -179.0f, 0.1f)) << "roll differences are not wrapped";
  EXPECT_FALSE(s.contains(std::nanf(""), -20.0f, 179.0f, 0.1f));
  s.rollDevE = 400.0f;
  EXPECT_TRUE(s.contains(10.0f, -20.0f, -179.0f, 0.1f));
}

}  // namespace
