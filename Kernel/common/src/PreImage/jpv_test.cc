// The block image codec: step tables, the worked plane streams byte for
// byte, block padding and the ellipse's coarser steps, gray and chroma round
// trips with their quality, the refusals of damaged streams and of parameter
// sets, and the stored forms of both classes.
#include "Kernel/common/src/PreImage/jpv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/PreImage/blocktransform.h"
#include "Kernel/common/src/PreImage/bytecoding.h"
#include "Kernel/common/src/PreImage/preimagelib.h"

namespace {

using fa_test::byteArr;
using fa_test::byteVec;
using fa_test::errorOf;
using fa_test::formOf;

class Jpv : public testing::Test {
 protected:
  static void SetUpTestSuite() { vpi_init(); }
};

// A smooth synthetic face: a bright ellipse with darker eyes and mouth on a
// gradient.
eim_ByteImage face(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 y = 0; y < heightA; ++y) {
    for (int32 x = 0; x < widthA; ++x) {
      double u = (x - widthA / 2.0) / (widthA / 2.0), v = (y - heightA / 2.0) / (heightA / 2.0);
      double value = 60 + 40 * u + 120 * std::exp(-2.5 * (u * u + v * v));
      for (double ex : {-0.35, 0.35}) value -= 60 * std::exp(-40 * ((u - ex) * (u - ex) + (v + 0.2) * (v + 0.2)));
      value -= 50 * std::exp(-30 * (u * u / 4 + (v - 0.45) * (v - 0.45)));
      image.data[y * widthA + x] = static_cast<uint8>(std::lround(std::fmin(255, std::fmax(0, value))));
    }
  }
  return image;
}

double psnr(const eim_ByteImage& aA, const eim_ByteImage& bA) {
  double sum = 0;
  for (int32 i = 0; i < aA.width() * aA.height(); ++i) sum += (aA.data[i] - bA.data[i]) * (aA.data[i] - bA.data[i]);
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * aA.width() * aA.height() / sum);
}

TEST_F(Jpv, StepTables) {
  vpi_JpvParam param;
  ebs_IntArr steps, reciprocals;
  param.quantTable(steps);
  param.invQuantTable(reciprocals);
  ASSERT_EQ(64, steps.size());
  EXPECT_EQ(50, steps[0]);
  EXPECT_EQ(17, steps[1]);
  EXPECT_EQ(17, steps[8]);
  EXPECT_EQ(24, steps[9]);
  EXPECT_EQ(24, steps[2]);
  EXPECT_EQ(108, steps[63]);
  EXPECT_EQ(1310, reciprocals[0]);
  EXPECT_EQ(3855, reciprocals[1]);
  // Ties to even: 2.5 + 0 -> 2 for the DC, 1 * 1.5 -> 2, 3 * 1.5 -> 4.
  param.floor = 0.0f;
  param.base = 2.5f;
  param.factor = 1.5f;
  param.quantTable(steps);
  EXPECT_EQ(2, steps[0]);
  EXPECT_EQ(2, steps[1]);
  EXPECT_EQ(4, steps[24]);
}

TEST_F(Jpv, WorkedPlaneStreams) {
  vpi_Jpv codec;
  eim_ByteImage uniform(8, 8);
  uniform.fill(200);
  ebs_ByteArr stream;
  codec.encodePlane(uniform, stream);
  EXPECT_EQ((std::vector<uint8>{8, 0, 0, 0, 8, 0, 0, 0, 0x80, 0x7f, 0xdc}), byteVec(stream));
  eim_ByteImage back;
  codec.decodePlane(stream, back);
  ASSERT_EQ(8, back.width());
  for (int32 i = 0; i < 64; ++i) EXPECT_EQ(200, back.data[i]);

  eim_ByteImage halves(16, 8);
  for (int32 y = 0; y < 8; ++y) {
    for (int32 x = 0; x < 16; ++x) halves.data[16 * y + x] = x < 8 ? 200 : 100;
  }
  codec.encodePlane(halves, stream);
  EXPECT_EQ((std::vector<uint8>{16, 0, 0, 0, 8, 0, 0, 0, 0x80, 0x7f, 0xdc, 0x80, 0x7f, 0x2e}), byteVec(stream));
  codec.decodePlane(stream, back);
  for (int32 y = 0; y < 8; ++y) {
    for (int32 x = 0; x < 16; ++x) EXPECT_EQ(x < 8 ? 200 : 100, back.data[16 * y + x]) << x << "," << y;
  }
  // The decoder predicts from the reconstructed DC: 4600, then -82 * 50 + 2300
  // (the tables of the last plane decode serve the block calls).
  ebs_ByteArr record = byteArr({0x80, 0x7f, 0x2e});
  uint8 pixels[64];
  EXPECT_EQ(-1800, codec.decodeBlock(2300, 0, pixels, 0, 0, 8, 8, record));
  // The predictor's shift is arithmetic: left -3, above 0 -> -1 (an all-zero
  // record then reconstructs exactly the predictor).
  EXPECT_EQ(-1, codec.decodeBlock((-3 + 1 + 0) >> 1, 0, pixels, 0, 0, 8, 8, byteArr({0x80, 0x80})));

  // A fresh codec's block calls use its own parameters' tables.
  vpi_Jpv fresh;
  ebs_ByteArr first;
  EXPECT_EQ(4608, fresh.encodeBlock(0, 0, uniform.data, 0, 0, 8, 8, first));
  EXPECT_EQ((std::vector<uint8>{0x80, 0x7f, 0xdc}), byteVec(first));
  EXPECT_EQ(4600, vpi_Jpv().decodeBlock(0, 0, pixels, 0, 0, 8, 8, first));
  EXPECT_EQ(200, pixels[63]);

  eim_ByteImage gray(8, 8);
  gray.fill(128);
  codec.encodePlane(gray, stream);
  EXPECT_EQ((std::vector<uint8>{8, 0, 0, 0, 8, 0, 0, 0, 0x80, 0x80}), byteVec(stream));
  for (int32 size : {0, 5}) {
    eim_ByteImage empty(size, 0);
    codec.encodePlane(empty, stream);
    EXPECT_EQ((std::vector<uint8>{static_cast<uint8>(size), 0, 0, 0, 0, 0, 0, 0}), byteVec(stream));
    codec.decodePlane(stream, back);
    EXPECT_EQ(size, back.width());
    EXPECT_EQ(0, back.height());
  }
}

TEST_F(Jpv, PaddingRepeatsTheLastColumnAndRow) {
  vpi_Jpv codec;
  eim_ByteImage narrow = face(21, 13);
  ebs_ByteArr stream;
  codec.encodePlane(narrow, stream);
  // The last block (columns 16-20, rows 8-12) equals a full block made of
  // those pixels with column 20 and row 12 repeated.
  eim_ByteImage full(8, 8);
  for (int32 r = 0; r < 8; ++r) {
    for (int32 c = 0; c < 8; ++c) full.data[8 * r + c] = narrow.data[21 * (8 + std::min(r, 4)) + 16 + std::min(c, 4)];
  }
  ebs_ByteArr partial, whole;
  codec.encodeBlock(0, 0, narrow.data, 2, 1, 21, 13, partial);
  codec.encodeBlock(0, 0, full.data, 0, 0, 8, 8, whole);
  EXPECT_EQ(byteVec(whole), byteVec(partial));
  eim_ByteImage back;
  codec.decodePlane(stream, back);
  EXPECT_EQ(21, back.width());
  EXPECT_EQ(13, back.height());
  EXPECT_GT(psnr(narrow, back), 25.0);
}

TEST_F(Jpv, OutsideTheEllipseStepsAreCoarser) {
  // Blocks whose level-shifted sum is 0: every DC and predictor is 0, so each
  // record shows its block's shift alone. The ellipse is computed in 32 bits:
  // radius 8192 on width 64 wraps radius^2 * width to 0, an ellipse of
  // nothing, like radius 0.
  struct Case {
    int32 width, height, radius;
    int32 plainBx0, plainBx1, plainBy0, plainBy1;  // the blocks that keep the plain steps
  };
  const Case cases[] = {
      {64, 48, 50, 2, 5, 2, 3},
      {64, 8, 100, 0, 7, 0, 0},
      {64, 8, 0, 0, -1, 0, -1},
      {64, 8, 8192, 0, -1, 0, -1},
  };
  for (const Case& c : cases) {
    eim_ByteImage image(c.width, c.height);
    for (int32 y = 0; y < c.height; ++y) {
      for (int32 x = 0; x < c.width; ++x) image.data[c.width * y + x] = ((x + y) & 1) != 0 ? 168 : 88;
    }
    vpi_Jpv codec;
    codec.param.outDownExp = 2;
    codec.param.radius = c.radius;
    ebs_ByteArr stream, plain, coarse;
    codec.encodePlane(image, stream);
    codec.encodeBlock(0, 0, image.data, 0, 0, c.width, c.height, plain);
    codec.encodeBlock(0, 2, image.data, 0, 0, c.width, c.height, coarse);
    ASSERT_NE(byteVec(plain), byteVec(coarse));
    int32 pos = 8;
    for (int32 by = 0; by < c.height / 8; ++by) {
      for (int32 bx = 0; bx < c.width / 8; ++bx) {
        const bool inside = bx >= c.plainBx0 && bx <= c.plainBx1 && by >= c.plainBy0 && by <= c.plainBy1;
        const ebs_ByteArr& expected = inside ? plain : coarse;
        ASSERT_LE(pos + expected.size(), stream.size());
        EXPECT_EQ(byteVec(expected), std::vector<uint8>(stream.data + pos, stream.data + pos + expected.size()))
            << "radius " << c.radius << ", block " << bx << "," << by;
        pos += expected.size();
      }
    }
    EXPECT_EQ(stream.size(), pos) << "radius " << c.radius;
  }
}

TEST_F(Jpv, RoundTripsKeepTheFace) {
  eim_ByteImage image = face(70, 50);
  double previous = 0;
  for (float level : {10.0f, 5.0f, 2.0f}) {
    vpi_Jpv codec;
    codec.param.floor = level;
    codec.param.factor = level * 0.7f;
    ebs_ByteArr coded;
    codec.encode(image, coded);
    eim_ByteImage back;
    codec.decode(coded, back);
    double quality = psnr(image, back);
    SCOPED_TRACE(level);
    EXPECT_GE(quality, 25.0);
    EXPECT_GT(quality, previous);
    previous = quality;
  }
  // Chroma: the joined stream starts with the U stream's biased length.
  eim_UVByteImage chroma(37, 20);
  eim_ByteImage other = face(37, 20);
  for (int32 i = 0; i < 37 * 20; ++i) chroma.data[i] = ebs_UV(other.data[i], static_cast<uint8>(255 - other.data[i]));
  vpi_Jpv codec;
  ebs_ByteArr coded;
  codec.encode(chroma, coded);
  ebs_ByteArr joined = vpi_huffmanDecode(coded);
  ebs_ByteArr uStream;
  eim_ByteImage uPlane(37, 20);
  for (int32 i = 0; i < 37 * 20; ++i) uPlane.data[i] = chroma.data[i].u;
  codec.encodePlane(uPlane, uStream);
  EXPECT_EQ(uStream.size(), vpt_readWord(joined.data, 1));
  eim_UVByteImage back;
  codec.decode(coded, back);
  ASSERT_EQ(37, back.width());
  ASSERT_EQ(20, back.height());
  eim_ByteImage vBack(37, 20), vOrig(37, 20);
  for (int32 i = 0; i < 37 * 20; ++i) {
    vBack.data[i] = back.data[i].v;
    vOrig.data[i] = chroma.data[i].v;
  }
  EXPECT_GE(psnr(vOrig, vBack), 25.0);
}

TEST_F(Jpv, DamagedStreamsAndParametersAreRefused) {
  const std::string plane = "ert_Error void vpi_JpvBase::decodePlane( const ebs_ByteArr& inA, eim_ByteImage& imageA ):\n";
  const std::string uv = "ert_Error void vpi_JpvBase::decode( const ebs_ByteArr& inA, eim_UVByteImage& imageA ):\n";
  struct Case {
    const char* name;
    std::vector<uint8> stream;
  } planeCases[] = {
      {"short header", {8, 0, 0, 0, 8, 0, 0}},
      {"record past the end", {8, 0, 0, 0, 8, 0, 0, 0, 0x82, 0x7f, 1}},
      {"high count above 64", {8, 0, 0, 0, 8, 0, 0, 0, 0xc1, 0x80}},
      {"high count below 0", {8, 0, 0, 0, 8, 0, 0, 0, 0x7f, 0x80}},
      {"low count above 64", {8, 0, 0, 0, 8, 0, 0, 0, 0x80, 0x3f}},
      {"low count below 0", {8, 0, 0, 0, 8, 0, 0, 0, 0x80, 0x81}},
      {"missing block", {16, 0, 0, 0, 8, 0, 0, 0, 0x80, 0x80}},
      // 2^31 - 1 x 2^31 - 1 pixels: refused before the image is sized.
      {"huge size", {0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f, 0x80, 0x80}},
      {"size beyond int32", {0, 0, 0, 0x80, 1, 0, 0, 0, 0x80, 0x80}},
  };
  vpi_Jpv codec;
  for (const Case& c : planeCases) {
    SCOPED_TRACE(c.name);
    eim_ByteImage image;
    EXPECT_EQ(plane + "invalid stream", errorOf([&] { codec.decodePlane(byteArr(c.stream), image); }));
  }
  // Chroma: a U length beyond the stream, and a V plane of other size.
  eim_UVByteImage image;
  EXPECT_EQ(uv + "invalid stream",
            errorOf([&] { codec.decode(vpi_huffmanEncode(byteArr({0x8b, 0x80, 0x80, 0x80, 8, 0, 0, 0, 8, 0, 0, 0})), image); }));
  EXPECT_EQ(uv + "invalid stream", errorOf([&] { codec.decode(vpi_huffmanEncode(byteArr({0x80, 0x80, 0x80})), image); }));
  std::vector<uint8> mismatch = {0x8a, 0x80, 0x80, 0x80, 8, 0, 0, 0, 8, 0, 0, 0, 0x80, 0x80,
                                 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(uv + "invalid stream", errorOf([&] { codec.decode(vpi_huffmanEncode(byteArr(mismatch)), image); }));
  EXPECT_EQ(0, image.width());

  struct ParamCase {
    const char* name;
    float floor, factor, base;
    int32 outDownExp;
  } paramCases[] = {{"steps below 1", -20.0f, 7.0f, 40.0f, 0},  {"dc below 1", 10.0f, 7.0f, -9.6f, 0},
                    {"nan", std::nanf(""), 7.0f, 40.0f, 0},   {"huge", 1e30f, 7.0f, 40.0f, 0},
                    {"exp 17", 10.0f, 7.0f, 40.0f, 17},       {"exp -1", 10.0f, 7.0f, 40.0f, -1}};
  for (const ParamCase& c : paramCases) {
    SCOPED_TRACE(c.name);
    vpi_Jpv bad;
    bad.param.floor = c.floor;
    bad.param.factor = c.factor;
    bad.param.base = c.base;
    bad.param.outDownExp = c.outDownExp;
    ebs_ByteArr out;
    EXPECT_EQ(
        "ert_Error void vpi_JpvBase::encodePlane( const eim_ByteImage& imageA, ebs_ByteArr& outA ):\ninvalid parameters",
        errorOf([&] { bad.encode(face(8, 8), out); }));
    eim_ByteImage back;
    EXPECT_EQ(plane + "invalid parameters", errorOf([&] { bad.decodePlane(byteArr({0, 0, 0, 0, 0, 0, 0, 0}), back); }));
    // Read back from a stored form as it was written; coding with it is
    // refused.
    std::string form = formOf(bad.param, esm_IO_BINARY);
    vpi_Jpv read;
    esm_InMemStream in(form.data(), static_cast<int32>(form.size()), esm_IO_BINARY);
    read.param.read(in);
    EXPECT_EQ(form, formOf(read.param, esm_IO_BINARY));
    EXPECT_EQ(c.outDownExp, read.param.outDownExp);
    EXPECT_EQ(plane + "invalid parameters", errorOf([&] { read.decodePlane(byteArr({0, 0, 0, 0, 0, 0, 0, 0}), back); }));
  }
}

// The single-block operations with a shift or a block position their
// plane's coding never produces (a shift past 32 bits, 8 * bx beyond int32,
// a block before or after the plane): refused, each in a child because the
// unguarded shift or product ends the process under the sanitizers.
TEST_F(Jpv, BlockArgumentsOutsideThePlaneAreRefused) {
  struct Case {
    const char* name;
    int32 shift, bx, by, width, height;
  } cases[] = {
      {"shift 17", 17, 0, 0, 8, 8},         {"shift 40", 40, 0, 0, 8, 8},      {"shift -1", -1, 0, 0, 8, 8},
      {"bx times 8 beyond int32", 0, 0x20000000, 0, 8, 8}, {"bx after the plane", 0, 1, 0, 8, 8},
      {"by before the plane", 0, 0, -1, 8, 8},
  };
  const std::string encodeError =
      "ert_Error int32 vpi_JpvBase::encodeBlock( int32 predA, int32 shiftA, const uint8* pixelsA, int32 bxA, int32 "
      "byA, int32 widthA, int32 heightA, ebs_ByteArr& recordA ):\ninvalid parameters";
  const std::string decodeError =
      "ert_Error int32 vpi_JpvBase::decodeBlock( int32 predA, int32 shiftA, uint8* pixelsA, int32 bxA, int32 byA, "
      "int32 widthA, int32 heightA, const ebs_ByteArr& recordA ):\ninvalid parameters";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          vpi_Jpv codec;
          eim_ByteImage pixels = face(8, 8);
          ebs_ByteArr record;
          bool refused = errorOf([&] {
                           codec.encodeBlock(0, c.shift, pixels.data, c.bx, c.by, c.width, c.height, record);
                         }) == encodeError;
          // A record with one AC value, so the decoder's shifted step is used.
          refused = refused && errorOf([&] {
                                 codec.decodeBlock(0, c.shift, pixels.data, c.bx, c.by, c.width, c.height,
                                                   byteArr({0x80, 0x7e, 0x81, 0x81}));
                               }) == decodeError;
          exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Decoded DC values near the int32 range: the DC predictor sums its
// neighbours in 32 bits, wrapping, like every other sum of the format.
TEST_F(Jpv, DcPredictionWrapsIn32Bits) {
  vpi_Jpv codec;
  codec.param.base = 32757.0f;  // a DC step of 32767
  const int32 columns = 8, rows = 2;
  std::vector<uint8> stream = {static_cast<uint8>(8 * columns), 0, 0, 0, static_cast<uint8>(8 * rows), 0, 0, 0};
  const std::vector<uint8> record = {0x81, 0x7f, 0xff, 0xff};  // DC value 0x7f7f, nothing else
  for (int32 i = 0; i < columns * rows; ++i) stream.insert(stream.end(), record.begin(), record.end());
  eim_ByteImage decoded;
  codec.decodePlane(byteArr(stream), decoded);
  // The same blocks decoded one by one with the 32-bit predictor.
  eim_ByteImage expected(8 * columns, 8 * rows);
  std::vector<int32> above(columns, 0);
  for (int32 by = 0; by < rows; ++by) {
    int32 left = 0;
    for (int32 bx = 0; bx < columns; ++bx) {
      const int32 p = static_cast<int32>(static_cast<uint32>(left) + 1u + static_cast<uint32>(above[bx])) >> 1;
      left = above[bx] = codec.decodeBlock(p, 0, expected.data, bx, by, 8 * columns, 8 * rows, byteArr(record));
    }
  }
  ASSERT_EQ(expected.width(), decoded.width());
  for (int32 i = 0; i < 64 * columns * rows; ++i) ASSERT_EQ(expected.data[i], decoded.data[i]) << i;
}

TEST_F(Jpv, StoredFormsEqualityAndAssignment) {
  vpi_JpvParam param;
  param.floor = 2.5f;
  param.radius = 60;
  param.outDownExp = 3;
  EXPECT_EQ("vpi_JpvParam 1.00\nfloor =  2.5\nfactor = 7\nbase =   40\nradius = 60\nout down exp = 3\n", formOf(param));
  vpi_Jpv codec(param);
  EXPECT_EQ("vpi_Jpv 1.00\nparam = vpi_JpvParam 1.00\nfloor =  2.5\nfactor = 7\nbase =   40\nradius = 60\nout down "
            "exp = 3\n\n",
            formOf(codec));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string form = formOf(codec, type);
    vpi_Jpv read;
    esm_InMemStream in(form.data(), static_cast<int32>(form.size()), type);
    read.read(in);
    EXPECT_EQ(2.5f, read.param.floor);
    EXPECT_EQ(60, read.param.radius);
    EXPECT_EQ(3, read.param.outDownExp);
  }
  // Equality ignores the values; assignment copies only the parameters.
  vpi_Jpv other;
  EXPECT_TRUE(other == static_cast<const ebs_Object&>(codec));
  EXPECT_TRUE(vpi_JpvParam() == static_cast<const ebs_Object&>(param));
  other = codec;
  EXPECT_EQ(2.5f, other.param.floor);
  EXPECT_EQ("ert_Error ebs_Object& vpi_Jpv::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vpi_JpvParam&' into 'vpi_Jpv&'",
            errorOf([&] { static_cast<ebs_Object&>(other) = static_cast<const ebs_Object&>(param); }));
  EXPECT_EQ("ert_Error ebs_Object& vpi_JpvParam::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vpi_Jpv&' into 'vpi_JpvParam&'",
            errorOf([&] { static_cast<ebs_Object&>(param) = static_cast<const ebs_Object&>(codec); }));
  EXPECT_FALSE(param == static_cast<const ebs_Object&>(codec));
}

// Records that derive from the codec classes can replace the typed
// assignments: a call through the base class reaches them.
template <class BaseA>
struct Counting : BaseA {
  using BaseA::operator=;
  BaseA& operator=(const BaseA& otherA) override {
    ++calls;
    return BaseA::operator=(otherA);
  }
  int calls = 0;
};

TEST_F(Jpv, TypedAssignmentsAreVirtual) {
  Counting<vpi_JpvParam> param;
  vpi_JpvParam source;
  source.floor = 3.0f;
  static_cast<vpi_JpvParam&>(param) = source;
  EXPECT_EQ(1, param.calls);
  EXPECT_EQ(3.0f, param.floor);
  Counting<vpi_Jpv> codec;
  static_cast<vpi_Jpv&>(codec) = vpi_Jpv(source);
  EXPECT_EQ(1, codec.calls);
  EXPECT_EQ(3.0f, codec.param.floor);
}

}  // namespace
