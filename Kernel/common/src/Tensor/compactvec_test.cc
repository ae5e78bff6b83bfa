// The bit-quantised vector: its packed words bit for bit (the worked values,
// ties to even, split values, the extra word), the factor, decode and both
// dot products with their fast loops against the loop for any bits, size and
// bits refusals, stream forms and the stored data the reader must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;
using ets_test::vec;

std::vector<int32> words(const ets_CompactVec& cA) {
  return std::vector<int32>(cA.words().data, cA.words().data + cA.words().size());
}

std::vector<float> decoded(const ets_CompactVec& cA) {
  ets_FloatVec out;
  cA.decode(out);
  return std::vector<float>(out.data, out.data + out.size());
}

std::vector<std::string> g_warnings;
void collect(const char* textA) { g_warnings.push_back(textA); }

class CompactVec : public ets_test::TensorTest {};

TEST_F(CompactVec, PacksWordsBitForBit) {
  struct Case {
    const char* name;
    std::vector<float> values;
    int32 bits;
    std::vector<int32> words;
  } cases[] = {
      {"worked example at 8 bits", {0.5f, -1, 0.25f}, 8, {-32448, 32}},
      {"at 6 bits, the third value split", {0.5f, -1, 0.25f}, 6, {0x8850 - 0x10000, 0}},
      {"negative split value", {0.5f, -1, -0.25f}, 6, {0x8850 - 0x10000, 3}},
      {"ties to even: 63.5 -> 64, 62.5 -> 62, -2.5 -> -2", {63.5f, 62.5f, -2.5f, 127}, 8, {0x3e40, 0x7ffe, 0}},
      {"extreme at 2 bits", {-3, 1, 3}, 2, {0b010011}},
      {"4 values of 4 bits: extra zero word", {1, -1, 0, 1}, 4, {0x7097, 0}},
      {"two values of 8 bits", {1, -1}, 8, {0x817f - 0x10000, 0}},
      {"16 bits", {1, -0.5f}, 16, {32767, -16384, 0}},
      {"zeros", {0, 0, 0}, 8, {0, 0}},
      {"empty", {}, 8, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ets_CompactVec v(vec(c.values), c.bits);
    EXPECT_EQ(c.words, words(v));
    EXPECT_EQ(static_cast<int32>(c.values.size()), v.size());
  }
  ets_CompactVec example(vec({0.5f, -1, 0.25f}), 8);
  EXPECT_EQ(1.0f / 32512, example.bwdFactor());
  std::vector<float> expanded = decoded(example);
  EXPECT_EQ((std::vector<float>{64.0f * 256 / 32512, -1, 32.0f * 256 / 32512}), expanded);
  // The largest magnitude comes back as itself (up to rounding), either sign.
  for (int32 bits : {2, 3, 7, 12, 16}) {
    ets_CompactVec v(vec({-7.5f, 2, 0}), bits);
    EXPECT_NEAR(-7.5f, decoded(v)[0], 1e-5f) << bits;
    ets_CompactVec w(vec({0.1f, 3e-3f}), bits);
    EXPECT_NEAR(0.1f, decoded(w)[0], 1e-8f) << bits;
  }
  EXPECT_EQ((std::vector<float>{0, 0, 0}), decoded(ets_CompactVec(vec({0, 0, 0}), 8)));
  EXPECT_EQ(0.0f, ets_CompactVec(vec({0, 0, 0}), 8).bwdFactor());
}

TEST_F(CompactVec, BadBitsAreRefusedUnchangedAndNonFiniteValuesTaken) {
  ets_CompactVec v(vec({1, 2, 3}), 5);
  const std::string sig = "ert_Error void ets_CompactVec::create( const ets_FloatVec& vecA, int32 bitsA )\n";
  for (int32 bits : {1, 17, 0, -4}) {
    EXPECT_EQ(sig + "bitsA > 16 or bitsA < 2 not supported", errorOf([&] { v.create(vec({1}), bits); }));
  }
  EXPECT_EQ(5, v.bits());
  EXPECT_EQ(3, v.size());
  EXPECT_EQ(1, v.words().size());

  // NaN and infinite values are quantised like any other: a NaN product
  // (NaN times the factor, or an infinity times the zero factor of an
  // infinite maximum) is stored as 0, and a NaN maximum leaves the factor 1.
  const struct {
    std::vector<float> in;
    std::vector<int32> words;
  } nonFinite[] = {
      {{1, NAN, -0.5f}, {0x007f, 0x00c0}},  // 127, 0, -64
      {{-INFINITY, 1}, {0, 0}},
      {{NAN, 3, -2}, {0x0300, 0x00fe}},  // 0, 3, -2
  };
  for (const auto& row : nonFinite) {
    SCOPED_TRACE(row.in.size());
    ets_FloatVec in;
    for (float f : row.in) in.append(f);
    ets_CompactVec taken(in, 8);
    EXPECT_EQ(static_cast<int32>(row.in.size()), taken.size());
    EXPECT_EQ(row.words, words(taken));
  }

  // A maximum so small that the forward factor overflows still quantises,
  // on the grid of the subnormal floats: 7 and -4 times the smallest.
  ets_CompactVec tiny(vec({1e-44f, -5e-45f, 0}), 16);
  EXPECT_EQ(4, tiny.words().size());
  EXPECT_EQ(7, words(tiny)[0]);
  EXPECT_EQ(-4, words(tiny)[1]);
  EXPECT_EQ(0, words(tiny)[2]);
  EXPECT_EQ((std::vector<float>{1e-44f, -5e-45f, 0}), decoded(tiny));

  ert_HookFPtr old = ert_setWarningHook(collect);
  g_warnings.clear();
  ets_CompactVec empty(vec({}), 4);
  ert_setWarningHook(old);
  EXPECT_EQ(2u, g_warnings.size());
  EXPECT_EQ(0, empty.size());
  EXPECT_EQ(0.0f, empty.bwdFactor());
  EXPECT_EQ((std::vector<int32>{0}), words(empty));
}

TEST_F(CompactVec, DotProducts) {
  ets_CompactVec a(vec({0.5f, -1, 0.25f}), 8);
  ets_FloatVec y = vec({2, 1, -4});
  // (64 * 256 * 2 - 127 * 256 - 32 * 256 * 4) / 32512
  EXPECT_EQ(static_cast<float>((128.0 - 127 - 128) / 127), a * y);
  EXPECT_EQ(a * y, a.dot(y.data));
  ets_CompactVec b(vec({2, 1, -4}), 4);
  EXPECT_NEAR(a * y, a * b, 0.05f);
  EXPECT_EQ(a * b, b * a);

  const char* floatSize = "ert_Error float ets_CompactVec::operator*( const ets_FloatVec& vecA ):\nVectors have different size\n";
  const char* compactSize =
      "ert_Error float ets_CompactVec::operator*( const ets_CompactVec& vecA ):\nVectors have different size\n";
  ets_CompactVec empty(vec({}), 8);
  EXPECT_EQ(floatSize, errorOf([&] { (void)(a * vec({1, 2})); }));
  EXPECT_EQ(floatSize, errorOf([&] { (void)(empty * y); }));
  EXPECT_EQ(compactSize, errorOf([&] { (void)(a * empty); }));
  EXPECT_EQ(0.0f, empty * vec({}));
  EXPECT_EQ(0.0f, empty * empty);

  ets_CompactVec freed(a);
  freed.free();
  EXPECT_EQ(0, freed.size());
  EXPECT_EQ(0, freed.words().size());
  EXPECT_EQ(8, freed.bits());
  EXPECT_EQ(0.0f, freed * vec({}));
  EXPECT_TRUE(decoded(freed).empty());
}

// Finite data at the ends of float stay finite: the largest value decodes
// inside the float range, and a dot whose float products overflow but whose
// sum does not gives that sum (the fast loops, at 8 and 16 bits, and the
// loop for any bits, at 5).
TEST_F(CompactVec, FiniteExtremesStayFinite) {
  const float big = std::numeric_limits<float>::max();
  for (int32 bits : {6, 8, 16}) {
    SCOPED_TRACE(bits);
    std::vector<float> out = decoded(ets_CompactVec(vec({big, -big, 1}), bits));
    EXPECT_TRUE(out[0] >= 0.99f * big && out[0] <= big) << out[0];
    EXPECT_TRUE(out[1] <= -0.99f * big && out[1] >= -big) << out[1];
  }
  // Largest values whose factor is a subnormal float decode to them within
  // the quantisation step.
  const struct {
    int32 bits;
    float largest;
  } tiny[] = {{16, 1e-40f}, {8, 1e-41f}};
  for (const auto& row : tiny) {
    SCOPED_TRACE(row.bits);
    std::vector<float> out = decoded(ets_CompactVec(vec({-row.largest, 0.5f * row.largest}), row.bits));
    const float step = row.largest / static_cast<float>((1 << (row.bits - 1)) - 1);
    EXPECT_NEAR(-row.largest, out[0], step);
    EXPECT_NEAR(0.5f * row.largest, out[1], step);
  }
  ets_FloatVec ones;
  for (int32 i = 0; i < 17; ++i) ones.append(1);
  const struct {
    int32 bits;
    ets_FloatVec values;
    float data, dot;
  } rows[] = {
      {16, vec({1, 1}), 1e35f, 2e35f},
      {16, vec({1, -1}), 3e38f, 0},
      {8, ones, 1e36f, 1.7e37f},
      {5, ones, -1e36f, -1.7e37f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bits);
    ets_CompactVec c(row.values, row.bits);
    ets_FloatVec data;
    for (int32 i = 0; i < row.values.size(); ++i) data.append(row.data);
    EXPECT_NEAR(row.dot, c * data, std::fabs(row.dot) * 1e-6f);
  }
}

// Fast loops (4, 5, 6, 8, 16 bits; equal bits in the compact product) add in
// the order of the loop for any bits: equal results, also with tails.
TEST_F(CompactVec, FastLoopsEqualTheLoopForAnyBits) {
  std::mt19937 random(24);
  std::uniform_real_distribution<float> spread(-3, 3);
  for (int32 size : {1, 15, 16, 17, 48, 100, 1031}) {
    ets_FloatVec x, y;
    x.size(size);
    y.size(size);
    for (int32 i = 0; i < size; ++i) x[i] = spread(random), y[i] = spread(random);
    for (int32 bits = 2; bits <= 16; ++bits) {
      SCOPED_TRACE(std::to_string(size) + " values at " + std::to_string(bits) + " bits");
      ets_CompactVec cx(x, bits), cy(y, bits), c8(y, 8);
      EXPECT_EQ(cx.dotAnyBits(y.data), cx * y);
      EXPECT_EQ(cx.productAnyBits(cy), cx * cy);
      EXPECT_EQ(cx.productAnyBits(c8), cx * c8);
      std::vector<float> dx = decoded(cx);
      ASSERT_EQ(static_cast<size_t>(size), dx.size());
      double reference = 0;
      for (int32 i = 0; i < size; ++i) reference += static_cast<double>(dx[i]) * y[i];
      EXPECT_NEAR(reference, cx * y, 1e-4 * size);
    }
  }
}

// Every kernel tier the processor has (portable, SSE2, SSSE3) gives the
// bits of the portable loop for any bits: whole blocks, tails, the blocks
// an SSSE3 load would overrun, unaligned data, values over a wide range of
// magnitudes (so the double sums round) and zeros of both signs.
TEST_F(CompactVec, SimdTiersEqualThePortableLoop) {
  const int32 best = ets_compactSimdTier();
  const uint32 seed = 20261217;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> mantissa(-1, 1);
  std::uniform_int_distribution<int32> exponent(-40, 40);
  for (int32 tier = 0; tier <= best; ++tier) {
    ets_restrictCompactSimdTier(tier);
    ASSERT_EQ(tier, ets_compactSimdTier());
    for (int32 size : {16, 17, 31, 32, 33, 48, 64, 127, 1000}) {
      ets_FloatVec x, data;
      x.size(size);
      data.size(size + 1);
      for (int32 i = 0; i < size; ++i) x[i] = mantissa(random);
      for (int32 i = 0; i <= size; ++i) data[i] = std::ldexp(mantissa(random), exponent(random));
      data[1] = -0.0f;
      if (size > 20) x[20] = 0;
      // Small terms and, per block, a huge one cancelled in the same or the
      // next block: which small terms the huge one absorbs depends on the
      // order of the double additions, and with equal values the result is
      // small enough to show it.
      ets_FloatVec cancelling;
      cancelling.size(size + 1);
      for (int32 i = 0; i <= size; ++i) cancelling[i] = mantissa(random);
      for (int32 b = 0; b * 16 <= size; ++b) {
        const int32 up = b * 16 + static_cast<int32>(random() % 16);
        const int32 down = (b + static_cast<int32>(random() % 2)) * 16 + static_cast<int32>(random() % 16);
        if (up > size || down > size || up == down) continue;
        cancelling[up] = 0x1p40f;
        cancelling[down] = -0x1p40f;
      }
      for (int32 bits = 2; bits <= 16; ++bits) {
        SCOPED_TRACE("tier " + std::to_string(tier) + ", " + std::to_string(size) + " values at " +
                     std::to_string(bits) + " bits, seed " + std::to_string(seed));
        ets_CompactVec c(x, bits), ones(vec(std::vector<float>(static_cast<size_t>(size), 1.0f)), bits);
        for (const float* at : {data.data, data.data + 1}) {
          const float want = c.dotAnyBits(at), got = c.dot(at);
          EXPECT_EQ(std::signbit(want), std::signbit(got));
          EXPECT_EQ(want, got);
        }
        for (const float* at : {cancelling.data, cancelling.data + 1}) {
          EXPECT_EQ(ones.dotAnyBits(at), ones.dot(at));
        }
      }
    }
  }
  ets_restrictCompactSimdTier(best);
  EXPECT_EQ(best, ets_compactSimdTier());
}

TEST_F(CompactVec, AssignmentAndEquality) {
  ets_CompactVec fresh;
  fresh = static_cast<const ebs_Object&>(vec({1, -0.5f}));
  EXPECT_EQ(8, fresh.bits());
  ets_CompactVec four(vec({3}), 4);
  four = static_cast<const ebs_Object&>(vec({1, -0.5f}));
  EXPECT_EQ(4, four.bits());
  EXPECT_EQ((std::vector<int32>{0xc7}), words(four));

  EXPECT_TRUE(fresh == static_cast<const ebs_Object&>(ets_CompactVec(vec({1, -0.5f}), 8)));
  EXPECT_FALSE(fresh == static_cast<const ebs_Object&>(four));
  EXPECT_FALSE(fresh == static_cast<const ebs_Object&>(vec({1, -0.5f})));
  ets_CompactVec copy(static_cast<const ebs_Object&>(fresh));
  EXPECT_TRUE(copy == static_cast<const ebs_Object&>(fresh));
  copy = copy;
  EXPECT_TRUE(copy == static_cast<const ebs_Object&>(fresh));

  // The float vector expands a compact one.
  ets_FloatVec expanded(static_cast<const ebs_Object&>(fresh));
  EXPECT_EQ(decoded(fresh), std::vector<float>(expanded.data, expanded.data + expanded.size()));

  EXPECT_EQ("ert_Error ebs_Object& ets_CompactVec::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ebs_ShortArr&' into 'ets_CompactVec&'",
            errorOf([&] { fresh = static_cast<const ebs_Object&>(fresh.words()); }));
  EXPECT_EQ(2, fresh.size());
}

TEST_F(CompactVec, StreamForms) {
  ets_CompactVec v(vec({0.5f, -1, 0.25f}), 8);
  EXPECT_EQ(
      "ets_CompactVec 1.00\n"
      "size =       3\n"
      "bits =       8\n"
      "bwd factor = 3.07579e-05\n"
      "data arr =   ebs_ShortArr size = 2 ( -32448, 32 )\n",
      streamOf(v));
  ets_CompactVec back;
  readFrom(back, streamOf(v, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(back == static_cast<const ebs_Object&>(v));
  readFrom(back, "ets_CompactVec 1.00 size = 3 bits = 8 bwd factor = 3.07579e-05 data arr = ebs_ShortArr size = 2 ( -32448, 32 )");
  EXPECT_EQ(words(v), words(back));
  EXPECT_EQ(3.07579e-05f, back.bwdFactor());
  ets_CompactVec freed(v);
  freed.free();
  readFrom(back, streamOf(freed));
  EXPECT_EQ(0, back.size());
  EXPECT_EQ(0, back.words().size());

  // Stored data that breaks the packed form is refused, the object kept.
  readFrom(back, streamOf(v, esm_IO_BINARY), esm_IO_BINARY);
  for (const char* bad : {
           "size = 3 bits = 8 bwd factor = 1 data arr = ebs_ShortArr size = 1 ( 0 )",
           "size = 3 bits = 8 bwd factor = 1 data arr = ebs_ShortArr size = 3 ( 0, 0, 0 )",
           "size = 3 bits = 1 bwd factor = 1 data arr = ebs_ShortArr size = 1 ( 0 )",
           "size = 3 bits = 17 bwd factor = 1 data arr = ebs_ShortArr size = 4 ( 0, 0, 0, 0 )",
           "size = -16 bits = 16 bwd factor = 1 data arr = ebs_ShortArr size = 1 ( 0 )",
           "size = 2147483647 bits = 16 bwd factor = 1 data arr = ebs_ShortArr size = 1 ( 0 )",
           "size = 1 bits = 8 bwd factor = 1 data arr = ebs_ShortArr size = 0 ( )",
       }) {
    std::string error = errorOf([&] { readFrom(back, std::string("ets_CompactVec 1.00 ") + bad); });
    EXPECT_NE(std::string::npos, error.find("does not match")) << bad << "\n" << error;
    EXPECT_TRUE(back == static_cast<const ebs_Object&>(v)) << bad;
  }
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, "ets_CompactVec 1.01 size = 0"); }).find("newer"));
}

}  // namespace
