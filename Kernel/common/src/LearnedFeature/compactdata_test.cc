// The three compact atom records: the byte tables made from real thresholds
// and activities, corner weights, the rectangle's type table against the
// flipped and turned cell factors, the wave's builder and window, the 8-bit
// transforms and the stored forms, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/LearnedFeature/compactquaddata.h"
#include "Kernel/common/src/LearnedFeature/compactrectdata.h"
#include "Kernel/common/src/LearnedFeature/compactwavedata.h"
#include "Kernel/common/src/LearnedFeature/configure.h"
#include "testing/vtable_slot.h"

namespace {

using fa_test::formOf;

// The text of the ert_Error fA raises, without the class name.
std::string bareErrorOf(const std::function<void()>& fA) {
  // The prefix "ert_Error " is ten characters long. A text without it passes through as it is,
  // which is how a call that raises nothing comes out as "(no error)".
  const std::string m = fa_test::errorOf(fA);
  return m.rfind("ert_Error ", 0) == 0 ? m.substr(10) : m;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

ebs_FloatArr floats(std::vector<float> valuesA) {
  ebs_FloatArr arr;
  for (float v : valuesA) arr.pushBack(v);
  return arr;
}

// sixteen values: largest magnitude mA at index 3, -mA / 2 at index 9.
ebs_FloatArr activities(float mA) {
  // Two opposite signs in one table exercise negative codes as well. A NaN or an infinity for mA
  // lands in both entries.
  std::vector<float> v(16, 0.0f);
  v[3] = mA;
  v[9] = -mA / 2;
  return floats(v);
}

template <class Record>
Record readBack(const std::string& bytesA, esm_IOType typeA) {
  // The record read into is a fresh one, so whatever matches afterwards came out of the bytes.
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  Record r;
  r.read(in);
  return r;
}

// Two records with equal binary forms agree in every stored field, which makes this the equality
// check of the tests below. The quad's corner weights are not part of the stored form and have to
// be compared separately.
template <class Record>
std::string bin(const Record& rA) {
  return formOf(rA, esm_IO_BINARY);
}

TEST(CompactDataTest, OffsetHelpersWrapInEightBits) {
  uint8 p = 4;
  // The new offset is size - offset - extent: 24 - 4 - 8 = 12. The same step applied again gives
  // 24 - 12 - 8 = 4, so mirroring undoes itself, also modulo 256.
  vlf_mirrorOffset(p, 8, 24);
  EXPECT_EQ(12, p);
  vlf_mirrorOffset(p, 8, 24);
  EXPECT_EQ(4, p);
  vlf_mirrorOffset(p, 8, 2);  // 2 - 4 - 8 = -10
  EXPECT_EQ(246, p);
  uint8 x = 3, y = 5;
  // A left turn takes the old y as x and puts 20 - 3 - 6 = 11 into y. The right turn is its
  // inverse: x = 20 - 11 - 6 = 3, and y gets the old x back.
  vlf_rotateOffsetsLeft(x, y, 6, 20);
  EXPECT_EQ(5, x);
  EXPECT_EQ(11, y);
  vlf_rotateOffsetsRight(x, y, 6, 20);
  EXPECT_EQ(3, x);
  EXPECT_EQ(5, y);
  // p is still 246 here. Modulo 256 the size counts as 255, so the result is 255 - 246 + 5 = 14.
  vlf_mirrorOffset(p, -5, 0x7fffffff);  // no overflow for any size
  EXPECT_EQ(static_cast<uint8>(0x7fffffffu - 246u + 5u), p);
}

TEST(CompactDataTest, ActivityTablesPickTheFinestShiftThatFits) {
  struct Case {
    const char* name;
    float m;
    int32 shift;
    int32 code;  // the code of m
  };
  // With k doublings a code is the activity times 2^k and the shift is 16 - k. 17 goes 34, 68 and
  // stops above 63, so k = 2, shift 14, code 68. Magnitudes above 127 are halved instead: 200
  // becomes 100 with shift 17, and 4e6 / 2^15 = 122.07 gives 122 with shift 31.
  const Case cases[] = {
      {"all zero", 0.0f, 255, 0},
      {"exactly 63 doubles", 63.0f, 15, 126},
      {"63.5 keeps scale 1", 63.5f, 16, 64},  // round(63.5) to even
      {"17 -> k 2", 17.0f, 14, 68},
      {"0.5 -> k 7", 0.5f, 9, 64},
      {"just above 63/65536 -> k 16", 63.5f / 65536.0f, 0, 64},
      {"below 63/65536 -> k 16, not 17", 1.0f / 65536.0f, 0, 1},
      {"127 fits", 127.0f, 16, 127},
      {"200 halves", 200.0f, 17, 100},
      {"4e6 needs shift 31", 4.0e6f, 31, 122},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_CompactQuadData q;
    q.actArr(activities(c.m));
    EXPECT_EQ(c.shift, q.actShiftE);
    // activities() puts the largest magnitude at index 3.
    EXPECT_EQ(c.code, q.actArrE[3]);
    // Codes stay within -127 .. 127, so -128 does not come out of a fit even though the byte could
    // hold it.
    for (int32 i = 0; i < 16; ++i) EXPECT_LE(std::abs(static_cast<int32>(q.actArrE[i])), 127);
  }
  vlf_CompactQuadData q;
  // The largest magnitude, 3, picks the shift for the whole table: 3 x 16 = 48 is not above 63, 3
  // x 32 = 96 is. The other entries are then scaled by the same 32, however coarse that is for
  // them.
  q.actArr(floats({2.5f, -1.5f, 0.25f, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // k 5: 80, -48, 8, 96
  EXPECT_EQ(11, q.actShiftE);
  EXPECT_EQ((std::vector<int32>{80, -48, 8, 96}), std::vector<int32>(q.actArrE, q.actArrE + 4));
}

TEST(CompactDataTest, ActivityAndThresholdTablesRefuseBadInput) {
  const std::string act = "void vlf_CompactRectData::actArr( const ebs_FloatArr& actArrA )";
  vlf_CompactRectData r;
  // A valid table goes in first, so that comparing the bytes at the end shows whether a refused
  // call wrote part of its result before raising.
  r.actArr(activities(1.0f));
  const std::string before = bin(r);
  EXPECT_EQ(act + ":\nactArrA.size() = 15 must be 16", bareErrorOf([&] { r.actArr(floats(std::vector<float>(15))); }));
  EXPECT_EQ(act + ":\nactivities must be finite", bareErrorOf([&] { r.actArr(activities(kNaN)); }));
  EXPECT_EQ(act + ":\nactivities must be finite", bareErrorOf([&] { r.actArr(activities(-kInf)); }));
  // At shift 31 a code stands for code x 2^15, so the largest magnitude that fits is about 127 x
  // 32768 = 4.16e6. 5e6 would need a code of about 153.
  EXPECT_EQ(act + ":\nactivity magnitude 5e+06 exceeds what a shift of 31 holds",
            bareErrorOf([&] { r.actArr(activities(5.0e6f)); }));
  EXPECT_EQ(before, bin(r));

  const std::string thr3 = "void vlf_CompactWaveData::thrArr( float minA, float maxA, const ebs_FloatArr& thrArrA )";
  // The overload without a range takes it from the array's own ends. Each overload reports faults
  // under its own signature, so the two expected texts are not interchangeable.
  const std::string thr1 = "void vlf_CompactWaveData::thrArr( const ebs_FloatArr& thrArrA )";
  vlf_CompactWaveData w;
  w.actArr(activities(1.0f));
  const std::string wave = bin(w);
  EXPECT_EQ(thr1 + ":\nthreshold array has incorrect size", bareErrorOf([&] { w.thrArr(floats({1, 2})); }));
  EXPECT_EQ(thr3 + ":\nthreshold array has incorrect size",
            bareErrorOf([&] { w.thrArr(0, 1, floats(std::vector<float>(16))); }));
  // The range ends are checked like the thresholds: fifteen finite thresholds do not help when
  // minA is no number.
  EXPECT_EQ(thr3 + ":\nthresholds must be finite", bareErrorOf([&] { w.thrArr(kNaN, 1, floats(std::vector<float>(15))); }));
  std::vector<float> t(15, 0.0f);
  t[4] = kInf;
  EXPECT_EQ(thr1 + ":\nthresholds must be finite", bareErrorOf([&] { w.thrArr(floats(t)); }));
  EXPECT_EQ(wave, bin(w));
}

TEST(CompactDataTest, ThresholdTablesMapTheRangeOntoBytes) {
  std::vector<float> ramp;
  for (int32 i = 0; i < 15; ++i) ramp.push_back(1.0f + 0.5f * static_cast<float>(i));  // 1 .. 8
  vlf_CompactQuadData q;
  q.actArr(activities(3.0f));
  q.thrArr(floats(ramp));
  // The offset is the negated range start and the weight 256 over the range width, here 8 - 1 = 7.
  // A byte threshold is (threshold + offset) x weight, rounded to the nearest integer.
  EXPECT_EQ(-1.0f, q.argOffsetE);
  // Multiplying by 256 changes only the exponent of a float, so the exact comparison holds whether
  // the scaling comes before or after the rounding to float.
  EXPECT_EQ(static_cast<float>(1.0 / 7.0) * 256.0f, q.argWeightE);
  EXPECT_EQ(0, q.thrArrE[0]);
  EXPECT_EQ(18, q.thrArrE[1]);   // 0.5 * 256 / 7 = 18.29
  EXPECT_EQ(128, q.thrArrE[7]);  // 3.5 * 256 / 7 = 128
  EXPECT_EQ(255, q.thrArrE[14]);  // 256 clamped
  // Setting thresholds discards the activities fitted before and leaves bin i with code i. An
  // activity table therefore has to be set after the thresholds, not before.
  for (int32 i = 0; i < 16; ++i) EXPECT_EQ(i, q.actArrE[i]);
  // The 11 comes from activities(3.0f) above: 3 x 32 = 96, so k = 5 and 16 - 5 = 11.
  EXPECT_EQ(11, q.actShiftE);  // untouched by thrArr

  // A range of width 0 has no finite scale. The weight becomes 0 instead of the result of a
  // division by zero, and every threshold maps to byte 0 wherever it lies.
  q.thrArr(5, 5, floats(ramp));  // empty range
  EXPECT_EQ(0.0f, q.argWeightE);
  EXPECT_EQ(-5.0f, q.argOffsetE);
  for (int32 i = 0; i < 15; ++i) EXPECT_EQ(0, q.thrArrE[i]);

  // Ends whose width passes the float range still spread the thresholds.
  std::vector<float> wide;
  for (int32 i = 0; i < 15; ++i) wide.push_back(static_cast<float>(-3e38 + 4e37 * i));  // -3e38 .. 2.6e38
  // The width is 6e38 while a float ends near 3.4e38. Taken in float it would be infinite and the
  // weight 0, so the difference has to be formed in double.
  q.thrArr(-3e38f, 3e38f, floats(wide));
  EXPECT_EQ(static_cast<float>(256.0 / (2.0 * static_cast<double>(3e38f))), q.argWeightE);
  EXPECT_EQ(3e38f, q.argOffsetE);
  EXPECT_EQ(0, q.thrArrE[0]);
  EXPECT_EQ(17, q.thrArrE[1]);    // 4e37 * 256 / 6e38 = 17.07
  EXPECT_EQ(239, q.thrArrE[14]);  // 5.6e38 * 256 / 6e38 = 238.9
  q.thrArr(floats(wide));  // -3e38 .. 2.6e38 from the array's own ends
  EXPECT_EQ(255, q.thrArrE[14]);
}

TEST(CompactDataTest, QuadCornerWeightsAndSignBits) {
  vlf_CompactQuadData q;
  // Four cells of four pixels fill the 16 pixel patch exactly. With all sixteen signs positive the
  // contributions at the inner grid corners cancel, and the outer four of the 5 x 5 corners
  // remain: plus at top left and bottom right, minus at the other two.
  EXPECT_TRUE(q.create(16, 16, 0, 0, 4, 4, 0xFFFF));
  std::vector<int32> ones(25, 0);
  ones[0] = ones[24] = 1;
  ones[4] = ones[20] = -1;
  EXPECT_EQ(ones, std::vector<int32>(q.cornerWeightArrE, q.cornerWeightArrE + 25));
  q.create(16, 16, 0, 0, 4, 4, 0);
  for (int32 i = 0; i < 25; ++i) EXPECT_EQ(-ones[i], q.cornerWeightArrE[i]);
  // x = 1 makes the grid end at pixel 17 of 16. Create reports this through its result and stores
  // the fields anyway, so a caller that ignores the result holds a record that does not fit;
  // checkIntegrity turns the same condition into an error.
  EXPECT_FALSE(q.create(16, 16, 1, 0, 4, 4, 0));  // set up all the same
  EXPECT_EQ(1, q.xE);
  EXPECT_EQ("void vlf_CompactQuadData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const:\n"
            "Integrity test failed",
            bareErrorOf([&] { q.checkIntegrity(16, 16); }));
  EXPECT_EQ("(no error)", bareErrorOf([&] { q.checkIntegrity(17, 16); }));

  uint16 sig = 0;
  // Row 3, column 3 is the last of the sixteen cells and owns the top bit, 1 << 15 = 0x8000. Both
  // calls work on the word passed in, not on the signature stored in q.
  q.setSig(&sig, 3, 3, true);
  EXPECT_EQ(0x8000, sig);
  EXPECT_TRUE(q.getSig(&sig, 3, 3));
  q.setSig(&sig, 3, 3, false);
  EXPECT_EQ(0, sig);
  const std::string get = "bool vlf_CompactQuadData::getSig( uint16* sigPtrA, int32 rowA, int32 colA ) const";
  const std::string set =
      "void vlf_CompactQuadData::setSig( uint16* sigPtrA, int32 rowA, int32 colA, bool valA ) const";
  for (auto rc : {std::pair<int32, int32>{4, 0}, {-1, 0}, {0, 4}}) {
    EXPECT_EQ(get + ":\nrow or column out of range", bareErrorOf([&] { q.getSig(&sig, rc.first, rc.second); }));
    EXPECT_EQ(set + ":\nrow or column out of range", bareErrorOf([&] { q.setSig(&sig, rc.first, rc.second, true); }));
  }
}

// The quad's signed grid sum straight from the pixels of an image of
// widthA columns: the reference for the transforms.
int64 signedSum(const vlf_CompactQuadData& qA, const std::vector<int32>& imageA, int32 widthA) {
  // This goes over pixels and cell signs without touching the corner weights, so it does not share
  // their derivation. Cell (r, c) starts at (x + c x w, y + r x h).
  int64 sum = 0;
  for (int32 r = 0; r < 4; ++r) {
    for (int32 c = 0; c < 4; ++c) {
      for (int32 v = 0; v < qA.hE; ++v) {
        for (int32 u = 0; u < qA.wE; ++u) {
          sum += qA.cellSign(r, c) * imageA[(qA.yE + r * qA.hE + v) * widthA + qA.xE + c * qA.wE + u];
        }
      }
    }
  }
  return sum;
}

TEST(CompactDataTest, QuadTransformsFollowTheImage) {
  // Width and height differ, and so do the cell's sides and its two offsets further down. A
  // transform that used the wrong dimension or forgot to swap w and h would then change the sum.
  const int32 W = 23, H = 17;
  std::vector<int32> image(W * H);
  // The values step by 138 modulo 251, so neighbouring pixels differ and a shifted or wrongly
  // flipped grid is unlikely to reach the same sum by chance.
  for (int32 i = 0; i < W * H; ++i) image[i] = (i * 7919) % 251;
  auto flipX = [&](const std::vector<int32>& a) {
    std::vector<int32> b(a.size());
    for (int32 y = 0; y < H; ++y)
      for (int32 x = 0; x < W; ++x) b[y * W + W - 1 - x] = a[y * W + x];
    return b;
  };
  auto flipY = [&](const std::vector<int32>& a) {
    std::vector<int32> b(a.size());
    for (int32 y = 0; y < H; ++y)
      for (int32 x = 0; x < W; ++x) b[(H - 1 - y) * W + x] = a[y * W + x];
    return b;
  };
  // Counter-clockwise: pixel (x, y) goes to (y, W - 1 - x) of an H-wide image.
  auto turnLeft = [&](const std::vector<int32>& a) {
    std::vector<int32> b(a.size());
    for (int32 y = 0; y < H; ++y)
      for (int32 x = 0; x < W; ++x) b[(W - 1 - x) * H + y] = a[y * W + x];
    return b;
  };
  // Clockwise: pixel (x, y) goes to (H - 1 - y, x) of an H-wide image.
  auto turnRight = [&](const std::vector<int32>& a) {
    std::vector<int32> b(a.size());
    for (int32 y = 0; y < H; ++y)
      for (int32 x = 0; x < W; ++x) b[x * H + H - 1 - y] = a[y * W + x];
    return b;
  };
  vlf_CompactQuadData q;
  q.create(W, H, 3, 2, 4, 3, 0x3A51);
  const int64 s = signedSum(q, image, W);
  vlf_CompactQuadData m = q;
  m.mirrorX(W);
  EXPECT_EQ(s, signedSum(m, flipX(image), W));
  m.mirrorX(W);
  EXPECT_EQ(bin(q), bin(m));
  // The second mirrorX brought m back to q, so this flip starts from the original position. The
  // image keeps its width W under a flip; after the turns below the row length is H.
  m.mirrorY(H);
  EXPECT_EQ(s, signedSum(m, flipY(image), W));
  m = q;
  // rotateLeft needs the width of the patch as it is before the turn and rotateRight its height.
  // The turned patch is H wide and W high, which is why W is passed again to undo the turn.
  m.rotateLeft(W);
  EXPECT_EQ(s, signedSum(m, turnLeft(image), H));
  m.rotateRight(W);  // the height of the turned patch
  EXPECT_EQ(bin(q), bin(m));
  m.rotateRight(H);
  EXPECT_EQ(s, signedSum(m, turnRight(image), H));
  vlf_CompactQuadData back = m;
  // After the right turn the patch is H wide, so H is the width the reverse turn needs.
  back.rotateLeft(H);
  EXPECT_EQ(bin(q), bin(back));
  // The corner weights follow from the signature but are kept beside it, so a transform has to
  // move both. The byte comparison above cannot see a stale weight table.
  EXPECT_EQ(std::vector<int8>(q.cornerWeightArrE, q.cornerWeightArrE + 25),
            std::vector<int8>(back.cornerWeightArrE, back.cornerWeightArrE + 25));
}

// The factor grid of a type, rows from the top.
std::vector<std::vector<int32>> grid(int32 typeA) {
  // The factors lie row by row in one flat array, p.cols to a row.
  const vlf_CompactRectData::Pattern& p = vlf_CompactRectData::pattern(typeA);
  std::vector<std::vector<int32>> g(p.rows, std::vector<int32>(p.cols));
  for (int32 r = 0; r < p.rows; ++r)
    for (int32 c = 0; c < p.cols; ++c) g[r][c] = p.factorArr[r * p.cols + c];
  return g;
}

TEST(CompactDataTest, RectTypeTableIsTheGeometricTransform) {
  using Grid = std::vector<std::vector<int32>>;
  auto flipCols = [](const Grid& g) {
    Grid h = g;
    for (auto& row : h) std::reverse(row.begin(), row.end());
    return h;
  };
  auto flipRows = [](const Grid& g) { return Grid(g.rbegin(), g.rend()); };
  // Counter-clockwise: the left column becomes the bottom row.
  auto left = [](const Grid& g) {
    Grid h(g[0].size(), std::vector<int32>(g.size()));
    for (size_t r = 0; r < g.size(); ++r)
      for (size_t c = 0; c < g[0].size(); ++c) h[g[0].size() - 1 - c][r] = g[r][c];
    return h;
  };
  // Three left turns make one right turn, so the right turn needs no index formula of its own.
  auto right = [&](const Grid& g) { return left(left(left(g))); };
  // Each type goes through four transforms, and the type the record ends with must describe the
  // grid moved by hand. The 1 x 1 cells at the corner of a large patch keep the position out of
  // the question.
  for (int32 type = 0; type < vlf_CompactRectData::kTypes; ++type) {
    const Grid moved[4] = {flipCols(grid(type)), flipRows(grid(type)), left(grid(type)), right(grid(type))};
    for (int32 op = 0; op < 4; ++op) {
      SCOPED_TRACE(testing::Message() << "type " << type << " op " << op);
      vlf_CompactRectData r;
      ASSERT_TRUE(r.create(64, 64, 0, 0, 1, 1, static_cast<uint8>(type)));
      // The 5 is a marker. A transform that needs the negated pattern inverts the record, which
      // replaces the offset by 0xfffffff minus itself; an offset still at 5 means that only the
      // type changed.
      r.argOffsetE = 5;
      if (op == 0) r.mirrorX(64);
      if (op == 1) r.mirrorY(64);
      if (op == 2) r.rotateLeft(64);
      if (op == 3) r.rotateRight(64);
      const bool inverted = r.argOffsetE != 5;
      // Where the moved grid is the negative of a tabled one, the record takes that type and
      // inverts its response. The tabled factors therefore have to be negated before the
      // comparison.
      Grid want = grid(r.typeE);
      if (inverted) {
        EXPECT_EQ(0xfffffff - 5, r.argOffsetE);
        for (auto& row : want)
          for (int32& f : row) f = -f;
      }
      EXPECT_EQ(want, moved[op]);
    }
  }
}

TEST(CompactDataTest, RectBuildersAndTheirFaults) {
  vlf_CompactRectData r;
  EXPECT_TRUE(r.create(28, 28, 1, 2, 2, 2, 6));
  EXPECT_EQ(455, r.argWeightE);  // 16384 / 36
  EXPECT_EQ(0, r.argOffsetE);
  const std::string created = bin(r);
  // An unknown type or a cell side of 0 is turned down before anything is stored, as the byte
  // comparison below shows. A valid rectangle that merely sticks out of the patch is different:
  // the next create answers false but keeps the fields.
  EXPECT_FALSE(r.create(28, 28, 0, 0, 1, 1, 19));
  EXPECT_FALSE(r.create(28, 28, 0, 0, 0, 3, 1));
  EXPECT_FALSE(r.create(28, 28, 0, 0, 3, 0, 1));
  EXPECT_EQ(created, bin(r));
  EXPECT_FALSE(r.create(15, 28, 0, 0, 4, 1, 2));  // 16 wide
  // This asks the rectangle just reported as outside, with four columns of 4 pixels: it fits a
  // patch 16 wide and 1 high.
  EXPECT_TRUE(r.inside(16, 1));
  EXPECT_EQ("void vlf_CompactRectData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const:\n"
            "Integrity test failed",
            bareErrorOf([&] { r.checkIntegrity(15, 28); }));

  struct Case {
    float wgt, offs;
    int32 weight, offset;
  };
  // For this rectangle the weight is wgt x 1024, cut to an integer: 0.3 gives 307. The offset is
  // offs x 2^24, so 0.5 gives 8388608. The weight is capped at 65535, which 64 x 1024 = 65536 just
  // passes, and the offset saturates at the ends of int32, as 200 x 2^24 does.
  const Case cases[] = {
      {1.0f, 0.5f, 1024, 8388608},          // type 2, w 4: 16384 / 16
      {0.3f, -1.0f, 307, -16777216},        // 307.2
      {64.0f, 200.0f, 65535, 0x7fffffff},   // capped and saturated
      {0.0f, -1e10f, 0, -0x7fffffff - 1},
      {3e38f, 0.0f, 65535, 0},              // a product beyond float is capped too
      {kInf, 0.0f, 65535, 0},
  };
  for (const Case& c : cases) {
    r.setWgtOffs(c.wgt, c.offs);
    EXPECT_EQ(c.weight, r.argWeightE) << c.wgt;
    EXPECT_EQ(c.offset, r.argOffsetE) << c.offs;
  }
  const std::string sig = "void vlf_CompactRectData::setWgtOffs( float wgtA, float offsA )";
  const std::string kept = bin(r);
  EXPECT_EQ(sig + ":\nweight -1 is negative or not a number", bareErrorOf([&] { r.setWgtOffs(-1.0f, 0); }));
  EXPECT_EQ(sig + ":\nweight nan is negative or not a number", bareErrorOf([&] { r.setWgtOffs(kNaN, 0); }));
  EXPECT_EQ(sig + ":\noffset nan is not a number", bareErrorOf([&] { r.setWgtOffs(1.0f, kNaN); }));
  // The fields are public, so a record can hold a cell that create would refuse. The weight is
  // divided by the pixel count, which is 0 here.
  r.wE = 0;
  EXPECT_EQ(sig + ":\ncell of 0 x 1 pixels", bareErrorOf([&] { r.setWgtOffs(1.0f, 0); }));
  // The side goes back to 4 before the comparison, so any difference left would come from the
  // refused calls.
  r.wE = 4;
  EXPECT_EQ(kept, bin(r));
  // Type 19 can get in by direct assignment too. The methods called below look the type up in a
  // table and raise for it rather than index past the end.
  r.typeE = 19;
  EXPECT_EQ(sig + ":\ninvalid type", bareErrorOf([&] { r.setWgtOffs(1.0f, 0); }));
  EXPECT_EQ("bool vlf_CompactRectData::inside( int32 patchWidthA, int32 patchHeightA ) const:\ninvalid type",
            bareErrorOf([&] { r.inside(28, 28); }));
  EXPECT_EQ("void vlf_CompactRectData::mirrorX( int32 patchWidthA ): unhandled type '19'",
            bareErrorOf([&] { r.mirrorX(28); }));
  EXPECT_EQ("void vlf_CompactRectData::mirrorY( vlf_RFRect& rectA, int32 patchHeightA ): unhandled type '19'",
            bareErrorOf([&] { r.mirrorY(28); }));
  EXPECT_EQ("void vlf_CompactRectData::rotateLeft( int32 patchWidthA ): unhandled type '19'",
            bareErrorOf([&] { r.rotateLeft(28); }));
  EXPECT_EQ("void vlf_CompactRectData::rotateRight( int32 patchHeightA ): unhandled type '19'",
            bareErrorOf([&] { r.rotateRight(28); }));
  // Bytes 0 to 4 hold x, y, w, h and the type. The comparison starts behind them, at the offset.
  EXPECT_EQ(kept.substr(5), bin(r).substr(5));  // nothing but the type changed
}

TEST(CompactDataTest, RectInvertGivesTheMirroredBin) {
  vlf_CompactRectData r;
  r.create(28, 28, 0, 0, 1, 1, 0);
  r.actArr(floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  r.argOffsetE = 123456789;
  // Inverting has to give response -q the bin 15 - b. With offset o replaced by 2^28 - 1 - o, the
  // sum for -q is 2^28 - 1 - (q + o), and 2^28 is sixteen bins of 2^24. For q = 0 the old sum
  // 123456789 lies in bin 7 and the new one, 144978666, in bin 8.
  vlf_CompactRectData inv = r;
  inv.invert();
  auto binOf = [](int32 qA, int32 offsetA) {
    // The addition is done unsigned so that it wraps instead of overflowing. The arithmetic shift
    // rounds negative sums down, which the clamp then turns into bin 0.
    const int32 b = static_cast<int32>(static_cast<uint32>(qA) + static_cast<uint32>(offsetA)) >> 24;
    return b < 0 ? 0 : (b > 15 ? 15 : b);
  };
  for (int32 q : {0, 1, -1, 1 << 24, -(1 << 24) - 7, 100000000, -300000000}) {  // away from wrap-around
    const int32 b = binOf(q, r.argOffsetE);
    EXPECT_EQ(15 - b, binOf(-q, inv.argOffsetE)) << q;
    // Reversing the activities together with the bins keeps the value a window receives unchanged.
    EXPECT_EQ(r.actArrE[b], inv.actArrE[15 - b]);
  }
  inv.invert();
  EXPECT_EQ(bin(r), bin(inv));
}

TEST(CompactDataTest, RectTransformsRestore) {
  vlf_CompactRectData r;
  r.create(28, 28, 3, 5, 2, 3, 0);
  r.actArr(floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  r.argOffsetE = 99;
  const std::string start = bin(r);
  // The patch is square, so 28 is the right width for each of the four turns. Getting the start
  // bytes back also means that any inversions on the way cancelled in pairs.
  for (int32 i = 0; i < 4; ++i) r.rotateLeft(28);
  EXPECT_EQ(start, bin(r));
  r.mirrorX(28);
  EXPECT_EQ(0xfffffff - 99, r.argOffsetE);
  // The largest activity, 16, is coded as 16 x 4 = 64 with shift 14. It sat in bin 15, and the
  // inversion that comes with mirroring this type moved it to bin 0.
  EXPECT_EQ(64, r.actArrE[0]);
  r.mirrorX(28);
  EXPECT_EQ(start, bin(r));
  r.typeE = 8;
  r.mirrorX(28);
  EXPECT_EQ(11, r.typeE);
  r.typeE = 8;
  r.mirrorY(28);
  EXPECT_EQ(9, r.typeE);
}

TEST(CompactDataTest, WaveBuilderSetsAWindowSymmetricAboutTheCentre) {
  struct Case {
    int32 cols;
    float k, angle, sigma;
    int32 kx, ky, start, step;
  };
  // A wave number k becomes k x 128 / pi table steps, so 1 gives 40.74, rounded to 41. The window
  // step is r x 128 / 3 with r = k / sigma x 0.7071. For an odd column count the step itself is
  // rounded. For an even count half the step is rounded and doubled, so that the start stays a
  // whole index: 7.54 / 2 rounds to 4, step 8, start 128 - 5 x 4 = 108.
  const Case cases[] = {
      {1, 1.0f, 0.0f, 1.0f, 41, 0, 128, 30},          // r 0.7071: round(30.17)
      {2, 1.0f, 0.0f, 1.0f, 41, 0, 113, 30},          // half 15
      {6, 0.5f, 1.5707964f, 2.0f, 0, 20, 108, 8},     // r 0.176775: half 4
      {3, 2.0f, 3.1415927f, 4.0f, -81, 0, 113, 15},   // r 0.35355: step round(15.08)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols);
    vlf_CompactWaveData w;
    EXPECT_TRUE(w.create(28, 28, 1, 2, 3, 4, c.cols, c.k, c.angle, c.sigma));
    EXPECT_EQ(c.kx, w.kxE);
    EXPECT_EQ(c.ky, w.kyE);
    EXPECT_EQ(c.step, w.gaussStepE);
    EXPECT_EQ(c.start, w.gaussStartE);
    EXPECT_EQ(256 - w.gaussStartE, w.gaussStartE + (c.cols - 1) * w.gaussStepE);  // symmetric about 128
    EXPECT_EQ(1.0f, w.argWeightE);
  }
}

TEST(CompactDataTest, WaveBuilderFaults) {
  const std::string sig = "bool vlf_CompactWaveData::create( .... )";
  vlf_CompactWaveData w;
  // r 0.9428: step round(40.2) = 40 and 128 - 4 * 40 < 0.
  EXPECT_EQ(sig + ":\ngaussian index out of range: reduce ratio ( k / sigma )",
            bareErrorOf([&] { w.create(64, 64, 1, 2, 3, 4, 9, 1.3333333f, 0.0f, 1.0f); }));
  // The range check comes after the fields are stored. Unlike the threshold and activity setters,
  // a create that raises leaves the record changed; here kx is already round(1.3333 x 40.74) = 54.
  EXPECT_EQ(1, w.xE);
  EXPECT_EQ(4, w.hE);
  EXPECT_EQ(54, w.kxE);
  // kx and ky are stored in signed bytes. 3.1416 lies just above pi and rounds to 128, one more
  // than such a byte holds.
  EXPECT_EQ(sig + ":\nkx (128) out of range", bareErrorOf([&] { w.create(64, 64, 0, 0, 1, 1, 1, 3.1416f, 0, 100); }));
  EXPECT_EQ(sig + ":\nky (-130) out of range",
            bareErrorOf([&] { w.create(64, 64, 0, 0, 1, 1, 1, 3.2f, -1.5707964f, 100); }));
  // A k that is no number shows up as the smallest int32 and a sigma that is none as a step of 0.
  // Both values fail the range checks, so neither reaches the byte fields.
  EXPECT_EQ(sig + ":\nkx (-2147483648) out of range", bareErrorOf([&] { w.create(64, 64, 0, 0, 1, 1, 1, kNaN, 0, 1); }));
  EXPECT_EQ(sig + ":\ngStep (0) out of range", bareErrorOf([&] { w.create(64, 64, 0, 0, 1, 1, 1, 0.5f, 0, kNaN); }));
  EXPECT_EQ(sig + ":\ngStep (-30) out of range", bareErrorOf([&] { w.create(64, 64, 0, 0, 1, 1, 1, 1, 0, -1); }));
  EXPECT_EQ(sig + ":\ngStep (0) out of range", bareErrorOf([&] { w.create(64, 64, 0, 0, 1, 1, 1, 0.001f, 0, -1); }));
  // k / sigma is so large that the step saturates at the end of int32 before the check refuses it.
  EXPECT_EQ(sig + ":\ngStep (2147483647) out of range",
            bareErrorOf([&] { w.create(64, 64, 0, 0, 1, 1, 1, 1, 0, 1e-38f); }));
  // With 0 columns the start lies half a step above the centre instead of below it: the half step
  // is round(130.04) = 130, and 128 + 130 = 258 is past the last table index, 256.
  EXPECT_EQ(sig + ":\ngStart (258) out of range", bareErrorOf([&] { w.create(64, 64, 0, 0, 1, 1, 0, 1, 0, 0.116f); }));
}

// Integral images of a pixel image, uint32 with a zero first row and column.
std::vector<uint32> integral(const std::vector<int32>& imageA, int32 wA, int32 hA, bool squaresA) {
  // The extra zero row and column let a rectangle at the image edge use the same four-corner
  // difference as any other. Sums may wrap in 32 bits: a difference is still right as long as the
  // rectangle's own sum fits.
  std::vector<uint32> out((wA + 1) * (hA + 1), 0);
  for (int32 y = 0; y < hA; ++y)
    for (int32 x = 0; x < wA; ++x) {
      uint32 v = static_cast<uint32>(imageA[y * wA + x]);
      if (squaresA) v *= v;
      out[(y + 1) * (wA + 1) + x + 1] = v + out[y * (wA + 1) + x + 1] + out[(y + 1) * (wA + 1) + x] -
                                          out[y * (wA + 1) + x];
    }
  return out;
}

TEST(CompactDataTest, WaveEnergyEdgesAndTables) {
  // The table runs over indices 0 to 256 with its peak at 128, so it needs 257 entries for both
  // ends to be present.
  const float* g = vlf_CompactWaveData::gaussTable();
  EXPECT_EQ(1.0f, g[128]);
  EXPECT_EQ(static_cast<float>(std::exp(-9.0)), g[0]);
  EXPECT_EQ(g[0], g[256]);
  EXPECT_EQ(1.0f, vlf_CompactWaveData::phaseTable()[64]);
  // The wave table's arguments are floats (2 pi as a float, times i, over
  // 256), each entry the float nearest the sine there: 128 is the sine of
  // the float nearest pi, not 0. At 12 and 23 sinf is one unit off.
  const struct {
    int32 i;
    float sine;
  } phases[] = {{7, 0.170961902f},  {12, 0.290284663f},  {23, 0.534997642f},   {128, -8.74227766e-08f},
                {160, -0.707106888f}, {192, -1.0f}, {224, -0.707106531f}};
  for (const auto& p : phases) EXPECT_EQ(p.sine, vlf_CompactWaveData::phaseTable()[p.i]) << p.i;

  const int32 W = 16, H = 16;
  std::vector<int32> flat(W * H, 100);
  std::vector<uint32> s = integral(flat, W, H, false), q = integral(flat, W, H, true);
  vlf_CompactWaveData w;
  w.wE = w.hE = 4;
  w.kxE = 64;
  // A flat image has no variance to normalise by and answers 0 even with a minimum variance of 0.
  // The last argument is 1 / cols^2 in the calls of this test.
  EXPECT_EQ(0.0f, w.energy(s.data(), q.data(), W + 1, 2, 0.0f, 0.25f));

  // A vertical stripe pattern of period two cells: all energy in kx = 128.
  std::vector<int32> stripes(W * H);
  // Cells are 4 pixels wide, so whole cells alternate between 10 and 200 along a row and the phase
  // advances by half a turn per cell.
  for (int32 i = 0; i < W * H; ++i) stripes[i] = ((i % W) / 4) % 2 ? 200 : 10;
  s = integral(stripes, W, H, false);
  q = integral(stripes, W, H, true);
  // Half a turn is 128 of 256 table steps. A signed byte has no +128, and -128 is the same phase
  // modulo 256.
  w.kxE = -128;
  w.kyE = 0;
  const float e = w.energy(s.data(), q.data(), W + 1, 4, 0.0f, 1.0f / 16);
  EXPECT_GT(e, 0.0f);
  // The variance of values 10 and 200 is at most 95^2 = 9025, far below this floor, so the same
  // window is now rejected.
  EXPECT_EQ(0.0f, w.energy(s.data(), q.data(), W + 1, 4, 1e9f, 1.0f / 16));
  w.gaussStartE = 77;  // ignored without a step
  EXPECT_EQ(e, w.energy(s.data(), q.data(), W + 1, 4, 0.0f, 1.0f / 16));
  // The window index of the last column is start + (cols - 1) x step. Past 256 the energy is 0
  // instead of a read beyond the table; with step 18 the last index is 254 and the window is
  // accepted again.
  w.gaussStartE = 200;
  w.gaussStepE = 19;  // 200 + 3 * 19 = 257: beyond the table
  EXPECT_FALSE(w.windowInTable(4));
  EXPECT_EQ(0.0f, w.energy(s.data(), q.data(), W + 1, 4, 0.0f, 1.0f / 16));
  w.gaussStepE = 18;
  EXPECT_TRUE(w.windowInTable(4));
}

// A grid whose cells are 0 pixels wide or high has no variance and answers
// 0 whatever the min variance, an infinite or NaN one too: such a min
// variance let the grid past its floor and its cols^2 empty cells were
// walked (2^31 of them at cols 46340, which the window does not bound when
// w or h is 0), to answer 0 / 0.
TEST(CompactDataTest, WaveGridWithoutPixelsAnswersZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    uint8 w, h;
    int32 cols;
    float minVariance;
  } cases[] = {{0, 0, 6, nan}, {0, 2, 6, inf}, {2, 0, 6, -inf}, {0, 0, 46340, nan}};
  const int32 W = 16, H = 16;
  std::vector<int32> ramp(W * H);
  // The image varies from pixel to pixel, so an answer of 0 comes from the empty cells and not
  // from a flat patch.
  for (int32 i = 0; i < W * H; ++i) ramp[i] = (i * 37) % 251;
  const std::vector<uint32> s = integral(ramp, W, H, false), q = integral(ramp, W, H, true);
  for (const auto& c : cases) {
    vlf_CompactWaveData a;
    a.xE = a.yE = 1;
    a.wE = c.w;
    a.hE = c.h;
    a.kxE = 64;
    a.kyE = 32;
    EXPECT_EQ(0.0f, a.energy(s.data(), q.data(), W + 1, c.cols, c.minVariance, 1.0f / 36))
        << int32(c.w) << " x " << int32(c.h) << ", cols " << c.cols << ", min variance " << c.minVariance;
  }
}

TEST(CompactDataTest, WaveTransformsInEightBits) {
  vlf_CompactWaveData w;
  w.create(28, 28, 2, 3, 4, 3, 6, 1.0f, 0.7f, 2.0f);
  // Negating -128 in eight bits gives -128 again. Mirroring therefore leaves this kx as it is,
  // which is harmless because both signs stand for the same phase.
  w.kxE = -128;
  const std::string start = bin(w);
  w.mirrorX(28, 6);
  EXPECT_EQ(-128, w.kxE);
  EXPECT_EQ(2, w.xE);  // 28 - 2 - 24
  w.mirrorX(28, 6);
  EXPECT_EQ(start, bin(w));
  // x takes the old y, y becomes 28 - 2 - 6 x 4 = 2, and the cell sides change places.
  w.rotateLeft(28, 6);
  EXPECT_EQ(3, w.xE);
  EXPECT_EQ(2, w.yE);
  EXPECT_EQ(3, w.wE);
  w.rotateRight(28, 6);
  EXPECT_EQ(start, bin(w));
  w.mirrorY(30, 6);
  EXPECT_EQ(9, w.yE);  // 30 - 3 - 18

  // A column count at the end of its type: the extent is taken modulo 256
  // like the offsets (2^31 - 1 columns of 4 or 3 pixels: -4 or -3), where
  // the signed product overflowed.
  auto turned = [](void (*turnA)(vlf_CompactWaveData&), int32 xA, int32 yA) {
    // The check runs after turned has returned, so it captures its arguments by value.
    return [=] {
      vlf_CompactWaveData d;
      d.create(28, 28, 2, 3, 4, 3, 6, 1.0f, 0.7f, 2.0f);
      turnA(d);
      return d.xE == xA && d.yE == yA;
    };
  };
  constexpr int32 kMost = std::numeric_limits<int32>::max();
  // Each check runs in a child process, so a trap on one transform does not end the others.
  // mirrorX: the extent 4 x (2^31 - 1) counts as -4, giving x = 28 - 2 + 4 = 30. rotateRight: the
  // height of 3 gives -3 and x = 28 - 3 + 3 = 28.
  fa_test::expectEachHoldsInChild({
      {"mirrorX", turned([](vlf_CompactWaveData& d) { d.mirrorX(28, kMost); }, 30, 3)},
      {"mirrorY", turned([](vlf_CompactWaveData& d) { d.mirrorY(30, kMost); }, 2, 30)},
      {"rotateLeft", turned([](vlf_CompactWaveData& d) { d.rotateLeft(28, kMost); }, 3, 30)},
      {"rotateRight", turned([](vlf_CompactWaveData& d) { d.rotateRight(28, kMost); }, 28, 2)},
  });
}

// Stored forms: byte layouts and text lines.
TEST(CompactDataTest, StoredFormsByteForByte) {
  vlf_CompactQuadData q;
  q.create(32, 32, 8, 16, 2, 3, 0xBEEF);
  q.argWeightE = 1.5f;
  q.argOffsetE = -0.25f;
  q.actShiftE = 7;
  for (int32 i = 0; i < 15; ++i) q.thrArrE[i] = static_cast<uint8>(10 * i + 5);
  for (int32 i = 0; i < 16; ++i) q.actArrE[i] = static_cast<int8>(i * 9 - 70);
  // The signature is stored low byte first, so 0xBEEF appears as EF BE.
  std::string want = {8, 16, 2, 3, static_cast<char>(0xEF), static_cast<char>(0xBE)};
  // These are 1.5f and -0.25f, low byte first. The explicit length is needed because the literal
  // contains zero bytes, at the first of which a plain conversion to a string would stop.
  want += std::string("\x00\x00\xc0\x3f\x00\x00\x80\xbe", 8);
  want += std::string(reinterpret_cast<const char*>(q.thrArrE), 15);
  want += std::string(reinterpret_cast<const char*>(q.actArrE), 16) + "\x07";
  EXPECT_EQ(want, bin(q));
  // 4 position bytes, 2 for the signature, 8 for the two floats, 15 thresholds, 16 activities and
  // the shift make 46. The corner weights are left out.
  EXPECT_EQ(46u, want.size());
  EXPECT_EQ(
      "x = 8 y = 16 w = 2 h = 3 sig = 48879\narg weight = 1.5 arg offset = -0.25\n"
      "thr arr = (5,15,25,35,45,55,65,75,85,95,105,115,125,135,145)\n"
      "act arr = (-70,-61,-52,-43,-34,-25,-16,-7,2,11,20,29,38,47,56,65)\nact shift = 7\n",
      formOf(q));

  vlf_CompactRectData r;
  r.create(28, 28, 1, 2, 3, 4, 17);
  r.argOffsetE = -2;
  r.argWeightE = 0x1234;
  r.actShiftE = 9;
  for (int32 i = 0; i < 16; ++i) r.actArrE[i] = static_cast<int8>(-i);
  // The rectangle stores its offset before its weight, the reverse of the quad and the wave. -2
  // takes four bytes and 0x1234 two.
  want = std::string("\x01\x02\x03\x04\x11\xfe\xff\xff\xff\x34\x12", 11);
  want += std::string(reinterpret_cast<const char*>(r.actArrE), 16) + "\x09";
  EXPECT_EQ(want, bin(r));
  EXPECT_EQ(28u, want.size());
  EXPECT_EQ(
      "x = 1 y = 2 w = 3 h = 4 type = 17\narg offset = -2 arg weight = 4660\n"
      "act arr = (0,-1,-2,-3,-4,-5,-6,-7,-8,-9,-10,-11,-12,-13,-14,-15)\nact shift = 9\n",
      formOf(r));

  vlf_CompactWaveData w;
  // Six columns with k / sigma = 1 / 2 give a half step of round(7.54) = 8, hence the step 16 and
  // the start 128 - 5 x 8 = 88 in the text below.
  w.create(28, 28, 1, 2, 3, 4, 6, 1.0f, 2.0f, 2.0f);
  w.argWeightE = 0.1f;
  w.argOffsetE = 3e-7f;
  w.actShiftE = 6;
  w.thrArrE[14] = 255;
  w.actArrE[0] = -128;
  want = std::string("\x01\x02\x03\x04", 4) + static_cast<char>(w.kxE) + static_cast<char>(w.kyE);
  want += std::string({static_cast<char>(w.gaussStartE), static_cast<char>(w.gaussStepE)});
  want += std::string("\xcd\xcc\xcc\x3d", 4);
  float off = 3e-7f;
  // The float's bytes are copied as they lie in memory, so this expectation presumes a
  // little-endian machine, like the stored order.
  want += std::string(reinterpret_cast<const char*>(&off), 4);
  want += std::string(reinterpret_cast<const char*>(w.thrArrE), 15);
  want += std::string(reinterpret_cast<const char*>(w.actArrE), 16) + "\x06";
  EXPECT_EQ(want, bin(w));
  EXPECT_EQ(48u, want.size());
  EXPECT_EQ("x = 1 y = 2 w = 3 h = 4 kx = -17 ky = 37\ngauss start = 88 gauss step = 16 arg weight = 0.1 "
            "arg offset = 3e-07\nthr arr = (0,0,0,0,0,0,0,0,0,0,0,0,0,0,255)\n"
            "act arr = (-128,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)\nact shift = 6\n",
            formOf(w));
}

TEST(CompactDataTest, StoredFormsRoundTrip) {
  vlf_CompactQuadData q;
  q.create(32, 32, 8, 16, 2, 3, 0x1234);
  q.argWeightE = 0.123457f;  // six digits: "%g" keeps it
  q.actShiftE = 9;
  q.thrArrE[3] = 200;
  q.actArrE[15] = -128;
  vlf_CompactRectData r;
  r.create(28, 28, 1, 2, 3, 4, 12);
  // Offset and weight sit at the ends of their types, where a text reader that went through a
  // narrower or wrongly signed type would change them.
  r.argOffsetE = -0x7fffffff - 1;
  r.argWeightE = 65535;
  vlf_CompactWaveData w;
  w.create(28, 28, 1, 2, 3, 4, 6, 1.0f, 2.0f, 2.0f);
  w.argWeightE = 3.0f;
  for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
    SCOPED_TRACE(type);
    vlf_CompactQuadData q2 = readBack<vlf_CompactQuadData>(formOf(q, type), type);
    EXPECT_EQ(bin(q), bin(q2));
    // Reading has to rebuild the corner weights from the signature, since the stream does not
    // carry them.
    EXPECT_EQ(std::vector<int8>(q.cornerWeightArrE, q.cornerWeightArrE + 25),
              std::vector<int8>(q2.cornerWeightArrE, q2.cornerWeightArrE + 25));
    EXPECT_EQ(bin(r), bin(readBack<vlf_CompactRectData>(formOf(r, type), type)));
    EXPECT_EQ(bin(w), bin(readBack<vlf_CompactWaveData>(formOf(w, type), type)));
  }
  // The text breaks off after the name w, before its value. The comparison covers the first 24
  // characters, the fixed part of the message.
  EXPECT_EQ("esm_InStream parse error", bareErrorOf([] { readBack<vlf_CompactQuadData>("x = 1 y = 2 w", esm_IO_ASCII); })
                                            .substr(0, 24));
}

// Peers call the quad, rectangle and wave records through their table: the
// destructor's two slots, the typed assignment, classId, write, read.
template <class Record>
void expectRecordSlots() {
  // The cast selects the assignment from the same record type. Slots 0 and 1 belong to the
  // destructor; a virtual method declared ahead of any of these four would shift the numbers
  // callers rely on.
  EXPECT_EQ(2, VtableSlotOf(static_cast<Record& (Record::*)(const Record&)>(&Record::operator=)));
  EXPECT_EQ(3, VtableSlotOf(&Record::classId));
  EXPECT_EQ(4, VtableSlotOf(&Record::write));
  EXPECT_EQ(5, VtableSlotOf(&Record::read));
}

TEST(CompactDataTest, RecordSlotsAndCopies) {
  expectRecordSlots<vlf_CompactQuadData>();
  expectRecordSlots<vlf_CompactRectData>();
  expectRecordSlots<vlf_CompactWaveData>();

  // Every field is copied, by assignment and by the copy constructor; a
  // record assigned to itself keeps its fields.
  vlf_CompactQuadData q;
  q.create(28, 28, 1, 2, 3, 4, 0x1234);
  q.argWeightE = 2.5f;
  q.argOffsetE = -0.25f;
  q.actShiftE = 6;
  q.thrArrE[14] = 201;
  q.actArrE[15] = -8;
  q.cornerWeightArrE[24] = 3;  // not the one sig gives: copied, not derived
  vlf_CompactRectData r;
  r.create(28, 28, 1, 2, 3, 4, 12);
  r.argOffsetE = -77;
  r.argWeightE = 4321;
  r.actShiftE = 5;
  r.actArrE[15] = -9;
  vlf_CompactWaveData w;
  w.create(28, 28, 1, 2, 3, 4, 6, 1.0f, 2.0f, 2.0f);
  w.argWeightE = 3.0f;
  w.argOffsetE = -0.5f;
  w.actShiftE = 4;
  w.thrArrE[14] = 200;
  w.actArrE[15] = -9;
  auto corners = [](const vlf_CompactQuadData& qA) {
    return std::vector<int8>(qA.cornerWeightArrE, qA.cornerWeightArrE + 25);
  };
  vlf_CompactQuadData q2;
  // The byte form covers the stored fields and corners() the weights it omits; both are needed to
  // show a complete copy.
  q2 = q;
  EXPECT_EQ(bin(q), bin(q2));
  EXPECT_EQ(corners(q), corners(q2));
  const vlf_CompactQuadData q3(q);
  EXPECT_EQ(bin(q), bin(q3));
  EXPECT_EQ(corners(q), corners(q3));
  // The reference makes source and target the same object. The untouched q remains the yardstick
  // for what must survive.
  vlf_CompactQuadData& qSelf = q2;
  q2 = qSelf;
  EXPECT_EQ(bin(q), bin(q2));
  EXPECT_EQ(corners(q), corners(q2));
  vlf_CompactRectData r2;
  r2 = r;
  vlf_CompactWaveData w2;
  w2 = w;
  EXPECT_EQ(bin(r), bin(r2));
  EXPECT_EQ(bin(w), bin(w2));
  // The temporaries are copy-constructed, which covers the second way of copying for the rectangle
  // and the wave.
  EXPECT_EQ(bin(r), bin(vlf_CompactRectData(r)));
  EXPECT_EQ(bin(w), bin(vlf_CompactWaveData(w)));
  vlf_CompactRectData& rSelf = r2;
  r2 = rSelf;
  vlf_CompactWaveData& wSelf = w2;
  w2 = wSelf;
  EXPECT_EQ(bin(r), bin(r2));
  EXPECT_EQ(bin(w), bin(w2));
}

}  // namespace
