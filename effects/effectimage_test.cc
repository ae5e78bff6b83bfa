#include "effects/effectimage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effectfactory.h"
#include "effects/filters/filterkernels.h"
#include "effects/testlog.h"

namespace effects {
namespace {

void Fill(EffectImage* image, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  for (int i = 0; i < image->width() * image->height(); ++i) {
    uint8_t* p = image->data() + i * 4;
    p[0] = b; p[1] = g; p[2] = r; p[3] = a;
  }
}

TEST(EffectImage, SizingReusesStorageAndRefusesBadSizes) {
  TestLog log;
  EffectImage image;
  EXPECT_FALSE(image.initialized());
  image.Create(0, 10);
  EXPECT_EQ(1, log.Count("Create has a non-positive height or width."));
  EXPECT_FALSE(image.initialized());

  image.Create(640, 480);
  image.Create(320, 240);
  EXPECT_EQ(1, log.Count("CreateImpl allocating image "));
  EXPECT_EQ(1, log.Count("CreateImpl allocating image 640x480"));
  EXPECT_EQ(320, image.width());
  image.Create(641, 481);
  EXPECT_EQ(2, log.Count("CreateImpl allocating image "));

  EffectImage small(3, 3);
  EXPECT_EQ(16, small.padded_count());
  EXPECT_EQ(16, small.image()->capacity);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(small.data()) & 15);
  // The 7 pixels behind the picture are zero, also after a reuse of the
  // buffer by a smaller picture.
  auto tail_is_zero = [&small] {
    const int start = small.width() * small.height() * 4;
    for (int i = start; i < small.padded_count() * 4; ++i) {
      if (small.data()[i] != 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(tail_is_zero());
  std::memset(small.data(), 0xAB, 16 * 4);
  small.Create(2, 3);
  EXPECT_EQ(16, small.image()->capacity);
  EXPECT_TRUE(tail_is_zero());
  EXPECT_EQ(0xAB, small.data()[0]);
  small.Create(3, 3);

  // Sizes whose product overflows 32 bits, or exceeds the limit, are refused.
  struct Row { int w, h; } rows[] = {{65536, 65536}, {1 << 30, 2}, {8193, 4096}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.w);
    log.Clear();
    small.Create(row.w, row.h);
    EXPECT_EQ(1, log.Count("CreateImpl refused image"));
    EXPECT_EQ(3, small.width());
    small.CreateTemp(row.w, row.h);
    small.CreateCleared(row.w, row.h);
    EXPECT_EQ(3, log.Count("CreateImpl refused image"));
  }
  small.Create(8192, 4096);  // exactly the limit
  EXPECT_EQ(8192, small.width());
}

// The motion-adaptive blend: aligned buffers of a multiple of four pixels
// take the 6-bit weight over all four bytes, others the 22-bit weight over
// B, G, R with an opaque result.
TEST(EffectImage, TemporalBilateralFormsFollowTheirWeights) {
  struct Case {
    int width;  // 4 pixels: aligned form; 3: the other
    uint8_t expected[4];
  } cases[] = {
      // SAD = 30 + 20 = 50 over B, G, R, A; k2 = 131072 / 30 = 4369;
      // w = min(64, 50 * 32 * 4369 >> 16) = 64 - the current frame; here
      // the alpha difference of 20 counts as well.
      {4, {130, 100, 100, 220}},
      // SAD = 30 over B, G, R; k = 4194304 / 30 = 139810; m = min(30 k, 2^22)
      // = 4194300, all but 4 of 2^22 toward the current frame.
      {3, {129, 100, 100, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EffectImage previous(c.width, 1), current(c.width, 1), out;
    Fill(&previous, 100, 100, 100, 200);
    Fill(&current, 130, 100, 100, 220);
    EffectImage::TemporalBilateral(10, &previous, &current, &out);
    ASSERT_EQ(out.width(), c.width);
    for (int i = 0; i < c.width; ++i)
      for (int b = 0; b < 4; ++b) EXPECT_EQ(out.data()[i * 4 + b], c.expected[b]) << i << " " << b;
  }
  // A small change stays near the previous frame in the aligned form: with
  // t = 100, k2 = 436 and SAD 40 give w = 40 * 32 * 436 >> 16 = 8 of 64, so
  // 100 + (40 * 8 >> 6) = 105.
  EffectImage previous(4, 1), current(4, 1), out;
  Fill(&previous, 100, 100, 100, 255);
  Fill(&current, 140, 100, 100, 255);
  EffectImage::TemporalBilateral(100, &previous, &current, &out);
  EXPECT_EQ(out.data()[0], 105);
}

// Every operation of the image logs under the image's own file, whichever
// source file holds it.
TEST(EffectImage, OperationsLogUnderTheImagesFile) {
  TestLog log;
  EffectImage empty, other;
  const EffectImage::Point top_left{0, 0}, bottom_right{1, 1};
  empty.Sepia();
  empty.Blur(3, &top_left, &bottom_right);
  empty.Flip(true, false);
  EffectImage::TemporalBlur(&empty, &other, &other, 0.5f);
  std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) EXPECT_NE(line.find("(effectimage.cc:"), std::string::npos) << line;
}

TEST(EffectImage, AlphaConversions) {
  TestLog log;
  EffectImage image;
  image.Preattenuate();
  image.Unattenuate();
  EXPECT_EQ(1, log.Count("Cannot Preattenuate an uninitialized image."));
  EXPECT_EQ(1, log.Count("Cannot Unattenuate an uninitialized image."));

  image.Create(2, 2);
  Fill(&image, 200, 100, 50, 128);
  EXPECT_EQ(ALPHA_STRAIGHT, image.alpha_state());
  image.Preattenuate();
  EXPECT_EQ(ALPHA_PREMULTIPLIED, image.alpha_state());
  uint8_t once[4];
  std::memcpy(once, image.data(), 4);
  EXPECT_EQ(((200 * 257) * (128 * 257)) >> 24, once[0]);
  image.Preattenuate();
  EXPECT_EQ(0, std::memcmp(once, image.data(), 4));
  image.Create(5, 5);  // sizing keeps the state
  EXPECT_EQ(ALPHA_PREMULTIPLIED, image.alpha_state());

  image.set_alpha_state(ALPHA_UNSPECIFIED);
  Fill(&image, 10, 20, 30, 0);
  image.Preattenuate();
  image.Unattenuate();
  EXPECT_EQ(10, image.data()[0]);
  EXPECT_EQ(ALPHA_UNSPECIFIED, image.alpha_state());
}

TEST(EffectImage, CopySwapEquals) {
  TestLog log;
  EffectImage a(4, 3), b;
  Fill(&a, 1, 2, 3, 4);
  a.set_alpha_state(ALPHA_PREMULTIPLIED);
  a.CopyFrom(&a);
  b.CopyFrom(&a);
  EXPECT_TRUE(b.Equals(&a));
  EXPECT_EQ(ALPHA_PREMULTIPLIED, b.alpha_state());

  // A source sized but emptied to 0 × 0 is a refused size: logged, and b
  // keeps its picture and state.
  EffectImage zero(2, 2);
  zero.Reset();
  log.Clear();
  b.CopyFrom(&zero);
  EXPECT_EQ(1, log.Count("Create has a non-positive height or width."));
  EXPECT_EQ(4, b.width());
  EXPECT_EQ(ALPHA_PREMULTIPLIED, b.alpha_state());
  EffectImage empty;
  b.CopyFrom(&empty);
  EXPECT_TRUE(b.initialized());
  EXPECT_EQ(0, b.width());

  EffectImage z1, z2;
  z1.Create(1, 1);
  z2.Create(1, 1);
  z1.Reset();
  z2.Reset();
  EXPECT_TRUE(z1.Equals(&z2));

  EffectImage c(4, 3);
  Fill(&c, 1, 2, 3, 4);
  c.set_alpha_state(ALPHA_STRAIGHT);
  EXPECT_FALSE(c.Equals(&a));
  c.set_alpha_state(ALPHA_UNSPECIFIED);
  EXPECT_TRUE(c.Equals(&a));
  c.data()[5] = 99;
  EXPECT_FALSE(c.Equals(&a));

  a.Swap(nullptr);
  EXPECT_EQ(1, log.Count("Cannot Swap with a NULL image."));
  EffectImage d(1, 2);
  d.CreateTemp(7, 7);
  a.CreateTemp(2, 2);
  a.Swap(&d);
  EXPECT_EQ(1, a.width());
  EXPECT_EQ(7, a.temp()->width);
  EXPECT_EQ(4, d.width());
  EXPECT_EQ(ALPHA_PREMULTIPLIED, d.alpha_state());
  EXPECT_EQ(2, d.temp()->width);

  EffectImage cleared;
  cleared.CreateCleared(2, 2);
  EXPECT_EQ(16, cleared.padded_count());
  for (int i = 0; i < 64; ++i) ASSERT_EQ(0, cleared.data()[i]);
  EXPECT_EQ(ALPHA_STRAIGHT, cleared.alpha_state());

  cleared.set_alpha_state(ALPHA_PREMULTIPLIED);
  cleared.CreateTemp(3, 1);
  cleared.ExchangeBuffers();
  EXPECT_EQ(3, cleared.width());
  EXPECT_EQ(ALPHA_PREMULTIPLIED, cleared.alpha_state());
}

class FakeFrame : public ExternalFrame {
 public:
  bool Assign(uint32_t fourcc, int width, int, int, int, uint8_t* sample, size_t size, size_t,
              size_t, int64_t elapsed, int64_t stamp, int rotation) override {
    fourcc_ = fourcc;
    w_ = width;
    bytes_.assign(sample, sample + size);
    elapsed_ = elapsed;
    stamp_ = stamp;
    rotation_ = rotation;
    return true;
  }
  size_t Width() const override { return w_; }
  size_t Height() const override { return h_; }
  int64_t ElapsedTime() const override { return elapsed_; }
  int64_t TimeStamp() const override { return stamp_; }
  int Rotation() const override { return rotation_; }
  size_t CopyTo(uint32_t, uint8_t* buffer, size_t size, int) const override {
    std::memset(buffer, 0x5A, size);
    return size;
  }
  uint32_t fourcc_ = 0;
  size_t w_ = 0, h_ = 0;
  int64_t elapsed_ = 11, stamp_ = 22;
  int rotation_ = 90;
  std::vector<uint8_t> bytes_;
};

TEST(EffectImage, ExternalFrameExchange) {
  TestLog log;
  EffectImage image;
  FakeFrame frame;
  image.SetVideoFrame(&frame);
  EXPECT_EQ(1, log.Count("Cannot SetVideoFrame an uninitialized image."));
  image.LoadVideoFrame(&frame);
  EXPECT_EQ(1, log.Count("Frame has a non-positive height or width."));
  // A size beyond int refused: the image stays unsized, its state taken.
  frame.w_ = size_t{1} << 31;
  frame.h_ = 2;
  image.LoadVideoFrame(&frame);
  EXPECT_EQ(1, log.Count("Create has a non-positive height or width."));
  EXPECT_FALSE(image.initialized());
  EXPECT_EQ(ALPHA_UNSPECIFIED, image.alpha_state());
  image.set_alpha_state(ALPHA_STRAIGHT);
  frame.w_ = 3;
  frame.h_ = 2;
  image.LoadVideoFrame(&frame);
  EXPECT_EQ(ALPHA_UNSPECIFIED, image.alpha_state());
  EXPECT_EQ(0x5A, image.data()[23]);
  image.SetVideoFrame(&frame);
  EXPECT_EQ(kFourccArgb, frame.fourcc_);
  EXPECT_EQ(24u, frame.bytes_.size());
  EXPECT_EQ(22, frame.stamp_);
  image.LoadVideoFrame(nullptr);
  EXPECT_EQ(1, log.Count("Frame cannot be NULL."));
  EXPECT_EQ(0, image.width());
}

// Random opaque pixels from a fixed linear congruential sequence.
void FillPattern(EffectImage* image, uint32_t seed) {
  for (int i = 0; i < image->width() * image->height() * 4; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image->data()[i] = (i & 3) == 3 ? 255 : static_cast<uint8_t>(seed >> 24);
  }
}

TEST(EffectImage, FilterRefusals) {
  TestLog log;
  EffectImage none;
  const EffectImage::Point a = {0, 0}, b = {5, 5};
  none.Blur(5, &a, &b);
  EXPECT_EQ(1, log.Count("Cannot Blur an uninitialized image."));
  EffectImage image(8, 6), other(7, 6);
  none.SobelTo(&image);
  EXPECT_EQ(1, log.Count("Cannot SobelTo from an uninitialized image."));
  image.SobelTo(&none);
  image.SobelTo(nullptr);
  EXPECT_EQ(2, log.Count("Cannot SobelTo to an uninitialized image."));
  FillPattern(&image, 1);
  FillPattern(&other, 2);
  EffectImage before(7, 6);
  before.CopyFrom(&other);
  image.SobelTo(&other);
  EXPECT_EQ(1, log.Count("Cannot SobelTo if width does not match."));
  EXPECT_TRUE(other.Equals(&before));

  const std::vector<float> nine(9, 1.0f);
  image.Convolve(nine, 2, 3, &a, &b, 1, 0);
  image.Convolve(nine, 3, 0, &a, &b, 1, 0);
  EXPECT_EQ(2, log.Count("Invalid kernel width or kernel height."));
  image.Convolve(nine, 3, 5, &a, &b, 1, 0);
  EXPECT_EQ(1, log.Count("Size of kernel matrix is invalid."));
  // A region wholly left of the image: nothing, silently.
  before.CopyFrom(&image);
  const size_t lines = log.Count("");
  const EffectImage::Point l0 = {-9, 0}, l1 = {-1, 5};
  image.Convolve(nine, 3, 3, &l0, &l1, 0, 0);
  EXPECT_EQ(lines, static_cast<size_t>(log.Count("")));
  EXPECT_TRUE(image.Equals(&before));
  image.Convolve(nine, 3, 3, &a, &b, 0, 0);
  EXPECT_EQ(1, log.Count("The divisor is close to zero. Reset to be one."));
}

TEST(EffectImage, SobelToMatchesSobelInPlace) {
  EffectImage image(13, 7), edges(13, 7), in_place(13, 7);
  FillPattern(&image, 3);
  in_place.CopyFrom(&image);
  edges.set_alpha_state(ALPHA_PREMULTIPLIED);
  image.SobelTo(&edges);
  in_place.Sobel();
  EXPECT_EQ(0, std::memcmp(edges.data(), in_place.data(), 13 * 7 * 4));
  EXPECT_EQ(ALPHA_PREMULTIPLIED, edges.alpha_state());
}

TEST(EffectImage, BlurLeavesSmallRadiiAndFlatAreasAlone) {
  EffectImage image(12, 10), before(12, 10);
  FillPattern(&image, 4);
  before.CopyFrom(&image);
  const EffectImage::Point a = {0, 0}, b = {11, 9};
  image.Blur(1, &a, &b);  // radius 0
  EXPECT_TRUE(image.Equals(&before));
  const EffectImage::Point n0 = {4, 0}, n1 = {6, 9};  // 3 columns: no room to blur
  image.Blur(9, &n0, &n1);
  EXPECT_TRUE(image.Equals(&before));
  // A blur of a region leaves everything outside it.
  const EffectImage::Point r0 = {2, 2}, r1 = {8, 7};
  image.Blur(5, &r0, &r1);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      if (x >= 2 && x <= 8 && y >= 2 && y <= 7) continue;
      ASSERT_EQ(0, std::memcmp(image.data() + (y * 12 + x) * 4, before.data() + (y * 12 + x) * 4, 4));
    }
  }
  Fill(&image, 10, 20, 30, 255);
  before.CopyFrom(&image);
  image.Blur(7, &a, &b);
  EXPECT_TRUE(image.Equals(&before));
}

TEST(EffectImage, HistogramFiltersWindowWarningsAndEdges) {
  TestLog log;
  std::vector<EffectImage::ChannelHistogram> weights(128);
  for (auto& w : weights) {
    for (uint32_t& v : w.fine) v = 255;
  }
  EffectImage image(20, 20);
  FillPattern(&image, 5);
  image.HistogramBilateral(11, weights.data());
  EXPECT_EQ(0, log.Count("Histogram bin size is too small"));
  image.HistogramBilateral(13, weights.data());
  EXPECT_EQ(1, log.Count("Histogram bin size is too small for window_size=13"));
  // Nine equal values: the median is the lower value of their bin.
  EffectImage flat(3, 3);
  Fill(&flat, 7, 100, 255, 9);
  flat.MedianFilter(3);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(6, flat.data()[i * 4]);
    EXPECT_EQ(100, flat.data()[i * 4 + 1]);
    EXPECT_EQ(254, flat.data()[i * 4 + 2]);
    EXPECT_EQ(255, flat.data()[i * 4 + 3]);
  }
}

// The bilateral kernel uses windows up to 63 × 63 (3969 pixels a channel):
// far more than 8-bit bin counts or 16-bit weighted counts can hold. The
// filter must still give the exact weighted mean of the window's bins.
TEST(EffectImage, HistogramBilateralLargeWindowsStayExact) {
  std::vector<EffectImage::ChannelHistogram> weights(128);
  for (int k = 0; k < 128; ++k) {
    for (int i = 0; i < 128; ++i) weights[k].fine[i] = static_cast<uint32_t>(std::max(0, 255 - std::abs(k - i)));
  }
  const int w = 70, h = 66;
  EffectImage image(w, h), source(w, h);
  FillPattern(&image, 6);
  // A half-dark, half-bright picture puts thousands of pixels in few bins.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((x + y) % 3 != 0) std::memset(image.data() + (y * w + x) * 4, x < w / 2 ? 40 : 201, 3);
    }
  }
  source.CopyFrom(&image);
  image.HistogramBilateral(63, weights.data());
  const int r = 31;
  for (int y = 0; y < h; y += 5) {
    for (int x = 0; x < w; x += 7) {
      for (int c = 0; c < 3; ++c) {
        const int centre = source.data()[(y * w + x) * 4 + c];
        int64_t s0 = 0, s1 = 0;
        for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy) {
          for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) {
            const int bin = source.data()[(yy * w + xx) * 4 + c] >> 1;
            const int64_t wt = weights[centre >> 1].fine[bin];
            s0 += wt;
            s1 += wt * bin;
          }
        }
        const int want = s0 == 0 ? centre : static_cast<int>(2 * s1 / s0);
        ASSERT_EQ(want, image.data()[(y * w + x) * 4 + c]) << x << "," << y << "," << c;
      }
    }
  }
}

TEST(EffectImage, SeparableBilateralKeepsStepEdges) {
  // A flat 101 comes out 100: the halved neighbour terms are truncated.
  EffectImage flat(6, 6);
  Fill(&flat, 101, 101, 101, 77);
  flat.SeparableBilateral(3, 10);
  for (int i = 0; i < 36; ++i) {
    const bool inside = i % 6 > 0 && i % 6 < 5 && i / 6 > 0 && i / 6 < 5;
    if (inside) {
      EXPECT_EQ(100, flat.data()[i * 4]) << i;
    }
    EXPECT_EQ(77, flat.data()[i * 4 + 3]);
  }
  // Across a step whose summed difference reaches 3q the sides never mix:
  // each side comes out as a flat picture of its own value would.
  EffectImage step(16, 4), low(16, 4), high(16, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 16; ++x) std::memset(step.data() + (y * 16 + x) * 4, x < 8 ? 20 : 30, 4);
  }
  Fill(&low, 20, 20, 20, 20);
  Fill(&high, 30, 30, 30, 30);
  step.SeparableBilateral(9, 10);  // D = 30 = 3q
  low.SeparableBilateral(9, 10);
  high.SeparableBilateral(9, 10);
  for (int i = 0; i < 64; ++i) {
    const EffectImage& side = (i % 16) < 8 ? low : high;
    ASSERT_EQ(0, std::memcmp(step.data() + i * 4, side.data() + i * 4, 3)) << i;
  }
  EXPECT_LT(step.data()[7 * 4], 21);
  step.SeparableBilateral(9, 0);  // no similarity: still finite, still unmixed
  EXPECT_LE(step.data()[7 * 4], 20);
}

TEST(Vignetting, AFrameWithoutPixelsIsLeftToTheImageOperations) {
  struct Case {
    bool alpha_only;
    const char* lines[2];  // what the mask and the compositing log
  } cases[] = {
      {false, {"Cannot create vignette mask on an uninitialized image.",
               "Cannot CompositeAOverB from an uninitialized image."}},
      {true, {"Cannot vignette mask alpha an uninitialized image.",
              "Cannot ResizeAlphaTo from an uninitialized image."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha_only);
    TestLog log;
    VignettingKernel kernel;
    kernel.alpha_only_ = c.alpha_only;
    EffectImage empty;
    kernel.ProcessVideo(0, &empty);
    EXPECT_FALSE(empty.initialized());
    for (const char* line : c.lines) EXPECT_EQ(1, log.Count(line)) << line;
    // The next real frame gets a mask of its own size.
    EffectImage frame(20, 10);
    Fill(&frame, 200, 200, 200, 255);
    frame.set_alpha_state(ALPHA_STRAIGHT);
    log.Clear();
    kernel.ProcessVideo(1, &frame);
    EXPECT_EQ(0, log.Count("Cannot "));
    EXPECT_EQ(20, kernel.mask_.width());
    EXPECT_EQ(10, kernel.mask_.height());
    // The corner lies far from the focus: darkened, or made translucent.
    const uint8_t* corner = frame.data();
    if (c.alpha_only) {
      EXPECT_EQ(217, corner[3]);
      EXPECT_EQ(200, corner[1]);
    } else {
      EXPECT_LT(corner[1], 200);
      EXPECT_EQ(255, corner[3]);
    }
  }
}

TEST(SurfaceBlur, AlphaRampBetweenEdgeThresholds) {
  SurfaceBlurKernel kernel;
  EXPECT_EQ("com.vantor.effects.kernels.surfaceblur", kernel.GetId());
  kernel.working_.Create(6, 1);
  kernel.edges_ = {0, 10, 45, 80, 81, 255};
  kernel.SetAlphaFromEdges();
  const uint8_t want[] = {255, 255, 127, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(want[i], kernel.working_.data()[i * 4 + 3]) << i;
  // Equal or crossed thresholds: a hard step at the lower one.
  kernel.edge_min_ = kernel.edge_max_ = 45;
  kernel.SetAlphaFromEdges();
  const uint8_t step[] = {255, 255, 255, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(step[i], kernel.working_.data()[i * 4 + 3]) << i;
  // Thresholds at the ends of their type, written straight into the fields:
  // a ramp so flat that every edge gets the offset's alpha.
  kernel.edge_min_ = std::numeric_limits<int32_t>::min();
  kernel.edge_max_ = std::numeric_limits<int32_t>::max();
  kernel.SetAlphaFromEdges();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(128, kernel.working_.data()[i * 4 + 3]) << i;
}

TEST(SurfaceBlur, EffectSmoothsFlatAreasAndKeepsEdges) {
  TestLog log;
  CommonEffectFactory factory;
  Effect* effect = factory.CreateEffect("surface_blur");
  ASSERT_NE(nullptr, effect);
  EXPECT_EQ(2, effect->ReleaseStatus());
  ASSERT_EQ(1u, effect->kernels().size());
  auto* kernel = dynamic_cast<SurfaceBlurKernel*>(effect->kernels()[0]);
  ASSERT_NE(nullptr, kernel);
  Json::Value props;
  props["window_size"] = 0;
  props["edge_min_threshold"] = 300;
  props["edge_max_threshold"] = -5;
  effect->HandleProperties(props);
  EXPECT_EQ(1, kernel->window_size_);
  EXPECT_EQ(255, kernel->edge_min_);
  EXPECT_EQ(0, kernel->edge_max_);
  props["window_size"] = 100;  // blur window 7 on the 48-wide working copy
  props["edge_min_threshold"] = 10;
  props["edge_max_threshold"] = 80;
  effect->HandleProperties(props);
  EXPECT_EQ(100, kernel->window_size_);

  // A noisy dark left half beside a flat bright right half: the noise is
  // smoothed, the step between the halves stays sharp.
  const int w = 96, h = 48;
  EffectImage frame(w, h);
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint8_t v = x < w / 2 ? static_cast<uint8_t>(60 + ((seed >> 24) & 7)) : 200;
      uint8_t* p = frame.data() + (y * w + x) * 4;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  frame.set_alpha_state(ALPHA_STRAIGHT);
  kernel->ProcessVideo(0, &frame);
  int spread_lo = 255, spread_hi = 0;
  for (int y = 8; y < h - 8; ++y) {
    for (int x = 8; x < w / 2 - 12; ++x) {
      const int v = frame.data()[(y * w + x) * 4 + 1];
      spread_lo = std::min(spread_lo, v);
      spread_hi = std::max(spread_hi, v);
    }
    EXPECT_NEAR(200, frame.data()[(y * w + w - 10) * 4 + 1], 1);
    // Beside the step the frame itself shows through.
    EXPECT_LE(frame.data()[(y * w + w / 2 - 1) * 4 + 1], 70);
    EXPECT_GE(frame.data()[(y * w + w / 2) * 4 + 1], 190);
  }
  EXPECT_LE(spread_hi - spread_lo, 3);  // the noise spans 8 levels before
  EXPECT_GE(spread_lo, 60);
  EXPECT_LE(spread_hi, 67);

  // Frames too small for a half-size copy pass unchanged; the refused size
  // is reported.
  EffectImage tiny(1, 5);
  Fill(&tiny, 1, 2, 3, 255);
  kernel->ProcessVideo(1, &tiny);
  EXPECT_EQ(2, tiny.data()[1]);
  EXPECT_EQ(1, log.Count("Create has a non-positive height or width."));
  effect->set_id("surface_blur");
  factory.DestroyEffect(effect);
  EXPECT_EQ(0, log.Count("Cannot "));

  // A kernel's first frame that small: each step reports the empty working
  // image, the frame passes unchanged (with a window wide enough to blur
  // the 4 × 0 copy too).
  for (const auto& [width, height, window] : {std::tuple{1, 1, 9}, std::tuple{8, 1, 1000}}) {
    SCOPED_TRACE(width);
    log.Clear();
    SurfaceBlurKernel fresh;
    fresh.window_size_ = window;
    EffectImage small(width, height);
    Fill(&small, 1, 2, 3, 255);
    small.set_alpha_state(ALPHA_STRAIGHT);
    fresh.ProcessVideo(0, &small);
    for (int i = 0; i < width; ++i) EXPECT_EQ(2, small.data()[i * 4 + 1]) << i;
    EXPECT_EQ(1, log.Count("Create has a non-positive height or width."));
    EXPECT_EQ(1, log.Count("Cannot ResizeTo to an uninitialized image."));
    EXPECT_EQ(window > 9 ? 1 : 0, log.Count("Cannot Blur an uninitialized image."));
  }
}

}  // namespace
}  // namespace effects
