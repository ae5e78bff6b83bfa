#include "Kernel/common/src/GaborCue/frqkernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/safelog2.h"
#include "Kernel/common/src/GaborCue/abshomtrf.h"
#include "Kernel/common/src/GaborCue/frqtrafo.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

using egc_test::errorOf;
using egc_test::formOf;
using egc_test::rangeErr;
using egc_test::readFrom;

class FrqKernelTest : public egc_test::GaborCueTest {};

const double kTwoPi = 6.283185307179586;
const char kCreate[] =
    "void egc_FrqKernel::create( const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 imageWidthA ): ";

TEST_F(FrqKernelTest, SafeLog2) {
  EXPECT_EQ(0, ebs_safeLog2(1));
  EXPECT_EQ(6, ebs_safeLog2(64));
  EXPECT_EQ(rangeErr("int32 ebs_safeLog2( int32 widthA ): widthA = 0 <= 0"), errorOf([] { ebs_safeLog2(0); }));
  EXPECT_EQ(rangeErr("int32 ebs_safeLog2( int32 widthA ): widthA = 48 is not power of 2"),
            errorOf([] { ebs_safeLog2(48); }));
}

TEST_F(FrqKernelTest, WorkedExamples) {
  double dk = kTwoPi / 64;
  egc_FrqKernel k;
  k.create(ets_Float2DVec(static_cast<float>(M_PI / 2), 0), static_cast<float>(kTwoPi), 2, 64);
  EXPECT_EQ(3, k.widthExpE);
  EXPECT_EQ(8, k.kernelE.width());
  EXPECT_FLOAT_EQ(static_cast<float>(16 * dk), k.kOffsetE.x);
  EXPECT_EQ(0.0f, k.kOffsetE.y);
  EXPECT_EQ(44, k.sectionE.vecMin.x);
  EXPECT_EQ(28, k.sectionE.vecMin.y);
  EXPECT_EQ(52, k.sectionE.vecMax.x);
  EXPECT_EQ(36, k.sectionE.vecMax.y);
  EXPECT_NEAR(kTwoPi, k.kernelE.data[4 * 8 + 4], 1e-5);
  EXPECT_LT(k.kernelE.data[4 * 8 + 6], k.kernelE.data[4 * 8 + 5]);
  EXPECT_LT(k.kernelE.data[1 * 8 + 4], k.kernelE.data[3 * 8 + 4]);

  // A block reaching past the spectrum is shifted left, never cut.
  k.create(ets_Float2DVec(static_cast<float>(M_PI), 0), static_cast<float>(kTwoPi), 2, 64);
  EXPECT_EQ(16, k.kernelE.width());
  EXPECT_EQ(48, k.sectionE.vecMin.x);
  EXPECT_EQ(64, k.sectionE.vecMax.x);
  EXPECT_FLOAT_EQ(static_cast<float>(24 * dk), k.kOffsetE.x);

  // A wave vector beyond the spectrum, up to the last grid index int32
  // holds: the block is shifted inside the spectrum on both axes, its
  // k offset following, and the values stay finite.
  struct Far {
    float kx, ky;
    int32 minX, minY;
  } far[] = {{200.0f, 0.0f, 56, 28}, {-200.0f, 200.0f, 0, 0}, {2.1082e8f, -2.1082e8f, 56, 56}, {-2.1082e8f, 0.0f, 0, 28}};
  for (const Far& f : far) {
    SCOPED_TRACE(std::to_string(f.kx) + ", " + std::to_string(f.ky));
    // An envelope as wide as ten times |k| keeps the block at W / 8.
    k.create(ets_Float2DVec(f.kx, f.ky), 10.0f * std::hypot(f.kx, f.ky), 2.0f, 64);
    ASSERT_EQ(8, k.kernelE.width());
    EXPECT_EQ(f.minX, k.sectionE.vecMin.x);
    EXPECT_EQ(f.minY, k.sectionE.vecMin.y);
    EXPECT_EQ(f.minX + 8, k.sectionE.vecMax.x);
    EXPECT_EQ(f.minY + 8, k.sectionE.vecMax.y);
    // The block's centre frequency, up to the float rounding of the grid
    // index's frequency before the shift (some radians near 2^31 steps).
    EXPECT_NEAR((f.minX + 4 - 32) * dk, k.kOffsetE.x, 1e-7 * std::fabs(f.kx) + 1e-6);
    EXPECT_NEAR((32 - f.minY - 4) * dk, k.kOffsetE.y, 1e-7 * std::fabs(f.ky) + 1e-6);
    for (int32 i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(k.kernelE.data[i])) << i;
  }

  // Whole-spectrum blocks keep only the float residue of the grid index.
  struct Residue {
    int32 w;
    int32 index;
    double residue;
  } rows[] = {{64, 3, 7.45e-10}, {16, 1, 1.09e-8}};
  for (const Residue& row : rows) {
    SCOPED_TRACE(row.w);
    double step = kTwoPi / row.w;
    k.create(ets_Float2DVec(static_cast<float>((row.index + 0.5) * step), 0), 0.5f, 4, row.w);
    EXPECT_EQ(row.w, k.kernelE.width());
    EXPECT_EQ(0, k.sectionE.vecMin.x);
    EXPECT_EQ(row.w, k.sectionE.vecMax.x);
    EXPECT_NEAR(row.residue, std::fabs(k.kOffsetE.x), row.residue * 0.01);
    EXPECT_EQ(0.0f, k.kOffsetE.y);
  }
}

TEST_F(FrqKernelTest, RefusedArguments) {
  egc_FrqKernel k;
  struct Row {
    float kx;
    float sigma;
    float precision;
    int32 w;
    const char* reason;
  } rows[] = {
      {0.0f, 6.0f, 2.0f, 64, "k^2 = 0 (approx)"},
      {1.0f, 0.0f, 2.0f, 64, "sigma^2 = 0 (approx)"},
      {1.0f, 6.0f, 2.0f, 0, "0"},
      {1.0f, 6.0f, NAN, 64, "k, sigma and precision must be finite"},
      {INFINITY, 6.0f, 2.0f, 64, "k, sigma and precision must be finite"},
      // Past 2^31 grid steps of 2 pi / 64 (2.10829e8): the index leaves int32.
      {2.1083e8f, 6.0f, 2.0f, 64, "k = ( 2.1083e+08, 0 ) lies 2^31 or more grid steps from the origin"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    EXPECT_EQ(rangeErr(std::string(kCreate) + row.reason),
              errorOf([&] { k.create(ets_Float2DVec(row.kx, 0), row.sigma, row.precision, row.w); }));
  }
  // A block wider than an image whose width is no power of two.
  EXPECT_EQ(rangeErr("int32 ebs_safeLog2( int32 widthA ): widthA = 48 is not power of 2"),
            errorOf([&] { k.create(ets_Float2DVec(3, 0), 0.5f, 4, 48); }));
}

// An image 2^30 pixels wide, with an envelope narrow enough that the
// block is clamped to 2 W: 2^31 in double, which int32 does not hold (UBSan
// ends the child as unmended). The block is W wide, and the kernel image
// refuses W x W. Reached from a stored empty 2^30 x 0 image through the
// amplitude transform, which sets the kernels up for the image's width.
TEST_F(FrqKernelTest, BlockOfAnImageTwoToThirtyWideIsRefusedByTheKernelImage) {
  const int32 w = int32{1} << 30;
  const std::string refused = rangeErr(
      "void eim_FloatImage::size( int32 widthA, int32 heightA ): 1073741824 x 1073741824 pixels of 4 bytes do not fit");
  egc_GaborParam narrow = egc_test::family5x8();
  narrow.kernel(0, ets_Float2DVec(3, 0), 0.5f, 4);
  eim_ByteImage wide;
  wide.size(w, 0);
  const std::string stored = formOf(wide);
  fa_test::expectEachHoldsInChild({
      {"create",
       [&] {
         egc_FrqKernel k;
         return errorOf([&] { k.create(ets_Float2DVec(3, 0), 0.5f, 4, w); }) == refused;
       }},
      {"transform of a stored image",
       [&] {
         eim_ByteImage image;
         readFrom(image, stored);
         egc_AbsHomTrf trafo;
         trafo.gaborParamE = narrow;
         egc_AbsHomCueImg cues;
         return image.width() == w && errorOf([&] { trafo.transform(image, cues); }) == refused;
       }},
  });
}

TEST_F(FrqKernelTest, StoredFormAndDamagedBlocks) {
  egc_FrqKernel k;
  k.create(ets_Float2DVec(0.5f, 0.25f), 6.0f, 1.0f, 16);
  std::string text = formOf(k);
  EXPECT_EQ(0u, text.find("egc_FrqKernel egc_FrqKernel version = 1.00\nkernel =      eim_FloatImage")) << text;
  EXPECT_NE(std::string::npos, text.find("\nwidth exp =   1\n"));
  egc_FrqKernel back;
  readFrom(back, text);
  EXPECT_EQ(formOf(k), formOf(back));
  readFrom(back, formOf(k, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(formOf(k, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  // A width exp that does not match the block, and a section outside W.
  std::string bad = text;
  bad.replace(bad.find("width exp =   1"), 15, "width exp =   5");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bad); }));
  bad = text;
  bad.replace(bad.find("image width = 16"), 16, "image width = 4");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bad); }));
  EXPECT_EQ(formOf(k), formOf(back));
  // A freed kernel keeps its k, k offset and section and reads back so, in
  // both forms; a freed form whose section is no block's square is refused.
  egc_FrqKernel freed;
  freed.create(ets_Float2DVec(1.5707964f, 0), 6.2831855f, 2, 64);
  freed.free();
  for (esm_IOType io : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(io);
    egc_FrqKernel read;
    EXPECT_EQ("(no error)", errorOf([&] { readFrom(read, formOf(freed, io), io); }));
    EXPECT_EQ(formOf(freed, io), formOf(read, io));
  }
  bad = formOf(freed);
  bad.replace(bad.find("vecMax = ( 52, 36 )"), 19, "vecMax = ( 52, 37 )");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bad); }));
}

TEST_F(FrqKernelTest, FrequencyTransformRefusals) {
  egc_GaborParam p = egc_test::family5x8();
  egc_FrqTrafo trafo;
  EXPECT_EQ(rangeErr("int32 ebs_safeLog2( int32 widthA ): widthA = 48 is not power of 2"),
            errorOf([&] { trafo.init(p, 48); }));
  EXPECT_EQ(rangeErr(std::string(kCreate) + "0"), errorOf([&] { trafo.init(p, 0); }));
  trafo.init(p, 64);
  eim_FloatImage small;
  small.size(32, 32);
  eim_ComplexImage spectrum;
  EXPECT_EQ("ert_Error void egc_FrqTrafo::createFrqImage( const eim_Image& inImageA, eim_ComplexImage& frqImageA ) "
            "const: inImageA.width() 32 differs from initilaized width 64",
            errorOf([&] { trafo.createFrqImage(small, spectrum); }));
  eim_FloatImage image;
  image.size(64, 64);
  image.fill(1.0f);
  trafo.createFrqImage(image, spectrum);
  eim_ComplexImage out;
  EXPECT_NE("(no error)", errorOf([&] { trafo.createResponseImage(40, spectrum, out); }));
  EXPECT_NE("(no error)", errorOf([&] { trafo.createResponseImage(0, eim_ComplexImage(), out); }));
  // Only kernels made for the spectrum's width, with their blocks, answer:
  // one freed in place, one read back freed with a block that would size the
  // product far beyond the spectrum, and the kernels a failed init at 32
  // left from the width 64 (their blocks partly outside a 32 x 32 spectrum).
  const std::string stale = "ert_Error void egc_FrqTrafo::createResponseImage( int32 indexA, const "
                            "eim_ComplexImage& frqImageA, eim_Image& outImageA ) const: kernel ";
  {
    egc_FrqTrafo t;
    t.init(p, 64);
    t.kernelArrE[3].free();
    EXPECT_EQ(stale + "3 (width exp 0, image width 0) holds no block inside the 64 x 64 spectrum",
              errorOf([&] { t.createResponseImage(3, spectrum, out); }));
    std::string wide = formOf(t.kernelArrE[3]);
    const size_t at = wide.find("vecMin = (");
    ASSERT_NE(std::string::npos, at);
    wide.replace(at, wide.find('\n', at) - at, "vecMin = ( 0, 0 ) vecMax = ( 16384, 16384 ) ");
    readFrom(t.kernelArrE[4], wide);
    EXPECT_EQ(stale + "4 (width exp 0, image width 0) holds no block inside the 64 x 64 spectrum",
              errorOf([&] { t.createResponseImage(4, spectrum, out); }));
    egc_GaborParam broken = p;
    broken.kArrE[1] = ets_Float2DVec(0, 0);
    EXPECT_NE("(no error)", errorOf([&] { t.init(broken, 32); }));
    eim_FloatImage narrowImage;
    narrowImage.size(32, 32);
    narrowImage.fill(1.0f);
    eim_ComplexImage narrowSpectrum;
    t.createFrqImage(narrowImage, narrowSpectrum);
    EXPECT_EQ(stale + "2 (width exp 3, image width 64) holds no block inside the 32 x 32 spectrum",
              errorOf([&] { t.createResponseImage(2, narrowSpectrum, out); }));
    EXPECT_EQ(stale + "6 (width exp 3, image width 64) holds no block inside the 32 x 32 spectrum",
              errorOf([&] { t.createResponseImage(6, narrowSpectrum, out); }));
  }
  // A copy has no FFT objects of its own; they are made on demand.
  egc_FrqTrafo copy(trafo);
  copy.createResponseImage(3, spectrum, out);
  EXPECT_EQ(8, out.width());
  // The kernel transform is the same response under its other name.
  eim_ComplexImage viaKernel;
  copy.kernelTrafo(3, spectrum, viaKernel);
  ASSERT_EQ(out.width(), viaKernel.width());
  ASSERT_EQ(out.height(), viaKernel.height());
  EXPECT_EQ(0, std::memcmp(out.data, viaKernel.data, sizeof(*out.data) * out.width() * out.height()));
  trafo.free();
  EXPECT_EQ(64, trafo.imageWidthE);
  EXPECT_EQ(0, trafo.kernelArrE.size());
  EXPECT_EQ("ert_NotImplementedError esm_OutStream& egc_FrqTrafo::write( esm_OutStream& outA ) const: function is "
            "not available",
            errorOf([&] { formOf(trafo); }));
  EXPECT_EQ("ert_NotImplementedError esm_InStream& egc_FrqTrafo::read( esm_InStream& inA ): function is not available",
            errorOf([&] { readFrom(trafo, "egc_FrqTrafo "); }));
  // 32 wide: the smallest blocks are 4 wide, below the FFT's 8.
  egc_FrqTrafo narrow;
  narrow.init(p, 32);
  image.size(32, 32);
  image.fill(1.0f);
  narrow.createFrqImage(image, spectrum);
  EXPECT_EQ("ert_NotImplementedError transformXXX : image width < 8: not implemented",
            errorOf([&] { narrow.createResponseImage(39, spectrum, out); }));
}

// A response is the full-resolution inverse transform of the spectrum
// times the kernel placed at its block, sampled every W / p pixels and
// demodulated by the kernel's offset: checked by direct sums in double for
// kernels of blocks 8, 16 and 32 on a 64 x 64 image.
TEST_F(FrqKernelTest, ResponsesAreSampledDemodulatedInverseTransforms) {
  const int32 w = 64;
  egc_GaborParam p;  // blocks of 32, 16 and 8 at this width
  p.init(5, 8, 1.5707963267948966, 0.7071067811865476, 2.0, 2.0);
  egc_FrqTrafo trafo;
  trafo.init(p, w);
  eim_FloatImage image;
  image.size(w, w);
  uint32 seed = 5;
  for (int32 i = 0; i < image.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.data[i] = static_cast<float>(seed >> 24) + (i % 9 == 0 ? 300.0f : 0.0f);
  }
  eim_ComplexImage spectrum, response;
  trafo.createFrqImage(image, spectrum);
  int32 checked[3] = {0, 0, 0};
  for (int32 index = 0; index < trafo.kernelArrE.size(); ++index) {
    const egc_FrqKernel& k = trafo.kernelArrE[index];
    const int32 side = k.blockWidth();
    if (side > 32 || checked[k.widthExpE - 3] >= 2) continue;
    ++checked[k.widthExpE - 3];
    trafo.createResponseImage(index, spectrum, response);
    ASSERT_EQ(side, response.width());
    const int32 step = w / side;
    double largest = 0, worst = 0;
    for (int32 yy = 0; yy < side; yy += 3) {
      for (int32 xx = 0; xx < side; xx += 3) {
        const int32 x = xx * step, y = yy * step;
        double re = 0, im = 0;
        for (int32 r = k.sectionE.vecMin.y; r < k.sectionE.vecMax.y; ++r) {
          for (int32 c = k.sectionE.vecMin.x; c < k.sectionE.vecMax.x; ++c) {
            const ebs_Complex f = spectrum.at(c, r);
            const double weight = k.kernelE.at(c - k.sectionE.vecMin.x, r - k.sectionE.vecMin.y);
            const double angle = kTwoPi * ((r - w / 2) * y + (c - w / 2) * x) / w;
            re += weight * (f.re * std::cos(angle) - f.im * std::sin(angle));
            im += weight * (f.re * std::sin(angle) + f.im * std::cos(angle));
          }
        }
        const double turn = -(static_cast<double>(k.kOffsetE.x) * x - static_cast<double>(k.kOffsetE.y) * y);
        const double wantRe = re * std::cos(turn) - im * std::sin(turn);
        const double wantIm = re * std::sin(turn) + im * std::cos(turn);
        const ebs_Complex got = response.at(xx, yy);
        largest = std::max(largest, std::hypot(wantRe, wantIm));
        worst = std::max(worst, std::hypot(got.re - wantRe, got.im - wantIm));
      }
    }
    EXPECT_GT(largest, 1.0) << "kernel " << index;
    EXPECT_LT(worst, 1e-3 * largest) << "kernel " << index;
  }
  EXPECT_EQ(checked[0] + checked[1] + checked[2], 6);
}

}  // namespace
