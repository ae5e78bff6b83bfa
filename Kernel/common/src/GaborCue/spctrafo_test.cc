#include "Kernel/common/src/GaborCue/spctrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/GaborCue/spcdot_internal.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/pixelimage.h"

namespace {

using egc_test::errorOf;
using egc_test::formOf;
using egc_test::rangeErr;
using egc_test::readFrom;
using egc_test::units;

class SpcTrafoTest : public egc_test::GaborCueTest {};

const float kTwoPiF = 6.2831853f;

TEST_F(SpcTrafoTest, WorkedExampleKernel) {
  egc_SpcKernel k;
  k.create(ets_Float2DVec(0.5f, 0.0f), kTwoPiF, 1.0f, 256, 3);
  EXPECT_EQ(1, k.levelE);
  ASSERT_EQ(7, k.size());
  const int16 realRow[] = {-25084, -10101, 18437, 32767, 18437, -10101, -25084};
  const int16 imagRow[] = {3867, 26551, 25522, 0, -25522, -26551, -3867};
  for (int32 c = 0; c < 7; ++c) {
    EXPECT_NEAR(realRow[c], k.realImageE.data[3 * 7 + c], 1) << c;
    EXPECT_NEAR(imagRow[c], k.imagImageE.data[3 * 7 + c], 1) << c;
    EXPECT_EQ(0, k.imagImageE.data[c * 7 + 3]);
  }
  ASSERT_EQ(2, k.xPhaseArrE.size());
  EXPECT_NEAR(0.96891f, k.xPhaseArrE[0].re, 1e-5);
  EXPECT_NEAR(-0.24740f, k.xPhaseArrE[0].im, 1e-5);
  EXPECT_NEAR(0.24740f, k.xPhaseArrE[1].im, 1e-5);
  EXPECT_FLOAT_EQ(1.0f, k.yPhaseArrE[1].re);

  // The level border is <= on the float squared length of the doubled k.
  k.create(ets_Float2DVec(0.7854374051094055f, 0.0f), kTwoPiF, 1.0f, 256, 3);
  EXPECT_EQ(1, k.levelE);
  // (A fresh kernel: within the vector tolerance the two k are one and the
  // second create would have nothing to do.)
  egc_SpcKernel above;
  above.create(ets_Float2DVec(0.7854374647140503f, 0.0f), kTwoPiF, 1.0f, 256, 3);
  EXPECT_EQ(0, above.levelE);
  k.create(ets_Float2DVec(0.1f, 0.0f), kTwoPiF, 1.0f, 256, 0);
  EXPECT_EQ(0, k.levelE);
  EXPECT_EQ(1, k.xPhaseArrE.size());
  EXPECT_FLOAT_EQ(1.0f, k.xPhaseArrE[0].re);
}

TEST_F(SpcTrafoTest, KernelEdges) {
  egc_SpcKernel k;
  // Capped by the width at the level, then made odd.
  k.create(ets_Float2DVec(1.5f, 0.0f), kTwoPiF, 4.0f, 6, 0);
  EXPECT_EQ(5, k.size());
  // A 1 x 1 kernel is 0 after the mean removal: factor and coefficient 0.
  k.create(ets_Float2DVec(1.5f, 0.0f), kTwoPiF, 4.0f, 1, 0);
  EXPECT_EQ(1, k.size());
  EXPECT_EQ(0.0f, k.factorE);
  EXPECT_EQ(0, k.realImageE.data[0]);
  // A small kernel whose imaginary values exceed the centre's real value:
  // the factor follows the largest magnitude, nothing wraps to the other
  // sign.
  k.create(ets_Float2DVec(0.19635f, 0.19635f), 1.5f * 3.14159265f, 0.5f, 256, 3);
  EXPECT_EQ(3, k.size());
  int32 largest = 0;
  for (int32 i = 0; i < 9; ++i) largest = std::max(largest, std::abs(static_cast<int32>(k.imagImageE.data[i])));
  EXPECT_GE(largest, 32766);
  EXPECT_GT(k.realImageE.data[4], 0);
  EXPECT_LT(k.realImageE.data[4], 16384);

  const char kSigma[] =
      "void egc_SpcKernel::create( const ets_Float2DVec&, float sigmaA, float, int32, int32 ): sigma^2 = 0 (approx)";
  EXPECT_EQ(rangeErr(kSigma), errorOf([&] { k.create(ets_Float2DVec(0, 0), 0.0f, 1.0f, 64, 0); }));
  EXPECT_EQ(rangeErr("void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, int32 ): k^2 = 0 "
                     "(approx)"),
            errorOf([&] { k.create(ets_Float2DVec(0, 0), 1.0f, 1.0f, 64, 0); }));
  // ... at once even with the highest level allowed (it doubled (0, 0) 2^31 times).
  EXPECT_NE("(no error)", errorOf([&] { k.create(ets_Float2DVec(0, 0), 1.0f, 1.0f, 64, INT32_MAX); }));
  EXPECT_EQ(rangeErr("void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32 imageWidthA, int32 ): "
                     "improper value of imageWidthA: 0"),
            errorOf([&] { k.create(ets_Float2DVec(1, 0), 1.0f, 1.0f, 0, 0); }));
  // Nothing was taken: the same call raises again instead of passing as
  // "nothing to do".
  EXPECT_NE("(no error)", errorOf([&] { k.create(ets_Float2DVec(1, 0), 1.0f, 1.0f, 0, 0); }));
  EXPECT_EQ(3, k.size());
  // Less than a pixel wide at the level: the capped side is -1, and the
  // sample image of that side refuses it.
  EXPECT_EQ("ert_RangeError void eim_ComplexImage::size( int32 widthA, int32 heightA ): -1 x -1 pixels of 8 bytes "
            "do not fit",
            errorOf([&] { k.create(ets_Float2DVec(0.01f, 0), 1.0f, 1.0f, 2, 5); }));
  egc_SpcKernel fresh;
  fresh.create(ets_Float2DVec(0, 0), 0, 0, 0, 0);  // equals the default: nothing to do
  egc_SpcKernel copy(k);
  EXPECT_TRUE(copy == k);
  EXPECT_EQ(k.imagImageE.data[1], copy.imagImageE.data[1]);  // images travel along
  EXPECT_EQ("ert_NotImplementedError esm_OutStream& egc_SpcKernel::write( esm_OutStream& ) const: function is not "
            "available",
            errorOf([&] { formOf(k); }));
  EXPECT_EQ("ert_NotImplementedError esm_InStream& egc_SpcTrafo::read( esm_InStream& ): function is not available",
            errorOf([&] {
              egc_SpcTrafo t;
              readFrom(t, "egc_SpcTrafo ");
            }));
}

// A large precision (as a stored family may hold) on a wide image: the
// kernel's side follows the width at its level, and its square passes int32
// from a side of 46341 on. The sample images refuse such a side before the
// square is formed, and the kernel keeps what it had.
TEST_F(SpcTrafoTest, KernelsWiderThanTheSampleImagesAreRefused) {
  struct Row {
    int32 width;
    float precision;
    const char* side;
  };
  const Row rows[] = {
      {46342, 1e6f, "46341"},
      {1 << 16, 1e6f, "65535"},
      {INT32_MAX, 1e30f, "2147483647"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    egc_SpcKernel k;
    k.create(ets_Float2DVec(1.5f, 0.0f), kTwoPiF, 4.0f, 6, 0);
    const egc_SpcKernel before(k);
    EXPECT_EQ(std::string("ert_RangeError void eim_ShortImage::size( int32 widthA, int32 heightA ): ") + row.side +
                  " x " + row.side + " pixels of 2 bytes do not fit",
              errorOf([&] { k.create(ets_Float2DVec(1.5f, 0.0f), kTwoPiF, row.precision, row.width, 0); }));
    EXPECT_TRUE(k == before);
    EXPECT_EQ(5, k.size());
  }
}

// Parameters a stored family may hold that give a kernel no finite factor:
// more than 2^23 samples leave the quantisation no range (the factor was
// largest / 0), and an envelope past the float range gave inf samples and a
// NaN mean removal. Both were reported as built; both are refused, and the
// kernel keeps what it had.
TEST_F(SpcTrafoTest, KernelsWithoutAFiniteFactorAreRefused) {
  const char kSig[] = "void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, int32 ): ";
  struct Row {
    float kx;
    float sigma;
    float precision;
    int32 width;
    const char* error;  // nullptr: builds, with a finite factor
  };
  const Row rows[] = {
      // 0.77 * sqrt(2) * 2 pi / 0.002 = 3421: a side of 3423.
      {0.002f, kTwoPiF, 1.0f, 4000, "3423 x 3423 samples leave the quantised kernel no range"},
      // The first side past 2^23 samples, and the last within them.
      {0.002f, kTwoPiF, 0.8465f, 4000, "2897 x 2897 samples leave the quantised kernel no range"},
      {0.002f, kTwoPiF, 0.8459f, 4000, nullptr},
      // a = k^2 / sigma^2 = 1e38 / 1.2e-20 passes the float range.
      {1e19f, 1.1e-10f, 1.0f, 64, "the kernel's samples pass the float range"},
      // Finite samples whose quantisation scale is not: a centre of 1.8e38
      // made the range 32767 * factor twice inf and every coefficient 0; a
      // kernel of 1e-36 made the scale inf and every coefficient +-32767
      // (the zeros too).
      {1.8e19f, 1.26f, 3e19f, 64, "the kernel's quantisation scale passes the float range"},
      {1.0f, 1e18f, 1.0f, 8, "the kernel's quantisation scale passes the float range"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.precision);
    egc_SpcKernel k;
    k.create(ets_Float2DVec(1.5f, 0.0f), kTwoPiF, 4.0f, 6, 0);
    const egc_SpcKernel before(k);
    std::string error = errorOf([&] { k.create(ets_Float2DVec(row.kx, 0.0f), row.sigma, row.precision, row.width, 0); });
    if (row.error == nullptr) {
      EXPECT_EQ("(no error)", error);
      EXPECT_EQ(2895, k.size());
      EXPECT_TRUE(std::isfinite(k.factorE) && k.factorE > 0.0f) << k.factorE;
      continue;
    }
    EXPECT_EQ(rangeErr((std::string(kSig) + row.error).c_str()), error);
    EXPECT_TRUE(k == before);
    EXPECT_EQ(5, k.size());
  }
}

// A wave vector that is not finite is never the one the kernel stands for:
// the vectors' tolerance found no difference to it, so the kernel of the
// other k was kept and the call reported it as standing for this one.
TEST_F(SpcTrafoTest, ANonFiniteWaveVectorIsNeverNothingToDo) {
  const char kFinite[] =
      "void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, int32 ): k, sigma and precision must be "
      "finite";
  const ets_Float2DVec odd[] = {ets_Float2DVec(NAN, 0.0f), ets_Float2DVec(0.5f, INFINITY),
                                ets_Float2DVec(-INFINITY, 0.0f)};
  for (const ets_Float2DVec& k : odd) {
    SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
    egc_SpcKernel kernel;
    kernel.create(ets_Float2DVec(0.5f, 0.0f), kTwoPiF, 1.0f, 256, 3);
    const egc_SpcKernel before(kernel);
    EXPECT_EQ(rangeErr(kFinite), errorOf([&] { kernel.create(k, kTwoPiF, 1.0f, 256, 3); }));
    EXPECT_TRUE(kernel == before);
  }
}

eim_PyramidalImage pyramidOf(const eim_ByteImage& imageA, int32 depthA) {
  eim_PyramidalImage p;
  p.depth(depthA);
  p = static_cast<const eim_Image&>(imageA);
  return p;
}

TEST_F(SpcTrafoTest, Jets) {
  egc_GaborParam param;
  param.init(3, 4, 1.5, 0.5, 6.2831853, 1.0);
  egc_SpcTrafo trafo;
  trafo.init(param, 64, 3);
  eim_ByteImage flat;
  flat.size(64, 64);
  flat.fill(100);
  eim_PyramidalImage pyramid = pyramidOf(flat, 4);
  const egc_APhCue& jet = trafo.cue(5, 7, pyramid, 2, 3, -1);
  EXPECT_EQ(0.0f, jet[0].abs + jet[1].abs + jet[5].abs + jet[11].abs);
  for (int32 i = 2; i < 5; ++i) EXPECT_LT(jet[i].abs, 0.05f * 100) << i;  // means removed

  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 29 + (i >> 6) * 17) & 0xff);
  pyramid = pyramidOf(image, 4);
  // Wrapping: -1 is the last column.
  egc_APhCue left(trafo.cue(-1, 3, pyramid, 0, 12, -1));
  egc_APhCue right(trafo.cue(63, 3, pyramid, 0, 12, -1));
  for (int32 i = 0; i < 12; ++i) EXPECT_EQ(left[i].phase.code, right[i].phase.code);
  // Two pixels in one level-1 pixel differ only by the x phase factors.
  int32 i = 4;  // a level-1 kernel of this family
  ASSERT_EQ(1, trafo.kernelArrE[i].levelE);
  egc_APhCue a(trafo.cue(10, 10, pyramid, i, 1, -1));
  egc_APhCue b(trafo.cue(11, 10, pyramid, i, 1, -1));
  EXPECT_FLOAT_EQ(a[i].abs, b[i].abs);
  EXPECT_NEAR(static_cast<int16>(units(trafo.kernelArrE[i].kE.x)),
              static_cast<int16>(static_cast<uint16>(b[i].phase.code - a[i].phase.code)), 2);
  // A sub-pixel position rounds half to even and shifts the phases.
  egc_APhCue at8(trafo.cue(pyramid, 8.0f, 3.0f, 0, 12, -1));
  egc_APhCue half(trafo.cue(pyramid, 7.5f, 3.0f, 0, 12, -1));
  const ets_Float2DVec& k0 = trafo.kernelArrE[0].kE;
  EXPECT_EQ(static_cast<uint16>(at8[0].phase.code + units(k0.x * -0.5f - k0.y * 0.0f)), half[0].phase.code);
  // Cached and uncached jets agree.
  trafo.cacheSize(2);
  egc_APhCue cached(trafo.cue(pyramid, 20.0f, 30.0f, 0, 12, 1));
  egc_APhCue again(trafo.cue(pyramid, 20.0f, 30.0f, 0, 12, 1));
  egc_APhCue plain(trafo.cue(pyramid, 20.0f, 30.0f, 0, 12, 7));  // no such slot: no cache
  for (int32 j = 0; j < 12; ++j) {
    EXPECT_EQ(plain[j].phase.code, cached[j].phase.code);
    EXPECT_EQ(plain[j].abs, again[j].abs);
  }
  float amps[12];
  trafo.amplitudes(amps, pyramid, 0, 12, 20.0f, 30.0f);
  for (int32 j = 0; j < 12; ++j) EXPECT_NEAR(plain[j].abs, amps[j], 1e-3f * plain[j].abs + 1e-3f);
  EXPECT_NEAR(1.0f, trafo.normCue(pyramid, 20.0f, 30.0f, -1).absEnergy(), 1e-5);

  // A family of tiny sigma and large precision answers with amplitudes
  // whose float energy overflows: the normalised jet has unit energy (it was
  // all zeros).
  egc_GaborParam sharp;
  sharp.init(1, 2, 1.5, 0.5, 1e-9, 1e10);
  egc_SpcTrafo sharpTrafo;
  sharpTrafo.init(sharp, 64, 3);
  EXPECT_NEAR(1.0f, sharpTrafo.normCue(pyramid, 20.0f, 30.0f, -1).absEnergy(), 1e-5);
  EXPECT_NE("(no error)", errorOf([&] { trafo.cue(0, 0, pyramid, 10, 5, -1); }));
  EXPECT_NE("(no error)", errorOf([&] { trafo.cue(pyramid, NAN, 0, 0, 12, -1); }));
  EXPECT_NE("(no error)", errorOf([&] { egc_SpcTrafo().cue(0, 0, pyramid, 0, 1, -1); }));
  // Kernel ranges at the ends of int32 are refused with the range error (in
  // a child: its text overflowed).
  const int32 ranges[][2] = {{39, INT32_MAX}, {INT32_MIN, 0}};
  for (const auto& r : ranges) {
    EXPECT_EXIT(exit(errorOf([&] { trafo.cue(0, 0, pyramid, r[0], r[1], -1); }).find("ert_RangeError") == 0 ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
  }
  EXPECT_EQ("ert_Error egc_SpcTrafo::copyImageSection(): dstImage must not be larger than srcImage",
            errorOf([&] { trafo.copyImageSection(image, 0, 0, 65, 3); }));
  // A transform assigned other kernels (here of the same sizes: half sigma,
  // twice the precision) answers from them, not from responses its cache
  // kept of its own.
  egc_GaborParam halfSigma;
  halfSigma.init(3, 4, 1.5, 0.5, 3.14159265, 2.0);
  egc_SpcTrafo source;
  source.init(halfSigma, 64, 3);
  egc_SpcTrafo assigned;
  assigned.init(param, 64, 3);
  assigned.cacheSize(1);
  assigned.cue(pyramid, 20.0f, 30.0f, 0, 12, 0);
  assigned = source;
  egc_APhCue fromCache(assigned.cue(pyramid, 20.0f, 30.0f, 0, 12, 0));
  egc_APhCue computed(assigned.cue(pyramid, 20.0f, 30.0f, 0, 12, -1));
  for (int32 j = 0; j < 12; ++j) EXPECT_EQ(computed[j].abs, fromCache[j].abs) << j;
}

// The vector dot products against plain wrapping sums, extremes included
// (two products of -32768 * -32768 overflow a pair sum); then sections that
// wrap around the image, against plain sums over the kernel images.
TEST_F(SpcTrafoTest, DotProductsAndSectionsMatchPlainSums) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int32> value(-32768, 32767);
  for (int32 count : {8, 16, 24, 56, 120}) {
    std::vector<int16> a(static_cast<size_t>(count)), re(a), im(a);
    for (int32 i = 0; i < count; ++i) {
      a[i] = static_cast<int16>(i < 4 ? -32768 : value(random));
      re[i] = static_cast<int16>(i < 4 ? -32768 : value(random));
      im[i] = static_cast<int16>(value(random));
    }
    uint32 wantRe = 0, wantIm = 0;
    for (int32 i = 0; i < count; ++i) {
      wantRe += static_cast<uint32>(static_cast<int32>(a[i]) * re[i]);
      wantIm += static_cast<uint32>(static_cast<int32>(a[i]) * im[i]);
    }
    int32 gotRe = 0, gotIm = 0;
    egc_internal::spcDotPair(a.data(), re.data(), im.data(), count, gotRe, gotIm);
    EXPECT_EQ(static_cast<int32>(wantRe), gotRe) << count;
    EXPECT_EQ(static_cast<int32>(wantIm), gotIm) << count;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
      egc_internal::spcDotPairAvx2(a.data(), re.data(), im.data(), count, gotRe, gotIm);
      EXPECT_EQ(static_cast<int32>(wantRe), gotRe) << count;
      EXPECT_EQ(static_cast<int32>(wantIm), gotIm) << count;
    }
#endif
  }

  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>(random() & 0xff);
  egc_SpcTrafo trafo;
  trafo.copyImageSection(image, 60, 62, 9, 5);
  for (int32 r = 0; r < 5; ++r) {
    for (int32 c = 0; c < 9; ++c) {
      ASSERT_EQ(image.data[(62 + r) % 64 * 64 + (60 + c) % 64], trafo.sectionE.data[r * 9 + c]);
    }
  }
  egc_GaborParam param;
  param.init(3, 4, 1.5, 0.5, 6.2831853, 1.0);
  trafo.init(param, 64, 3);
  eim_PyramidalImage pyramid = pyramidOf(image, 4);
  const int32 n = trafo.kernelArrE.size();
  const int32 points[][2] = {{0, 0}, {63, 2}, {61, 60}, {5, 62}, {32, 33}};
  for (const auto& point : points) {
    std::vector<float> amps(static_cast<size_t>(n));
    trafo.amplitudes(amps.data(), pyramid, 0, n, static_cast<float>(point[0]), static_cast<float>(point[1]));
    for (int32 i = 0; i < n; ++i) {
      const egc_SpcKernel& k = trafo.kernelArrE[i];
      const eim_Image& level = pyramid.image(k.levelE);
      const uint8* pixels = eim_pixelStoreOf<uint8>(level)->data;
      int32 w = level.width(), h = level.height(), size = k.size();
      int32 x0 = ((point[0] >> k.levelE) - size / 2 + w) % w, y0 = ((point[1] >> k.levelE) - size / 2 + h) % h;
      uint32 re = 0, im = 0;
      for (int32 r = 0; r < size; ++r) {
        for (int32 c = 0; c < size; ++c) {
          int32 pixel = pixels[(y0 + r) % h * w + (x0 + c) % w];
          re += static_cast<uint32>(pixel * k.realImageE.data[r * size + c]);
          im += static_cast<uint32>(pixel * k.imagImageE.data[r * size + c]);
        }
      }
      double fr = static_cast<float>(static_cast<int32>(re)), fi = static_cast<float>(static_cast<int32>(im));
      double root = std::sqrt(fr * fr + fi * fi);
      EXPECT_EQ(static_cast<float>(root) * k.factorE, amps[i]) << point[0] << " " << point[1] << " kernel " << i;
    }
  }
}

}  // namespace
