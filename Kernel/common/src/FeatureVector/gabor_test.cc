// The fixed-point Gabor bank: its tables, the zero cases, and responses on
// a random image against a float sum of the same windowed, mean-free
// Gabor formula.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/gabor.h"

namespace {

eim_ByteImage noise(int32 wA, int32 hA, uint32 seedA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) {
    seedA = seedA * 1664525u + 1013904223u;
    image.data[i] = static_cast<uint8>(seedA >> 24);
  }
  return image;
}

// The formula the bank approximates, in double: pixel centres strictly
// inside the disc, the mean of those pixels subtracted.
std::complex<double> floatResponse(const eim_ByteImage& imageA, double px, double py, double kx, double ky,
                                   double sigma, double logPrec) {
  const double q = (kx * kx + ky * ky) / (sigma * sigma);
  const double r2 = 2 * logPrec / q;
  double sum = 0;
  int n = 0;
  std::complex<double> acc = 0, weights = 0;
  for (int32 y = 0; y < imageA.height(); ++y) {
    for (int32 x = 0; x < imageA.width(); ++x) {
      const double dx = x + 0.5 - px, dy = y + 0.5 - py;
      if (dx * dx + dy * dy >= r2) continue;
      const double env = std::exp(-q * (dx * dx + dy * dy) / 2);
      const std::complex<double> wave = std::exp(std::complex<double>(0, -(kx * dx + ky * dy))) * env;
      acc += wave * double(imageA.row(y)[x]);
      weights += wave;
      sum += imageA.row(y)[x];
      ++n;
    }
  }
  if (n == 0) return 0;
  return q * (acc - weights * (sum / n));
}

TEST(VfvGaborTest, TablesAndZeroCases) {
  vfv_init();
  vfv_Gabor bank;
  EXPECT_FALSE(bank.tablesReady());
  bank.initTables();
  ASSERT_TRUE(bank.tablesReady());
  const ebs_ShortArr& s = bank.sinTable();
  const ebs_ShortArr& g = bank.gaussTable();
  ASSERT_EQ(256, s.size());
  ASSERT_EQ(1024, g.size());
  EXPECT_EQ(0, s.data[0]);
  EXPECT_EQ(1024, s.data[64]);
  EXPECT_EQ(-1024, s.data[192]);
  EXPECT_EQ(724, s.data[32]);
  EXPECT_EQ(1024, g.data[512]);
  EXPECT_EQ(0, g.data[0]);
  EXPECT_EQ(377, g.data[640]);  // 1024 exp(-1)

  const eim_ByteImage image = noise(32, 32, 3);
  eim_ByteImage flat(32, 32);
  for (int32 i = 0; i < 32 * 32; ++i) flat.data[i] = 200;
  const ets_Float2DVec k(0.8f, -0.3f);
  struct Case {
    const eim_ByteImage* image;
    ets_Float2DVec pos, k;
    float sigma, logPrec;
  };
  const Case cases[] = {
      {&image, {16, 16}, {0, 0}, 6.28f, 3.0f},          // no wave vector
      {&image, {16, 16}, k, 0.0f, 3.0f},                 // no width
      {&image, {16, 16}, k, 6.28f, 0.0f},                // precision 1: no window
      {&image, {16, 16}, k, 6.28f, -1.0f},               // negative radius squared
      {&image, {-200, 16}, k, 6.28f, 3.0f},              // window outside
      {&image, {NAN, 16}, k, 6.28f, 3.0f},               // not a position
      {&image, {16, 16}, {INFINITY, 0}, 6.28f, 3.0f},    // not a wave vector
  };
  for (const Case& c : cases) {
    const ebs_Complex z = bank.response(*c.image, c.pos, c.k, c.sigma, c.logPrec);
    EXPECT_EQ(0.0f, z.re);
    EXPECT_EQ(0.0f, z.im);
    EXPECT_EQ(0, vfv_Gabor::windowPixels(*c.image, c.pos, c.k, c.sigma, c.logPrec));
  }
  // Windows of radius 18 clipped to the image: all of it from its middle,
  // 20 x 21 pixels from near its corner.
  EXPECT_EQ(32 * 32, vfv_Gabor::windowPixels(image, ets_Float2DVec(16, 16), k, 6.28f, 3.0f));
  EXPECT_EQ(20 * 21, vfv_Gabor::windowPixels(image, ets_Float2DVec(2, 3), k, 6.28f, 3.0f));
  const ebs_Complex uniform = bank.response(flat, ets_Float2DVec(10.3f, 12.7f), k, 6.28f, 3.0f);
  EXPECT_NEAR(0.0f, uniform.re, 1e-3);
  EXPECT_NEAR(0.0f, uniform.im, 1e-3);

  // A window wide enough to reach the image from far away (a wave number
  // near 0): offsets of 2^27 pixels are squared in the disc test. Over the
  // image the phase stays within one code, so the mean-free sum is about 0.
  const ets_Float2DVec faint(1e-8f, 0.0f);
  const eim_ByteImage* images[] = {&image, &flat};
  for (const eim_ByteImage* im : images) {
    for (const float x : {-1.2e8f, 1.2e8f}) {
      const ebs_Complex far = bank.response(*im, ets_Float2DVec(x, 16), faint, 6.28f, 3.0f);
      EXPECT_NEAR(0.0f, far.re, 1e-9) << x;
      EXPECT_NEAR(0.0f, far.im, 1e-9) << x;
    }
  }

  // The call budget: taken until it is spent, then renewed whole.
  EXPECT_TRUE(bank.takePixels(vfv_kMaxCallPixels - 1));
  EXPECT_FALSE(bank.takePixels(2));
  EXPECT_TRUE(bank.takePixels(1));
  EXPECT_FALSE(bank.takePixels(1));
  bank.renewBudget();
  EXPECT_TRUE(bank.takePixels(vfv_kMaxCallPixels));
  // Inside a creator call the bank also takes from the call's budget,
  // which the creators that call runs share.
  bank.renewBudget();
  {
    const vcv_CallBudget call;
    ASSERT_TRUE(vcv_CallBudget::take(vfv_kMaxCallPixels - 10));
    EXPECT_FALSE(bank.takePixels(11));
    EXPECT_TRUE(bank.takePixels(10));
    EXPECT_FALSE(bank.takePixels(1));
  }
  EXPECT_TRUE(bank.takePixels(1));

  // Copies and assignments carry nothing: a fresh bank, its budget full.
  vfv_Gabor copy(bank);
  EXPECT_FALSE(copy.tablesReady());
  EXPECT_TRUE(copy.takePixels(vfv_kMaxCallPixels));
  EXPECT_TRUE(copy == bank);
  bank.free();
  EXPECT_FALSE(bank.tablesReady());
  EXPECT_EQ(0, bank.sinTable().size());

  // Each in a child, as the unmended forms crash: a bank never built or
  // freed read its tables through a null pointer; a precision near the float
  // range with a wave number of 1e15 made envelope steps of 2^62, whose
  // third column passed int64. Both answer as a built bank does.
  vfv_Gabor built;
  built.initTables();
  struct Edge {
    ets_Float2DVec k;
    float sigma, logPrec;
  } const edges[] = {{k, 6.28f, 3.0f}, {{1e15f, 0.0f}, 1.0f, 3e30f}};
  for (const Edge& e : edges) {
    EXPECT_EXIT(
        {
          const ebs_Complex want = built.response(image, ets_Float2DVec(16, 16), e.k, e.sigma, e.logPrec);
          vfv_Gabor fresh;
          const ebs_Complex z = fresh.response(image, ets_Float2DVec(16, 16), e.k, e.sigma, e.logPrec);
          bank.free();
          const ebs_Complex y = bank.response(image, ets_Float2DVec(16, 16), e.k, e.sigma, e.logPrec);
          exit(z.re == want.re && z.im == want.im && y.re == want.re && y.im == want.im ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << e.logPrec;
  }
}

TEST(VfvGaborTest, ResponsesFollowTheFloatFormula) {
  vfv_init();
  vfv_Gabor bank;
  bank.initTables();
  const eim_ByteImage image = noise(48, 40, 9);
  uint32 seed = 17;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  std::vector<std::complex<double>> wants, gots;
  double largest = 0;
  for (int32 trial = 0; trial < 40; ++trial) {
    const double angle = next() * 2 * M_PI;
    const double kn = 0.3 + 1.2 * next();
    const float kx = static_cast<float>(kn * std::cos(angle));
    const float ky = static_cast<float>(kn * std::sin(angle));
    const float px = static_cast<float>(-3 + 54 * next());  // borders and beyond included
    const float py = static_cast<float>(-3 + 46 * next());
    const float sigma = 6.283185f;
    const float logPrec = static_cast<float>(std::log(100.0));
    wants.push_back(floatResponse(image, px, py, kx, ky, sigma, logPrec));
    const ebs_Complex got = bank.response(image, ets_Float2DVec(px, py), ets_Float2DVec(kx, ky), sigma, logPrec);
    gots.emplace_back(got.re, got.im);
    largest = std::max(largest, std::abs(wants.back()));
  }
  // The fixed-point tables stay within a few percent of the largest
  // response.
  ASSERT_GT(largest, 10.0);
  for (size_t i = 0; i < wants.size(); ++i) EXPECT_LT(std::abs(wants[i] - gots[i]), 0.03 * largest) << i;
}

// Responses on the same image to the bit, from a separate model of the
// fixed-point steps (float32 arithmetic, rounding halves to even): the
// rows reach the phase constant 10430.378 (the first two), the strict disc
// test (the third), halves in the roundings (the next two) and the
// rounding offsets of the envelope index and the products (all).
TEST(VfvGaborTest, ResponsesToTheBit) {
  vfv_init();
  vfv_Gabor bank;
  bank.initTables();
  const eim_ByteImage image = noise(48, 40, 9);
  struct Case {
    float px, py, kx, ky, sigma, logPrec, re, im;
  } cases[] = {
      {17.2128487f, 3.42540026f, -1.02306163f, -1.86611128f, 9.0f, 4.6051702f, 0x1.390e12p+2f, -0x1.3ad052p+4f},
      {25.4468079f, 9.92438984f, -0.301230133f, -2.32368636f, 9.0f, 4.6051702f, -0x1.05cec6p+5f, -0x1.1aa08ep+3f},
      {48.1963921f, 33.7202492f, 1.23096097f, 0.828430116f, 6.283185f, 0.7f, -0x1.f73768p-2f, 0x1.9f4efap+2f},
      {13.5f, 34.6518326f, -0.919553339f, 0.111794956f, 9.0f, 2.0f, 0x1.825978p+3f, 0x1.21b6a0p+1f},
      {26.4492226f, 30.646656f, 0.872701705f, 0.972486377f, 6.283185f, 4.6051702f, 0x1.5dc3dcp+4f, -0x1.653bf8p+4f},
      {30.5f, 31.1222019f, 0.663313985f, -2.27282047f, 6.283185f, 2.0f, 0x1.48d1fcp+5f, 0x1.157deep+5f},
  };
  for (const Case& c : cases) {
    const ebs_Complex r =
        bank.response(image, ets_Float2DVec(c.px, c.py), ets_Float2DVec(c.kx, c.ky), c.sigma, c.logPrec);
    EXPECT_EQ(c.re, r.re) << c.px << ", " << c.py;
    EXPECT_EQ(c.im, r.im) << c.px << ", " << c.py;
  }
}

TEST(VfvGaborTest, StoredForm) {
  vfv_init();
  vfv_Gabor bank;
  ebs_String text;
  bank.writeToString(text);
  EXPECT_STREQ("vfv_Gabor 1.00\n", text.cStr());
  EXPECT_NE("(no error)", fa_test::errorOf([&] { bank.readFromString("vfv_Gabor 1.01\n"); }));
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_Gabor::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'eim_ByteImage&' into 'vfv_Gabor&'",
      fa_test::errorOf([&] { bank = static_cast<const ebs_Object&>(eim_ByteImage()); }));
}

}  // namespace
