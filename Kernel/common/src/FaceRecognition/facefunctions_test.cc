// The vfr_ free functions: the mirror table and eye nodes, the image stamp,
// rotation sizes, the fade and normalisation edges, the ring spectra against
// a direct Fourier sum and the Gabor coefficient against a direct disc sum
// and a plane wave's phase.
#include "Kernel/common/src/FaceRecognition/facefunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"

namespace {

// Graphs create their nodes through the registry.
class FaceFunctionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
};

struct TestNode {
  int32 id;
  float x, y, z;
};

egp_SpatialGraph graphOf(std::initializer_list<TestNode> nodesA) {
  egp_SpatialGraph graph;
  graph.numberOfNodes(static_cast<int32>(nodesA.size()));
  int32 i = 0;
  for (const TestNode& n : nodesA) {
    graph.node(i).id = n.id;
    graph.node(i).position = ets_Float3DVec(n.x, n.y, n.z);
    ++i;
  }
  return graph;
}

eim_ByteImage noiseImage(int32 wA, int32 hA, uint32 seedA) {
  eim_ByteImage image;
  image.size(wA, hA);
  uint32 state = seedA;
  for (int32 i = 0; i < image.size(); ++i) {
    state = state * 1103515245u + 12345u;
    image.data[i] = static_cast<uint8>(state >> 24);
  }
  return image;
}

TEST_F(FaceFunctionsTest, MirrorTable) {
  const struct {
    int32 id, partner;
  } cases[] = {{0, 1}, {1, 0}, {6, 6}, {227, 221}, {221, 227}, {241, 240}, {210, 210}, {7, -1}, {242, -1}, {-5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.partner, vfr_mirrorId(c.id));
  }
  int32 pairs = 0, centre = 0;
  for (int32 id = 0; id < 242; ++id) {
    int32 p = vfr_mirrorId(id);
    if (p < 0) continue;
    EXPECT_EQ(id, vfr_mirrorId(p)) << id;
    (p == id ? centre : pairs)++;
  }
  EXPECT_EQ(28, pairs);
  EXPECT_EQ(7, centre);

  egp_SpatialGraph graph = graphOf({{0, 0, 0, 0}, {1, 0, 0, 0}, {7, 0, 0, 0}});
  EXPECT_EQ("ert_Error void vfr_mirrorIds( egp_SpatialGraph& graphA ):\n id '7' cannot be mirrored",
            fa_test::errorOf([&] { vfr_mirrorIds(graph); }));
  EXPECT_EQ(1, graph.node(0).id);
  EXPECT_EQ(0, graph.node(1).id);
  EXPECT_EQ(7, graph.node(2).id);
}

TEST_F(FaceFunctionsTest, EyeNodes) {
  egp_SpatialGraph centred = graphOf({{5, 9, 9, 9}, {0, 0, 0, 0}, {1, 2, 4, 6}});
  ets_Float3DVec c = vfr_eyeCenter(centred);
  EXPECT_EQ(ets_Float3DVec(1, 2, 3), c);
  // Eyes whose float sums pass the float range: the centre lies in it.
  egp_SpatialGraph far = graphOf({{0, 3e38f, -3e38f, 3e38f}, {1, 2e38f, -2e38f, -3e38f}});
  const ets_Float3DVec farCentre = vfr_eyeCenter(far);
  EXPECT_EQ(2.5e38f, farCentre.x);
  EXPECT_EQ(-2.5e38f, farCentre.y);
  EXPECT_EQ(0.0f, farCentre.z);
  egp_SpatialGraph oneEye = graphOf({{0, 0, 0, 0}, {2, 1, 1, 1}});
  EXPECT_EQ("ert_Error ets_Float3DVec vfr_eyeCenter( const egp_SpatialGraph& graphA ): no eye nodes found",
            fa_test::errorOf([&] { vfr_eyeCenter(oneEye); }));

  egp_SpatialGraph eyes = graphOf({{1, 3, 4, -5}, {0, 0, 0, 5}});
  EXPECT_FLOAT_EQ(5.0f, vfr_eyeDistance(eyes));
  EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(125.0)), vfr_eyeDistance3D(eyes));
  EXPECT_EQ(-1.0f, vfr_eyeDistance(oneEye));
  EXPECT_EQ(-1.0f, vfr_eyeDistance3D(oneEye));
  egp_SpatialGraph noLeft = graphOf({{1, 3, 4, -5}, {2, 0, 0, 5}});
  EXPECT_EQ(-1.0f, vfr_eyeDistance3D(noLeft));

  // A repeated id before the other eye replaces the earlier position; one
  // after both have been seen is not read.
  egp_SpatialGraph repeated = graphOf({{0, 100, 0, 0}, {0, 0, 0, 0}, {1, 0, 3, 4}, {0, 50, 50, 50}});
  EXPECT_FLOAT_EQ(3.0f, vfr_eyeDistance(repeated));
  EXPECT_FLOAT_EQ(5.0f, vfr_eyeDistance3D(repeated));
}

TEST_F(FaceFunctionsTest, ImageStamp) {
  for (int32 p : {0, 7, 255}) {
    SCOPED_TRACE(p);
    eim_ByteImage one;
    one.size(1, 1);
    one.data[0] = static_cast<uint8>(p);
    EXPECT_EQ(static_cast<uint32>(1 + p) * 65536u + 1u, vfr_imageStamp(one, 32000));
  }
  // Both sums multiples of 65536: the stamp 0 is replaced by 1. With 90000
  // samples a 300 x 2 image is read whole, row 0 into the first sum (300 +
  // 65236) and row 1 into the second (2 + 65534).
  eim_ByteImage zero;
  zero.size(300, 2);
  zero.fill(0);
  for (int32 i = 0; i < 255; ++i) zero.data[i] = 255;
  zero.data[255] = 211;
  for (int32 i = 0; i < 256; ++i) zero.data[300 + i] = 255;
  zero.data[556] = 254;
  EXPECT_EQ(1u, vfr_imageStamp(zero, 90000));

  // The grid: a 4 x 4 image with 4 samples has steps 2; the first sum reads
  // row 0 at x = 0 and 2, the second row 2 at x = 1 and 3.
  eim_ByteImage grid;
  grid.size(4, 4);
  for (int32 i = 0; i < 16; ++i) grid.data[i] = static_cast<uint8>(i + 1);
  const uint32 a = 4 + 1 + 3;     // row 0, x = 0 and 2
  const uint32 b = 4 + 10 + 12;  // row 2, x = 1 and 3
  EXPECT_EQ((a << 16) + b, vfr_imageStamp(grid, 4));

  EXPECT_EQ("ert_Error uint32 vfr_imageStamp( const eim_ByteImage& imageA, int32 samplesA ):\nsample count '0' is "
            "below 1",
            fa_test::errorOf([&] { vfr_imageStamp(grid, 0); }));
}

TEST_F(FaceFunctionsTest, RotationSizes) {
  eim_ByteImage source = noiseImage(40, 30, 3);
  eim_ByteImage out;
  ets_Float2DAlt alt = vfr_rotateImage(source, 0.0f, out);
  EXPECT_EQ(40, out.width());
  EXPECT_EQ(30, out.height());
  EXPECT_EQ(1.0f, alt.mat.xx);
  EXPECT_EQ(0.0f, alt.mat.xy);
  EXPECT_EQ(0.0f, alt.vec.x);
  EXPECT_EQ(0.0f, alt.vec.y);
  for (int32 i = 0; i < source.size(); ++i) ASSERT_EQ(source.data[i], out.data[i]) << i;

  alt = vfr_rotateImage(source, static_cast<float>(M_PI / 2), out);
  EXPECT_EQ(30, out.width());
  EXPECT_EQ(40, out.height());
  // The source's corners land inside the canvas.
  for (ets_Float2DVec corner : {ets_Float2DVec(0, 0), ets_Float2DVec(40, 0), ets_Float2DVec(40, 30)}) {
    ets_Float2DVec q = alt * corner;
    EXPECT_GE(q.x, -1e-3f);
    EXPECT_LE(q.x, 30.001f);
    EXPECT_GE(q.y, -1e-3f);
    EXPECT_LE(q.y, 40.001f);
  }

  eim_RGBByteImage colour, colourOut;
  colour.size(10, 20);
  vfr_rotateImage(colour, static_cast<float>(M_PI / 2), colourOut);
  EXPECT_EQ(20, colourOut.width());
  EXPECT_EQ(10, colourOut.height());

  for (float bad : {NAN, INFINITY}) {
    EXPECT_EQ("ert_Error ets_Float2DAlt vfr_rotateImage( const eim_ByteImage& srcImageA, float angleA, eim_ByteImage& "
              "dstImageA ):\nangle '" + std::string(std::isnan(bad) ? "nan" : "inf") + "' is not a finite number",
              fa_test::errorOf([&] { vfr_rotateImage(source, bad, out); }));
  }
}

TEST_F(FaceFunctionsTest, NormaliseAndFadeEdges) {
  eim_FloatImage flat;
  flat.size(12, 9);
  flat.fill(3.5f);
  vfr_suppressBackground(flat);
  for (int32 i = 0; i < flat.size(); ++i) ASSERT_NEAR(3.5f, flat.data[i], 1e-5f) << i;
  vfr_normalizeVec(flat);
  for (int32 i = 0; i < flat.size(); ++i) ASSERT_EQ(0.0f, flat.data[i]) << i;

  eim_FloatImage narrow;
  narrow.size(1, 5);
  narrow.fill(1.0f);
  EXPECT_EQ("ert_Error void vfr_suppressBackground( eim_FloatImage& imageA ):\nimage width '1' is below 2",
            fa_test::errorOf([&] { vfr_suppressBackground(narrow); }));
}

// Finite pixels whose float sums pass the float range: the normalised image
// has mean 0 and deviation 1 (it was all zeros, or NaN), and the faded one
// stays finite about its mean (it was infinite or NaN).
TEST_F(FaceFunctionsTest, NormaliseAndFadePixelsPastTheFloatSums) {
  const struct {
    float low, high;
  } cases[] = {{-2e19f, 2e19f}, {1e19f, 3e19f}, {3e38f, 3e38f}, {-3e38f, 3e38f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.high);
    eim_FloatImage image;
    image.size(4, 4);
    for (int32 i = 0; i < image.size(); ++i) image.data[i] = i % 2 == 0 ? c.low : c.high;
    eim_FloatImage faded(image);
    vfr_normalizeVec(image);
    const float expected = c.low == c.high ? 0.0f : 1.0f;
    int32 wrong = 0;
    for (int32 i = 0; i < image.size(); ++i) {
      if (!(std::fabs((i % 2 == 0 ? -expected : expected) - image.data[i]) <= 1e-5f)) ++wrong;
    }
    EXPECT_EQ(0, wrong) << "pixel 0 is " << image.data[0];
    vfr_suppressBackground(faded);
    int32 outside = 0;
    for (int32 i = 0; i < faded.size(); ++i) {
      if (!(faded.data[i] >= std::min(c.low, c.high) && faded.data[i] <= std::max(c.low, c.high))) ++outside;
    }
    EXPECT_EQ(0, outside) << "faded pixel 0 is " << faded.data[0];
  }
}

// The centred amplitude spectrum, scaled by 1/n^2, by the direct sum in
// double: zero frequency at (n/2, n/2).
std::vector<double> directAmplitudes(const eim_FloatImage& imageA) {
  const int32 n = imageA.width();
  std::vector<double> out(static_cast<size_t>(n) * n);
  for (int32 v = 0; v < n; ++v) {
    for (int32 u = 0; u < n; ++u) {
      std::complex<double> sum = 0;
      for (int32 y = 0; y < n; ++y) {
        for (int32 x = 0; x < n; ++x) {
          double phase = -2 * M_PI * (static_cast<double>((u - n / 2) * x) + static_cast<double>((v - n / 2) * y)) / n;
          sum += static_cast<double>(imageA.data[y * n + x]) * std::polar(1.0, phase);
        }
      }
      out[static_cast<size_t>(v) * n + u] = std::abs(sum) / (static_cast<double>(n) * n);
    }
  }
  return out;
}

TEST_F(FaceFunctionsTest, RingSpectraAgainstDirectSum) {
  const int32 n = 16;
  eim_ByteImage image = noiseImage(n, n, 11);
  eim_FloatImage work;
  work.copy(image, ets_IntRect(0, 0, n, n));
  vfr_suppressBackground(work);
  vfr_normalizeVec(work);
  std::vector<double> amp = directAmplitudes(work);
  const float kMin = 0.5f, kMax = 2.0f;
  const float rMin = static_cast<float>(kMin * (8 * (1.0 / M_PI)));
  const float rMax = static_cast<float>(kMax * (8 * (1.0 / M_PI)));
  std::vector<double> expected;
  std::vector<double> band(amp.size(), 0.0);
  for (int32 y = 0; y < n; ++y) {
    for (int32 x = 0; x < n; ++x) {
      float r = std::sqrt(static_cast<float>((8 - x) * (8 - x) + (8 - y) * (8 - y)));
      if (rMin <= r && r < rMax) {
        band[y * n + x] = r * amp[y * n + x];
        if (y < n / 2) expected.push_back(r * amp[y * n + x]);
      }
    }
  }
  double length = 0;
  for (double e : expected) length += e * e;
  length = std::sqrt(length);
  ASSERT_FALSE(expected.empty());

  ets_FloatVec vec;
  vfr_spectrumRingVec(image, vec, kMin, kMax);
  ASSERT_EQ(static_cast<int32>(expected.size()), vec.size());
  for (int32 i = 0; i < vec.size(); ++i) EXPECT_NEAR(expected[i] / length, vec.data[i], 1e-5) << i;

  // The section centred on the image's centre is the same image; an odd
  // size gives the same 16 x 16 working image and scans only that.
  for (int32 side : {16, 17}) {
    SCOPED_TRACE(side);
    ets_FloatVec sectionVec;
    vfr_spectrumRingVec(image, 8, 8, side, side, sectionVec, kMin, kMax);
    ASSERT_EQ(vec.size(), sectionVec.size());
    for (int32 i = 0; i < vec.size(); ++i) EXPECT_EQ(vec.data[i], sectionVec.data[i]) << i;
    eim_FloatImage ring;
    vfr_spectrumRingImage(image, 8, 8, side, side, ring, kMin, kMax);
    ASSERT_EQ(n, ring.width());
    ASSERT_EQ(n, ring.height());
    for (int32 i = 0; i < n * n; ++i) EXPECT_NEAR(band[i], ring.data[i], 1e-5) << i;
  }

  ets_FloatVec empty;
  vfr_spectrumRingVec(image, empty, 2.0f, 1.0f);
  EXPECT_EQ(0, empty.size());
  // Not a power of two: the transform's error passes through.
  EXPECT_NE("(no error)", fa_test::errorOf([&] { vfr_spectrumRingVec(noiseImage(12, 12, 1), empty, kMin, kMax); }));
}

// The radial profile of a 32 x 32 section in 8 bins (4 spectrum pixels a
// bin): every pixel of the upper half counts once, and the one pixel at
// radius 1, on the boundary of bins 0 and 1, goes to the even bin 0; those
// at radius 5 (bins 2 and 3) go to bin 2.
TEST_F(FaceFunctionsTest, RingProfileBinsRoundHalvesToEven) {
  const eim_ByteImage image = noiseImage(64, 64, 5);
  ets_FloatVec vec;
  ebs_FloatArr sums;
  ebs_IntArr counts;
  sums.size(8);
  counts.size(8);
  for (int32 i = 0; i < 8; ++i) {
    sums[i] = 0.0f;
    counts[i] = 0;
  }
  vfr_spectrumRingVec(image, 32, 32, 32, vec, 0.5f, 1.5f, sums, counts);
  int32 total = 0;
  for (int32 i = 0; i < 8; ++i) total += counts[i];
  EXPECT_EQ(16 * 32, total);
  // Radius 1 is one pixel of the upper half (offset (0, 1)), and no radius
  // lies below it: bin 0 holds that pixel alone.
  EXPECT_EQ(1, counts[0]);
  // Bin 2 takes the radii from 3 (exactly 1.5) up to 5 (exactly 2.5).
  int32 bin2 = 0;
  for (int32 dy = 1; dy <= 16; ++dy) {
    for (int32 dx = -15; dx <= 16; ++dx) {
      const int32 r2 = dx * dx + dy * dy;
      if (r2 >= 9 && r2 <= 25) ++bin2;
    }
  }
  EXPECT_EQ(bin2, counts[2]);
}

// The Gabor coefficient by its definition: every pixel whose centre offset
// lies in the disc (with the same row-wise rounding), in double.
std::complex<double> directGabor(const eim_ByteImage& imageA, double pxA, double pyA, double kxA, double kyA,
                                 double sigmaA, double cutA) {
  const double g = (kxA * kxA + kyA * kyA) / (sigmaA * sigmaA);
  const double r2 = 2 * std::log(cutA) / g;
  const double r = std::sqrt(r2);
  std::complex<double> sum = 0, weights = 0;
  double gray = 0;
  int count = 0;
  int y0 = std::max(0, static_cast<int>(std::lround(pyA - r)));
  int y1 = std::min(imageA.height(), static_cast<int>(std::lround(pyA + r)));
  for (int y = y0; y < y1; ++y) {
    double dy = pyA - y - 0.5;
    double half = std::sqrt(std::max(r2 - dy * dy, 0.0));
    int x0 = std::max(0, static_cast<int>(std::lround(pxA - half)));
    int x1 = std::min(imageA.width(), static_cast<int>(std::lround(pxA + half)));
    for (int x = x0; x < x1; ++x) {
      double dx = pxA - x - 0.5;
      std::complex<double> w = g * std::exp(-g * (dx * dx + dy * dy) / 2) * std::polar(1.0, kxA * dx + kyA * dy);
      double value = imageA.data[y * imageA.width() + x];
      sum += w * value;
      weights += w;
      gray += value;
      ++count;
    }
  }
  return sum - weights * (gray / count);
}

TEST_F(FaceFunctionsTest, GaborCoefficient) {
  eim_ByteImage image = noiseImage(64, 48, 5);
  const struct {
    float px, py, kx, ky, sigma, cut;
  } cases[] = {{32.3f, 20.7f, 0.8f, -0.4f, 2.0f * static_cast<float>(M_PI), 20.0f},
               {3.0f, 45.5f, 0.2f, 0.1f, 4.0f, 5.0f},  // the disc leaves the image
               {40.0f, 10.0f, 1.5f, 0.0f, 6.0f, 100.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.px);
    ebs_Complex z = vfr_gaborCoefficient(image, ets_Float2DVec(c.px, c.py), ets_Float2DVec(c.kx, c.ky), c.sigma, c.cut);
    std::complex<double> ref = directGabor(image, c.px, c.py, c.kx, c.ky, c.sigma, c.cut);
    double scale = std::max(1.0, std::abs(ref));
    EXPECT_NEAR(ref.real(), z.re, 1e-4 * scale);
    EXPECT_NEAR(ref.imag(), z.im, 1e-4 * scale);
  }

  // A plane wave cos(k.x + theta) answers with the phase k.p + theta.
  const double kx = 0.6, ky = 0.35, theta = 0.7;
  eim_ByteImage wave;
  wave.size(80, 80);
  for (int32 y = 0; y < 80; ++y) {
    for (int32 x = 0; x < 80; ++x) {
      wave.data[y * 80 + x] = static_cast<uint8>(std::lround(128 + 100 * std::cos(kx * (x + 0.5) + ky * (y + 0.5) + theta)));
    }
  }
  const float px = 41.25f, py = 38.5f;
  ebs_Complex z = vfr_gaborCoefficient(wave, ets_Float2DVec(px, py), ets_Float2DVec(static_cast<float>(kx), static_cast<float>(ky)),
                                       2.0f * static_cast<float>(M_PI), 50.0f);
  double expectedPhase = std::remainder(kx * px + ky * py + theta, 2 * M_PI);
  EXPECT_NEAR(0.0, std::remainder(std::atan2(z.im, z.re) - expectedPhase, 2 * M_PI), 0.01);

  // No wave, no width, no disc, or no finite disc: (0, 0).
  eim_ByteImage flat;
  flat.size(20, 20);
  flat.fill(77);
  ebs_Complex uniform = vfr_gaborCoefficient(flat, ets_Float2DVec(10, 10), ets_Float2DVec(0.5f, 0.5f), 3.0f, 10.0f);
  EXPECT_NEAR(0.0f, uniform.re, 1e-3f);
  EXPECT_NEAR(0.0f, uniform.im, 1e-3f);
  const struct {
    float kx, sigma, cut, px;
  } nothing[] = {{0.0f, 3.0f, 10.0f, 5.0f}, {0.5f, 0.0f, 10.0f, 5.0f}, {0.5f, 3.0f, 1.0f, 5.0f},
                 {0.5f, 3.0f, 0.5f, 5.0f},  {0.5f, 3.0f, NAN, 5.0f},   {0.5f, 3.0f, 10.0f, NAN}};
  for (const auto& c : nothing) {
    ebs_Complex zero = vfr_gaborCoefficient(image, ets_Float2DVec(c.px, 5), ets_Float2DVec(c.kx, 0), c.sigma, c.cut);
    EXPECT_EQ(0.0f, zero.re);
    EXPECT_EQ(0.0f, zero.im);
  }
  // A huge radius (tiny wave number) clamps the window to the image.
  ebs_Complex wide = vfr_gaborCoefficient(image, ets_Float2DVec(1e30f, -1e30f), ets_Float2DVec(1e-20f, 0), 1e10f, 1e30f);
  EXPECT_TRUE(std::isfinite(wide.re) && std::isfinite(wide.im));
}

}  // namespace
