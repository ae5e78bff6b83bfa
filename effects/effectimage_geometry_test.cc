// Geometry, compositing and drawing of EffectImage at the edges the numpy
// model does not reach: refusals and their log lines, clipping, the
// composite dispatcher's choice, exact rotations, and the resize kernels.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effectimage.h"
#include "effects/filters/filterkernels.h"
#include "effects/filters/imagekernels.h"
#include "effects/testlog.h"
#include "yuv/scale.h"

namespace effects {
namespace {

uint32_t Pixel(const EffectImage& image, int x, int y) {
  uint32_t p;
  std::memcpy(&p, image.data() + (static_cast<size_t>(y) * image.width() + x) * 4, 4);
  return p;
}

void FillWord(EffectImage* image, uint32_t word) {
  for (int i = 0; i < image->width() * image->height(); ++i) {
    std::memcpy(image->data() + i * 4, &word, 4);
  }
}

// Opaque pixels that name their position: B = x, G = y, R = 7.
void FillPositions(EffectImage* image) {
  for (int y = 0; y < image->height(); ++y) {
    for (int x = 0; x < image->width(); ++x) {
      uint8_t* p = image->data() + (y * image->width() + x) * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 7;
      p[3] = 255;
    }
  }
}

uint32_t Position(int x, int y) { return 0xFF070000u | uint32_t(y) << 8 | uint32_t(x); }

TEST(EffectImageGeometry, ResizeRefusalsAndStorage) {
  TestLog log;
  EffectImage none;
  none.Resize(0, 0);  // already that size: nothing, not even a message
  EXPECT_EQ(0, log.Count(""));
  none.Resize(4, 4);
  EXPECT_EQ(1, log.Count("Cannot Resize an uninitialized image."));
  EffectImage image(640, 480);
  image.Resize(0, 5);
  EXPECT_EQ(1, log.Count("Non-positive height or width."));
  EXPECT_EQ(640, image.width());

  FillWord(&image, 0x80402010u);
  image.Resize(320, 240);
  image.Resize(640, 480);
  EXPECT_EQ(640, image.width());
  EXPECT_EQ(480, image.height());
  // A flat picture stays flat; the bilinear column filter's weights sum to
  // 127/128, so growing may lower a channel by one.
  for (const int at : {0, 640 * 480 - 1}) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR((0x80402010u >> (8 * c)) & 0xFF, image.data()[at * 4 + c], 1) << c;
    }
  }
}

// A size the scaler cannot reach in one step (a shrink by 32768 times or
// more in either direction) leaves the picture as it was, with a log line:
// the unwritten temporary buffer was handed out as the picture. ResizeTo
// likewise leaves its destination whole.
TEST(EffectImageGeometry, AScaleTheScalerRefusesKeepsThePictures) {
  TestLog log;
  struct Case {
    int w, h, to_w, to_h;
  } cases[] = {{70000, 1, 2, 1}, {1, 70000, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EffectImage image(c.w, c.h);
    FillWord(&image, 0x80402010u);
    log.Clear();
    image.Resize(c.to_w, c.to_h);
    EXPECT_EQ(1, log.Count("Cannot scale the image to " + std::to_string(c.to_w) + "x" +
                           std::to_string(c.to_h) + "."));
    EXPECT_EQ(c.w, image.width());
    EXPECT_EQ(c.h, image.height());
    EXPECT_EQ(0x80402010u, Pixel(image, 0, 0));
    EXPECT_EQ(0x80402010u, Pixel(image, c.w - 1, c.h - 1));

    // ResizeTo the same size: the destination keeps its pixels and its
    // alpha state (it took the source's state over its old pixels).
    image.set_alpha_state(ALPHA_PREMULTIPLIED);
    EffectImage d(c.to_w, c.to_h);
    FillWord(&d, 0x11223344u);
    d.set_alpha_state(ALPHA_STRAIGHT);
    log.Clear();
    image.ResizeTo(&d);
    EXPECT_EQ(1, log.Count("Cannot scale the image to " + std::to_string(c.to_w) + "x" +
                           std::to_string(c.to_h) + "."));
    EXPECT_EQ(ALPHA_STRAIGHT, d.alpha_state());
    EXPECT_EQ(0x11223344u, Pixel(d, 0, 0));
  }
}

// The scaler's filter modes: growing and ResizeTo filter horizontally only
// (kFilterLinear), shrinking filters in both directions (kFilterBilinear).
TEST(EffectImageGeometry, ResizeFilterModes) {
  struct Case {
    int w, h, to_w, to_h;
    yuv::FilterMode mode;
  };
  const Case cases[] = {
      {5, 3, 12, 9, yuv::kFilterLinear},     // growing
      {5, 3, 12, 3, yuv::kFilterLinear},     // growing in one direction
      {17, 13, 7, 5, yuv::kFilterBilinear},  // shrinking
  };
  for (const Case& c : cases) {
    EffectImage image(c.w, c.h);
    for (int i = 0; i < c.w * c.h * 4; ++i) image.data()[i] = static_cast<uint8_t>(i * 37 + i / 5);
    std::vector<uint8_t> expected(static_cast<size_t>(c.to_w) * c.to_h * 4);
    ASSERT_EQ(0, yuv::ARGBScale(image.data(), c.w * 4, c.w, c.h, expected.data(), c.to_w * 4,
                                c.to_w, c.to_h, c.mode));
    if (c.mode == yuv::kFilterLinear) {
      EffectImage target(c.to_w, c.to_h);
      image.ResizeTo(&target);
      EXPECT_EQ(0, std::memcmp(expected.data(), target.data(), expected.size()))
          << "ResizeTo " << c.to_w << "x" << c.to_h;
    }
    image.Resize(c.to_w, c.to_h);
    ASSERT_EQ(c.to_w, image.width());
    EXPECT_EQ(0, std::memcmp(expected.data(), image.data(), expected.size()))
        << "Resize " << c.w << "x" << c.h << " to " << c.to_w << "x" << c.to_h;
  }
}

TEST(EffectImageGeometry, ResizeToAndResizeAlphaTo) {
  TestLog log;
  EffectImage none, source(8, 4), target(4, 2);
  none.ResizeTo(&target);
  none.ResizeAlphaTo(&target);
  source.ResizeTo(&none);
  source.ResizeTo(nullptr);
  source.ResizeAlphaTo(&none);
  EXPECT_EQ(1, log.Count("Cannot ResizeTo from an uninitialized image."));
  EXPECT_EQ(1, log.Count("Cannot ResizeAlphaTo from an uninitialized image."));
  EXPECT_EQ(2, log.Count("Cannot ResizeTo to an uninitialized image."));
  EXPECT_EQ(1, log.Count("Cannot ResizeAlphaTo to an uninitialized image."));

  // ResizeTo: the target keeps its size and takes the source's alpha state.
  FillWord(&source, 0xFF336699u);
  source.set_alpha_state(ALPHA_UNSPECIFIED);
  source.ResizeTo(&target);
  EXPECT_EQ(4, target.width());
  EXPECT_EQ(ALPHA_UNSPECIFIED, target.alpha_state());
  EXPECT_EQ(0xFF336699u, Pixel(target, 3, 1));

  // ResizeAlphaTo: nearest alpha from columns 1, 3, 5, 7 and rows 1, 3; a
  // premultiplied target is unpremultiplied first and its colours stay.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) source.data()[(y * 8 + x) * 4 + 3] = uint8_t(y * 8 + x);
  }
  FillWord(&target, 0x80404040u);
  target.set_alpha_state(ALPHA_PREMULTIPLIED);
  source.ResizeAlphaTo(&target);
  EXPECT_EQ(ALPHA_STRAIGHT, target.alpha_state());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(x + 10 * y);
      const uint8_t* p = target.data() + (y * 4 + x) * 4;
      EXPECT_EQ((2 * y + 1) * 8 + 2 * x + 1, p[3]);
      EXPECT_NEAR(0x80, p[0], 1);  // 0x40 unpremultiplied by 0x80
    }
  }
  // Same size: the alpha bytes are copied.
  EffectImage same(8, 4);
  FillWord(&same, 0x00112233u);
  source.ResizeAlphaTo(&same);
  EXPECT_EQ(0x1F112233u, Pixel(same, 7, 3));
}

TEST(EffectImageGeometry, CropMessagesAndRegions) {
  TestLog log;
  EffectImage image(100, 100);
  FillPositions(&image);
  image.Crop(100, 0, 5, 5);
  EXPECT_EQ(1, log.Count("Crop region is out of image."));
  image.Crop(5, 5, -3, 10);
  EXPECT_EQ(1, log.Count("Crop region is out of image."));  // x + w > 0 still holds
  EXPECT_EQ(1, log.Count("Cannot Crop to an empty image."));
  image.Crop(0, 10, 100, 20);  // full width: rows 10 to 29
  EXPECT_EQ(100, image.width());
  EXPECT_EQ(20, image.height());
  EXPECT_EQ(Position(0, 10), Pixel(image, 0, 0));
  EXPECT_EQ(Position(99, 29), Pixel(image, 99, 19));
  image.Crop(-10, -10, 20, 20);
  EXPECT_EQ(10, image.width());
  EXPECT_EQ(10, image.height());
  EXPECT_EQ(Position(9, 19), Pixel(image, 9, 9));
  // The cropped picture is one of its new size: its translucent copy into a
  // new 10 × 10 image is made, not refused with the copy left unwritten.
  EffectImage translucent(10, 10);
  FillWord(&translucent, 0);
  image.CreateTranslucentImage(&translucent, 0.5f);
  EXPECT_EQ(Position(9, 19) & 0x00FFFFFFu, Pixel(translucent, 9, 9) & 0x00FFFFFFu);
  EXPECT_EQ(0, log.Count("Sizes of translucent image and original image are different."));
}

// Every pixel between the corners, both included, clipped to the image (the
// first rows: the worked cases and the last column); a rectangle wholly past
// the right or bottom edge (a detector test marker 5 or more pixels out, or
// at huge coordinates) filled the last column, row or corner pixel.
TEST(EffectImageGeometry, FilledRectangleClipsToTheImage) {
  const uint32_t colour = 0x11223344u;
  constexpr int kHuge = 1 << 30;
  struct Case {
    const char* name;
    EffectImage::Point top_left, bottom_right;
    const char* want[4];
  } cases[] = {
      {"covering", {-5, -5}, {1000, 1000}, {"######", "######", "######", "######"}},
      {"corners swapped", {3, 2}, {1, 1}, {"......", "......", "......", "......"}},
      {"on the last column", {5, 0}, {15, 0}, {".....#", "......", "......", "......"}},
      {"past the right edge", {6, 0}, {16, 2}, {"......", "......", "......", "......"}},
      {"past the bottom edge", {0, 4}, {5, 14}, {"......", "......", "......", "......"}},
      {"at huge coordinates", {kHuge - 5, kHuge - 5}, {kHuge + 5, kHuge + 5},
       {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectImage image(6, 4);
    FillWord(&image, 0);
    image.DrawFilledRectangle(&c.top_left, &c.bottom_right, &colour);
    for (int y = 0; y < 4; ++y) {
      std::string row;
      for (int x = 0; x < 6; ++x) row += Pixel(image, x, y) == colour ? '#' : '.';
      EXPECT_EQ(c.want[y], row) << "row " << y;
    }
  }
}

TEST(EffectImageGeometry, FilledCircle) {
  TestLog log;
  EffectImage none;
  const EffectImage::Point centre = {5, 4}, radii = {3, 2};
  const uint32_t colour = 0x11223344u;
  none.DrawFilledCircle(&centre, &radii, &colour);
  EXPECT_EQ(1, log.Count("Cannot DrawFilledCircle to an uninitialized image."));

  EffectImage image(11, 9);
  FillWord(&image, 0);
  image.DrawFilledCircle(&centre, &radii, &colour);
  // Rows 2..6 with half widths 0, 2, 3, 2, 0 (√(1 − f²) × 3 truncated).
  const char* const want[] = {
      "...........", "...........", ".....#.....", "...#####...", "..#######..",
      "...#####...", ".....#.....", "...........", "...........",
  };
  for (int y = 0; y < 9; ++y) {
    std::string row;
    for (int x = 0; x < 11; ++x) row += Pixel(image, x, y) == colour ? '#' : '.';
    EXPECT_EQ(want[y], row) << "row " << y;
  }

  // Zero or negative radii and circles wholly outside draw nothing.
  const EffectImage::Point nothing[][2] = {
      {{5, 4}, {0, 3}}, {{5, 4}, {3, 0}}, {{5, 4}, {-3, 2}}, {{5, -20}, {3, 2}}, {{5, 40}, {3, 2}},
      {{-20, 4}, {3, 2}}, {{40, 4}, {3, 2}}};
  for (const auto& c : nothing) {
    FillWord(&image, 0);
    image.DrawFilledCircle(&c[0], &c[1], &colour);
    for (int i = 0; i < 11 * 9; ++i) ASSERT_EQ(0u, Pixel(image, i % 11, i / 11)) << c[0].x;
  }
  EXPECT_EQ(1, log.Count("Cannot DrawFilledCircle to an uninitialized image."));
}

TEST(EffectImageGeometry, CompositeDispatcherChoosesTheForm) {
  TestLog log;
  EffectImage fg(2, 2), bg(6, 6);
  EffectImage::CompositeAOverB(nullptr, &bg, static_cast<const EffectImage::CompositeTransform*>(nullptr));
  EXPECT_EQ(1, log.Count("Cannot CompositeAOverB from an uninitialized image."));
  EffectImage::CompositeAOverB(&fg, nullptr, static_cast<const EffectImage::CompositeTransform*>(nullptr));
  EXPECT_EQ(1, log.Count("Cannot CompositeAOverB to an uninitialized image."));

  struct Case {
    const char* name;
    EffectImage::CompositeTransform t;  // x y angle m00 m01 m10 m11 scale
    std::vector<std::pair<int, int>> covered;
  };
  const Case cases[] = {
      {"plain at (2, 3)", {2, 3, 0, 1, 0, 0, 1, 1}, {{2, 3}, {3, 3}, {2, 4}, {3, 4}}},
      {"scale within 1e-6 is plain", {0, 0, 0, 1, 0, 0, 1, 1.0000001f}, {{0, 0}, {1, 1}}},
      {"scaled 2x", {1, 1, 0, 1, 0, 0, 1, 2}, {{1, 1}, {4, 4}, {4, 1}}},
      // The matrix turns only when the angle says so: a zero angle ignores it.
      {"matrix ignored at angle 0", {2, 2, 0, 0, -1, 1, 0, 1}, {{2, 2}, {3, 3}}},
      // (X, Y) lands on (4 − Y, 1 + X); pixel (px, py) samples (py − 1, 4 − px).
      {"turned a quarter", {4, 1, 1.5707964f, 0, -1, 1, 0, 1}, {{3, 1}, {4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillWord(&fg, 0xFF0000FFu);
    fg.set_alpha_state(ALPHA_STRAIGHT);
    FillWord(&bg, 0x80000000u);
    EffectImage::CompositeAOverB(&fg, &bg, &c.t);
    int count = 0;
    for (int i = 0; i < 36; ++i) count += Pixel(bg, i % 6, i / 6) == 0xFF0000FFu;
    for (const auto& [x, y] : c.covered) EXPECT_EQ(0xFF0000FFu, Pixel(bg, x, y)) << x << "," << y;
    const int area = c.t.scale == 2 ? 16 : 4;
    EXPECT_EQ(area, count);
  }
}

// A translucent straight picture whose every byte differs from its
// neighbours' (alpha 40..240), so any premultiplied or shifted read shows.
void FillTranslucent(EffectImage* image, int seed) {
  for (int i = 0; i < image->width() * image->height(); ++i) {
    uint8_t* p = image->data() + i * 4;
    p[0] = static_cast<uint8_t>(37 * i + seed);
    p[1] = static_cast<uint8_t>(91 * i + 3 * seed);
    p[2] = static_cast<uint8_t>(53 * i + 7);
    p[3] = static_cast<uint8_t>(40 + (29 * i + seed) % 201);
  }
  image->set_alpha_state(ALPHA_STRAIGHT);
}

void ExpectSamePicture(const EffectImage& want, const EffectImage& got) {
  ASSERT_EQ(want.width(), got.width());
  ASSERT_EQ(want.height(), got.height());
  EXPECT_EQ(want.alpha_state(), got.alpha_state());
  int differing = 0;
  for (int i = 0; i < want.width() * want.height() * 4; ++i) differing += want.data()[i] != got.data()[i];
  EXPECT_EQ(0, differing);
}

// A picture composited over itself, into itself or both, gives what the same
// call gives on copies of it: the foreground is not premultiplied under the
// background or the destination that it also is.
TEST(EffectImageGeometry, CompositeOfAPictureOverItselfActsOnACopy) {
  using Roles = void (*)(EffectImage* a, EffectImage* g, EffectImage* d);
  static const float kOrigin[2] = {0, 0}, kShift[2] = {3, 2}, kBack[2] = {-3, -2};
  struct Case {
    const char* name;
    bool background_is_a;
    bool destination_is_a;
    Roles call;
    AlphaState state = ALPHA_STRAIGHT;
  };
  const Case cases[] = {
      {"a over a into a", true, true,
       [](EffectImage* a, EffectImage* g, EffectImage* d) { EffectImage::CompositeAOverB(a, g, d); }},
      {"a over a into a at (3, 2)", true, true,
       [](EffectImage* a, EffectImage* g, EffectImage* d) { EffectImage::CompositeAOverB(a, g, d, kShift); }},
      {"a over a into a at (-3, -2)", true, true,
       [](EffectImage* a, EffectImage* g, EffectImage* d) { EffectImage::CompositeAOverB(a, g, d, kBack); }},
      {"a over b into a", false, true,
       [](EffectImage* a, EffectImage* g, EffectImage* d) { EffectImage::CompositeAOverB(a, g, d, kShift); }},
      {"a over a into b", true, false,
       [](EffectImage* a, EffectImage* g, EffectImage* d) { EffectImage::CompositeAOverB(a, g, d, kShift); }},
      {"a over a, no transform", true, true,
       [](EffectImage* a, EffectImage*, EffectImage* d) {
         EffectImage::CompositeAOverB(a, d, static_cast<const EffectImage::CompositeTransform*>(nullptr));
       }},
      {"a over a at an offset", true, true,
       [](EffectImage* a, EffectImage*, EffectImage* d) { EffectImage::CompositeAOverB(a, d, kOrigin); }},
      {"a scaled twice over a", true, true,
       [](EffectImage* a, EffectImage*, EffectImage* d) {
         EffectImage::CompositeAOverBScaled(a, d, kBack, 2.0f);
       }},
      // Premultiplied already, a over itself needs no copy of its own: at
      // (0, 0) each pixel is read where it is written, shifted the blend
      // takes the overlapping foreground aside.
      {"premultiplied a over a into a", true, true,
       [](EffectImage* a, EffectImage* g, EffectImage* d) { EffectImage::CompositeAOverB(a, g, d); },
       ALPHA_PREMULTIPLIED},
      {"premultiplied a over a into a at (3, 2)", true, true,
       [](EffectImage* a, EffectImage* g, EffectImage* d) { EffectImage::CompositeAOverB(a, g, d, kShift); },
       ALPHA_PREMULTIPLIED},
      {"unspecified a over b into a at (-3, -2)", false, true,
       [](EffectImage* a, EffectImage* g, EffectImage* d) { EffectImage::CompositeAOverB(a, g, d, kBack); },
       ALPHA_UNSPECIFIED},
      {"a turned over a", true, true,
       [](EffectImage* a, EffectImage*, EffectImage* d) {
         const EffectImage::CompositeTransform quarter = {12, 1, 1.5707964f, 0, -1, 1, 0, 1.5f};
         EffectImage::CompositeAOverBAffine(a, d, &quarter);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectImage a(17, 9), other(17, 9);
    FillTranslucent(&a, 1);
    a.set_alpha_state(c.state);
    FillTranslucent(&other, 5);
    other.set_alpha_state(ALPHA_PREMULTIPLIED);
    // The same call on copies: the foreground, background and destination
    // each a picture of its own.
    EffectImage fg, bg, dst;
    fg.CopyFrom(&a);
    bg.CopyFrom(c.background_is_a ? &a : &other);
    dst.CopyFrom(c.destination_is_a ? &a : &other);
    c.call(&fg, &bg, &dst);

    EffectImage* g = c.background_is_a ? &a : &other;
    EffectImage* d = c.destination_is_a ? &a : &other;
    c.call(&a, g, d);
    ExpectSamePicture(dst, *d);
    // A foreground that is not the destination is left premultiplied, as
    // every foreground is.
    if (!c.destination_is_a) ExpectSamePicture(fg, a);
  }
}

TEST(EffectImageGeometry, AffineCompositeRotatesExactlyAndClips) {
  TestLog log;
  EffectImage fg(3, 2), bg(8, 8);
  // A half turn about the destination point (5, 4): source (X, Y) lands on
  // (5 − X, 4 − Y), so pixel (x, y) samples (5 − x, 4 − y): the covered
  // pixels are x 3..5, y 3..4, the source read backwards.
  const EffectImage::CompositeTransform half_turn = {5, 4, 3.14159265f, -1, 0, 0, -1, 1};
  FillPositions(&fg);
  fg.set_alpha_state(ALPHA_UNSPECIFIED);  // copied, not blended
  FillWord(&bg, 0);
  EffectImage::CompositeAOverBAffine(&fg, &bg, &half_turn);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 3 && x <= 5 && y >= 3 && y <= 4;
      EXPECT_EQ(in ? Position(5 - x, 4 - y) : 0u, Pixel(bg, x, y)) << x << "," << y;
    }
  }

  // A quarter turn at scale 2 hanging over the top left corner: only the
  // part inside is drawn, and the straight foreground is blended (opaque:
  // the result is the foreground with alpha 255).
  const EffectImage::CompositeTransform quarter = {1, -2, 1.5707964f, 0, -1, 1, 0, 2};
  FillPositions(&fg);
  fg.set_alpha_state(ALPHA_STRAIGHT);
  FillWord(&bg, 0x40101010u);
  EffectImage::CompositeAOverBAffine(&fg, &bg, &quarter);
  EXPECT_EQ(ALPHA_PREMULTIPLIED, fg.alpha_state());
  // Destination (px, py) samples u = (py + 2) / 2, v = (1 − px) / 2.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const float u = (y + 2) / 2.0f, v = (1 - x) / 2.0f;
      const bool in = u >= 0 && u < 3 && v >= 0 && v < 2;
      EXPECT_EQ(in ? Position(int(u), int(v)) : 0x40101010u, Pixel(bg, x, y)) << x << "," << y;
    }
  }

  // Placements wholly outside, degenerate or not finite draw nothing.
  const EffectImage::CompositeTransform nothing[] = {
      {100, 100, 1, 0, -1, 1, 0, 1}, {-100, 4, 1, 0, -1, 1, 0, 1}, {4, 4, 1, 0, -1, 1, 0, 0},
      {4, 4, 1, 0, -1, 1, 0, -0.0f}, {NAN, 4, 1, 0, -1, 1, 0, 1},  {4, 4, 1, INFINITY, -1, 1, 0, 1},
      {1e30f, 4, 1, 0, -1, 1, 0, 1}};
  for (const auto& t : nothing) {
    FillWord(&bg, 0x40101010u);
    EffectImage::CompositeAOverBAffine(&fg, &bg, &t);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0x40101010u, Pixel(bg, i % 8, i / 8)) << t.x;
  }

  EffectImage none;
  EffectImage::CompositeAOverBAffine(&none, &bg, &half_turn);  // nothing to draw
  EXPECT_EQ(1, log.Count("Cannot Preattenuate an uninitialized image."));
  EffectImage::CompositeAOverBAffine(&fg, &none, &half_turn);
  EXPECT_EQ(1, log.Count("Cannot CompositeAOverB to an uninitialized image."));
}

// A negative scale mirrors the scaled source through the placement point:
// with a half turn it is the plain placement, without one a half turn.
TEST(EffectImageGeometry, AffineCompositeTakesNegativeScales) {
  EffectImage fg(3, 2), bg(8, 8), want(8, 8);
  const auto prepare = [](EffectImage* fg, EffectImage* bg) {
    FillPositions(fg);
    for (int i = 0; i < 6; ++i) fg->data()[i * 4 + 3] = static_cast<uint8_t>(60 + 30 * i);
    fg->set_alpha_state(ALPHA_STRAIGHT);
    for (int i = 0; i < 64; ++i) {
      const uint32_t word = 0xFF000000u | uint32_t(i * 3) << 16 | uint32_t(200 - i) << 8 | 17;
      std::memcpy(bg->data() + i * 4, &word, 4);
    }
  };

  // Scale -1 and a half turn: to the pixel the plain composite at (2, 5).
  const float offset[2] = {2, 5};
  prepare(&fg, &want);
  EffectImage::CompositeAOverB(&fg, &want, offset);
  const EffectImage::CompositeTransform turned = {2, 5, 3.14159265f, -1, 0, 0, -1, -1};
  prepare(&fg, &bg);
  EffectImage::CompositeAOverBAffine(&fg, &bg, &turned);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(Pixel(want, i % 8, i / 8), Pixel(bg, i % 8, i / 8)) << i;

  // Without a turn, pixel (px, py) samples ((x - px) / -s, (y - py) / -s).
  struct Case {
    const char* name;
    EffectImage::CompositeTransform t;
    int x, y, s;
  };
  const Case cases[] = {
      {"scale -1 about (5, 4)", {5, 4, 1e-3f, 1, 0, 0, 1, -1}, 5, 4, 1},
      {"scale -2 about (6, 7)", {6, 7, 1e-3f, 1, 0, 0, 1, -2}, 6, 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPositions(&fg);
    fg.set_alpha_state(ALPHA_UNSPECIFIED);  // copied, not blended
    FillWord(&bg, 0);
    EffectImage::CompositeAOverBAffine(&fg, &bg, &c.t);
    int drawn = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int u = c.x - x, v = c.y - y;
        const bool in = u >= 0 && u < 3 * c.s && v >= 0 && v < 2 * c.s;
        drawn += in;
        EXPECT_EQ(in ? Position(u / c.s, v / c.s) : 0u, Pixel(bg, x, y)) << x << "," << y;
      }
    }
    EXPECT_EQ(6 * c.s * c.s, drawn);
  }
}

TEST(EffectImageGeometry, AffineCompositeSplitsLongRuns) {
  // Runs longer than the 2560-pixel row buffer are drawn in pieces.
  EffectImage fg(3000, 1), bg(3000, 3);
  FillWord(&fg, 0xFF00FF00u);
  fg.set_alpha_state(ALPHA_UNSPECIFIED);
  FillWord(&bg, 0);
  const EffectImage::CompositeTransform tilt = {0, 1, 1e-3f, 1, 0, 0, 1, 1};
  EffectImage::CompositeAOverBAffine(&fg, &bg, &tilt);
  for (int x = 0; x < 3000; ++x) ASSERT_EQ(0xFF00FF00u, Pixel(bg, x, 1)) << x;
  EXPECT_EQ(0u, Pixel(bg, 0, 0));
  EXPECT_EQ(0u, Pixel(bg, 2999, 2));
}

// Arguments from outside may be NaN, infinite or at the ends of the int
// range: every operation must stay defined (the sanitizers check the float
// conversions) and those that cannot place anything leave the picture.
TEST(EffectImageArguments, NonFiniteAndExtremeValuesStayDefined) {
  TestLog log;
  static const float kNan = NAN, kInf = INFINITY;
  static const EffectImage::Point kFar[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
  struct Case {
    const char* name;
    bool unchanged;
    void (*op)(EffectImage* image, EffectImage* other);
  };
  const Case cases[] = {
      {"blur over an inverted far region", true,
       [](EffectImage* i, EffectImage*) { i->Blur(5, &kFar[1], &kFar[0]); }},
      {"blur over everything", false,
       [](EffectImage* i, EffectImage*) { i->Blur(3, &kFar[0], &kFar[1]); }},
      {"separable bilateral of a window at the int range", true,
       [](EffectImage* i, EffectImage*) { i->SeparableBilateral(INT32_MAX, 10); }},
      {"convolve over an inverted far region", true,
       [](EffectImage* i, EffectImage*) {
         i->Convolve(std::vector<float>(9, 1.0f), 3, 3, &kFar[1], &kFar[0], 9, 0);
       }},
      {"grain of NaN strength", false, [](EffectImage* i, EffectImage*) {
         uint32_t state = 7;
         i->Grain(&state, kNan);
       }},
      {"grain of huge strength", false, [](EffectImage* i, EffectImage*) {
         uint32_t state = 7;
         i->Grain(&state, 1e30f);
       }},
      {"vignette at a NaN centre", false, [](EffectImage* i, EffectImage*) {
         const float centre[2] = {kNan, kInf};
         i->VignetteMaskAlpha(centre, kNan);
       }},
      {"vignette of infinite spread", false, [](EffectImage* i, EffectImage*) {
         const float centre[2] = {1e30f, -1e30f};
         i->VignetteMaskAlpha(centre, kInf);
       }},
      {"levels with NaN points", false, [](EffectImage* i, EffectImage*) { i->WhiteBlack(kNan, 0.5f); }},
      {"backlight of NaN strength", false, [](EffectImage* i, EffectImage*) {
         std::vector<int32_t> table;
         EffectImage::MakeBacklightTable(&table, kNan);
         i->Backlight(table);
       }},
      {"backlight of a table at the int range", false, [](EffectImage* i, EffectImage*) {
         std::vector<int32_t> table(256, INT32_MAX);
         table[7] = INT32_MIN;
         i->Backlight(table);
       }},
      {"composite at a far offset", true, [](EffectImage* i, EffectImage* o) {
         const float offset[2] = {-kInf, 1e30f};
         EffectImage::CompositeAOverB(o, i, offset);
       }},
      {"scaled composite of NaN scale", true, [](EffectImage* i, EffectImage* o) {
         const float offset[2] = {0, 0};
         EffectImage::CompositeAOverBScaled(o, i, offset, kNan);
       }},
      {"scaled composite at a NaN offset", false, [](EffectImage* i, EffectImage* o) {
         const float offset[2] = {kNan, kNan};
         EffectImage::CompositeAOverBScaled(o, i, offset, 1e30f);
       }},
      {"fisheye of pictures over 92680 pixels wide and high", false,
       [](EffectImage*, EffectImage*) {
         EffectImage wide(92682, 1), high(1, 92682);
         wide.Fisheye(0.5f);
         high.Fisheye(0.5f);
       }},
      {"crop to the int range", false, [](EffectImage* i, EffectImage*) {
         i->Crop(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
       }},
      {"temporal bilateral at a NaN rate", false, [](EffectImage* i, EffectImage*) {
         TemporalBlurKernel kernel;
         kernel.bilateral_ = true;
         kernel.learning_rate_ = kNan;
         kernel.ProcessVideo(0, i);  // stores the frame
         kernel.ProcessVideo(1, i);
       }},
      {"filled shapes at the int range", false, [](EffectImage* i, EffectImage*) {
         const uint32_t colour = 0xFF123456u;
         i->DrawFilledRectangle(&kFar[0], &kFar[1], &colour);
         const EffectImage::Point centre = {2, 2};
         i->DrawFilledCircle(&centre, &kFar[1], &colour);
         i->DrawFilledCircle(&kFar[0], &kFar[1], &colour);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectImage image(7, 5), other(3, 3), before(7, 5);
    FillPositions(&image);
    FillWord(&other, 0x80FF0000u);
    before.CopyFrom(&image);
    c.op(&image, &other);
    if (c.unchanged) {
      EXPECT_TRUE(image.Equals(&before));
    }
  }
}

TEST(EffectImageColour, MultiplyAlphaByteAndPowerCurve) {
  EffectImage image(2, 2);
  FillWord(&image, 0x80FF4020u);
  image.set_alpha_state(ALPHA_UNSPECIFIED);
  image.MultiplyAlpha(uint8_t{128});
  EXPECT_EQ(ALPHA_STRAIGHT, image.alpha_state());
  EXPECT_EQ(0x40FF4020u, Pixel(image, 1, 1));
  image.set_alpha_state(ALPHA_PREMULTIPLIED);
  image.MultiplyAlpha(uint8_t{128});
  EXPECT_EQ(ALPHA_PREMULTIPLIED, image.alpha_state());
  EXPECT_EQ(0x20802010u, Pixel(image, 0, 0));
  EffectImage none;
  none.set_alpha_state(ALPHA_UNSPECIFIED);
  none.MultiplyAlpha(uint8_t{9});  // no pixels, no message: the state follows
  EXPECT_EQ(ALPHA_STRAIGHT, none.alpha_state());

  std::vector<EffectImage::PowerCurveEntry> table(3000, {1, 2, 3, 4});
  EffectImage::MakePowerCurveTable(&table, 1.0f);
  ASSERT_EQ(2560u, table.size());
  struct Row { int i; float want[3]; } rows[] = {
      {0, {0, 0, 0}},
      {256, {256, 256, 256}},
      {128, {256 * 0.26794919f, 256 * 0.30778701f, 256 * 0.40612620f}},  // 0.5^1.9, ^1.7, ^1.3
      {2000, {256 * 3.73213197f, 256 * 3.24900959f, 256 * 2.46228883f}},  // 2^1.9, ^1.7, ^1.3
  };
  for (const Row& row : rows) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(row.want[c], table[row.i][c], 0.01f) << row.i;
    EXPECT_EQ(4.0f, table[row.i][3]);  // the fourth float is left as it was
  }
  table.clear();
  EffectImage::MakePowerCurveTable(&table, 0.0f);
  EXPECT_EQ(0.0f, table[1][3]);
  EXPECT_FLOAT_EQ(100.0f, table[100][1]);  // strength 0: the identity in 1/256 steps
}

TEST(ResizeKernels, ResizeToAndResizeAlphaToLeaveTheFrame) {
  EffectImage work(2, 2), alpha(4, 4), frame(4, 4);
  ResizeToKernel to(&work);
  ResizeAlphaToKernel alpha_to(&alpha);
  EXPECT_EQ("com.vantor.effects.kernels.resizeto", to.GetId());
  EXPECT_EQ("com.vantor.effects.kernels.resizealphato", alpha_to.GetId());
  EXPECT_TRUE(to.HandlesVideo());
  EXPECT_FALSE(alpha_to.HandlesVoice());

  FillWord(&frame, 0x7F102030u);
  FillWord(&alpha, 0xFF405060u);
  to.ProcessVideo(1, &frame);
  alpha_to.ProcessVideo(1, &frame);
  EXPECT_EQ(0x7F102030u, Pixel(work, 1, 1));
  EXPECT_EQ(0x7F405060u, Pixel(alpha, 3, 3));
  EXPECT_EQ(4, frame.width());
  EXPECT_EQ(0x7F102030u, Pixel(frame, 3, 3));

  TestLog log;
  EffectImage empty;
  ResizeToKernel into_empty(&empty);
  into_empty.ProcessVideo(2, &frame);
  EXPECT_EQ(1, log.Count("Cannot ResizeTo to an uninitialized image."));
}

// With the aspect ratio kept the frame takes the target's area at its own
// shape; a target area smaller than the even width it gives still yields one
// row, not a refused resize that leaves the frame at full size.
TEST(ResizeKernels, KeptAspectSizes) {
  struct Row {
    int w, h, tw, th, out_w, out_h;
  } rows[] = {
      {640, 480, 160, 90, 138, 104},
      {480, 640, 160, 90, 104, 138},
      {64, 48, 1, 1, 2, 1},
      {4096, 2, 16, 16, 724, 1},
      {2, 4096, 1, 1, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " to " << r.tw << "x" << r.th);
    TestLog log;
    EffectImage frame(r.w, r.h);
    ResizeKernel kernel(r.tw, r.th, true);
    kernel.ProcessVideo(0, &frame);
    EXPECT_EQ(r.out_w, frame.width());
    EXPECT_EQ(r.out_h, frame.height());
    EXPECT_EQ(0, log.Count("Non-positive height or width."));
  }
}

}  // namespace
}  // namespace effects
