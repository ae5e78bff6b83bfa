#include "Kernel/common/models/handrender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/handengine/hogdetector.h"

namespace handmodels {
namespace {

// The drawing as it was before it was made cheaper, kept as the reference
// the fast one must match to the byte: every pixel within the box height of
// the hand's centre, each of its nine samples measured against every part,
// and levels rounded with std::lround. The background is the renderer's own
// (RenderHandBackdrop), which that change did not touch.
namespace reference {

constexpr double kPi = 3.14159265358979323846;

struct Capsule {
  double ax, ay, bx, by, r;  // box fractions, y in box widths
};

struct Finger {
  double base_x, base_y, length, angle, radius;
};
constexpr Finger kFingers[5] = {
    {0.27, 0.70, 0.36, -58.0, 0.085}, {0.36, 0.50, 0.40, -10.0, 0.075}, {0.51, 0.48, 0.46, 0.0, 0.080},
    {0.65, 0.50, 0.42, 9.0, 0.075},   {0.77, 0.56, 0.33, 20.0, 0.065},
};

double SegmentDistance2(double px, double py, const Capsule& c) {
  const double dx = c.bx - c.ax, dy = c.by - c.ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((px - c.ax) * dx + (py - c.ay) * dy) / len2 : 0.0;
  t = std::min(std::max(t, 0.0), 1.0);
  const double ex = px - (c.ax + t * dx), ey = py - (c.ay + t * dy);
  return ex * ex + ey * ey;
}

void DrawHand(const HandRenderParams& p, double shade, float* rgb) {
  const int w = p.width, h = p.height;
  const double bh = p.box_height, bw = 0.75 * p.box_height;
  const double cx = p.box_x + bw / 2, cy = p.box_y + bh / 2;
  const double ang = p.rotation * kPi / 180.0;
  const double ca = std::cos(ang), sa = std::sin(ang);
  Capsule parts[6];
  for (int f = 0; f < 5; ++f) {
    const Finger& g = kFingers[f];
    const double a = (g.angle + (f == 2 ? 0.0 : (g.angle < 0 ? -p.spread : p.spread))) * kPi / 180.0;
    const double tip_x = g.base_x + std::sin(a) * g.length * bh / bw;
    const double tip_y = g.base_y - std::cos(a) * g.length + g.radius * bw / bh;
    parts[f] = {g.base_x, g.base_y, tip_x, tip_y, g.radius};
  }
  parts[5] = {0.53, 0.66, 0.52, 0.93, 0.26};
  for (Capsule& c : parts) {
    c.ay = c.ay * bh / bw;
    c.by = c.by * bh / bw;
  }
  const int x0 = std::max(0, static_cast<int>(cx - bh)), x1 = std::min(w - 1, static_cast<int>(cx + bh));
  const int y0 = std::max(0, static_cast<int>(cy - bh)), y1 = std::min(h - 1, static_cast<int>(cy + bh));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      int inside = 0;
      double light = 0.0;
      for (int sy = 0; sy < 3; ++sy) {
        for (int sx = 0; sx < 3; ++sx) {
          const double px = x + (sx + 0.5) / 3.0 - cx, py = y + (sy + 0.5) / 3.0 - cy;
          const double hx = ca * px + sa * py, hy = -sa * px + ca * py;
          double fx = hx / bw + 0.5;
          const double fy = hy / bh + 0.5;
          if (p.left) fx = 1.0 - fx;
          const double fyw = fy * bh / bw;
          bool hit = false;
          double depth = 0.0;
          for (const Capsule& c : parts) {
            const double d = std::sqrt(SegmentDistance2(fx, fyw, c));
            if (d <= c.r) {
              hit = true;
              depth = std::max(depth, 1.0 - d / c.r);
            }
          }
          if (hit) {
            ++inside;
            light += 0.75 + 0.25 * std::sqrt(depth);
          }
        }
      }
      if (inside == 0) continue;
      const double cover = inside / 9.0;
      const double l = light / inside * shade;
      float* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<float>((1.0 - cover) * out[c] + cover * p.skin[c] * l);
    }
  }
}

std::vector<uint8_t> RenderHand(const HandRenderParams& p) {
  HandBackdrop backdrop = RenderHandBackdrop(p);
  if (backdrop.bgr.empty()) return {};
  if (p.draw_hand) reference::DrawHand(p, DrawHandShade(&backdrop.random), backdrop.bgr.data());
  const size_t pixels = static_cast<size_t>(p.width) * p.height;
  std::vector<uint8_t> out(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) {
      double v = backdrop.bgr[i * 3 + c];
      if (p.noise > 0.0) v += backdrop.random.Uniform(-p.noise, p.noise);
      const long r = std::lround(v);
      out[i * 4 + c] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
    }
    out[i * 4 + 3] = 255;
  }
  return out;
}

}  // namespace reference

double Overlap(const effects::HogDetection& d, double x, double y, double w, double h) {
  const double ix = std::max(0.0, std::min(d.x + d.w * 1.0, x + w) - std::max(d.x * 1.0, x));
  const double iy = std::max(0.0, std::min(d.y + d.h * 1.0, y + h) - std::max(d.y * 1.0, y));
  const double inter = ix * iy;
  return inter / (d.w * d.h + w * h - inter);
}

TEST(HandRender, DeterministicAndMirrored) {
  HandRenderParams right;
  right.background = HandBackground::kFlat;
  right.box_x = 30;
  EXPECT_EQ(RenderHand(right), RenderHand(right));
  HandRenderParams left = right;
  left.left = true;
  left.box_x = right.width - right.box_x - 0.75 * right.box_height;
  const auto a = RenderHand(right), b = RenderHand(left);
  ASSERT_EQ(a.size(), b.size());
  int differ = 0, hand = 0;
  for (int y = 0; y < right.height; ++y) {
    for (int x = 0; x < right.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int va = a[(y * right.width + x) * 4 + c];
        const int vb = b[(y * right.width + right.width - 1 - x) * 4 + c];
        differ += std::abs(va - vb) > 1;
      }
      hand += a[(y * right.width + x) * 4 + 2] != a[2];
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(hand, 2000);  // the hand covers a good part of its box
  EXPECT_TRUE(RenderHand(HandRenderParams{.width = 0}).empty());
}

// Frames as the reference drawing makes them, to the byte: every background,
// both hands, turned and spread fingers, noise, a hand over the frame's
// edges, a tiny and an empty box, then random hands of every kind. The
// hashes pin the whole frame, background included, because the generated
// hand weights (effects/handengine/handweights.cc) and the host's hand scene
// were made from these bytes: a change that moves one is a change of the
// drawing, and the reference above shows whether the drawing is still the
// one it was; only a deliberate change of it (with the weights made again)
// re-pins them, with the hashes this test prints.
TEST(HandRender, FramesKeepTheirBytes) {
  const struct {
    const char* name;
    HandRenderParams params;
    uint64_t hash;
  } rows[] = {
      {"flat upright", {.background = HandBackground::kFlat}, 0xaaefec20ac293c78ull},
      {"gradient left turned",
       {.left = true, .box_x = 30, .box_y = 12, .box_height = 100, .rotation = 23,
        .background = HandBackground::kGradient, .seed = 2},
       0x9ca88f69c560c1d5ull},
      {"clutter spread noise",
       {.width = 201, .height = 147, .box_x = 50, .box_y = 20, .box_height = 96, .rotation = -14, .spread = 12,
        .noise = 9, .seed = 3},
       0xfe9d44b92ddebdfdull},
      {"left closed fingers",
       {.width = 160, .height = 160, .left = true, .box_x = 20, .box_y = 5, .box_height = 140, .rotation = 170,
        .spread = -8, .seed = 4},
       0x56fb354bab7aa250ull},
      {"over the edges",
       {.width = 97, .height = 61, .box_x = -30, .box_y = -25, .box_height = 120, .rotation = 40, .spread = 5,
        .background = HandBackground::kGradient, .noise = 3, .seed = 5},
       0x2a715e33939f2333ull},
      {"small",
       {.width = 33, .height = 17, .left = true, .box_x = 4, .box_y = 1, .box_height = 14.5, .rotation = -33,
        .background = HandBackground::kFlat, .seed = 6},
       0x3a11f53a17404ee9ull},
      {"zero box",
       {.width = 64, .height = 48, .box_x = 20, .box_y = 20, .box_height = 0, .rotation = 10,
        .background = HandBackground::kFlat, .seed = 7},
       0xe6913d31049adb83ull},
      {"background only",
       {.width = 120, .height = 90, .draw_hand = false, .box_x = 20, .box_y = 20, .box_height = 60, .noise = 4,
        .seed = 8},
       0x9e18ac307b7a3b9bull},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> frame = RenderHand(row.params);
    EXPECT_TRUE(frame == reference::RenderHand(row.params));
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over every byte
    for (uint8_t b : frame) hash = (hash ^ b) * 1099511628211ull;
    EXPECT_EQ(hash, row.hash) << std::hex << "0x" << hash;
  }
  HandRandom random(2026);
  for (int i = 0; i < 300; ++i) {
    HandRenderParams p;
    p.width = random.Int(1, 80);
    p.height = random.Int(1, 80);
    p.draw_hand = random.Int(0, 9) != 0;
    p.left = random.Int(0, 1) == 1;
    p.box_height = random.Int(0, 9) == 0 ? random.Uniform(0.0, 2.0) : random.Uniform(2.0, 90.0);
    p.box_x = random.Uniform(-0.5 * p.box_height, p.width);
    p.box_y = random.Uniform(-0.5 * p.box_height, p.height);
    p.rotation = random.Uniform(-180.0, 180.0);
    p.spread = random.Uniform(-15.0, 15.0);
    for (uint8_t& c : p.skin) c = static_cast<uint8_t>(random.Int(0, 255));
    p.background = static_cast<HandBackground>(random.Int(0, 2));
    p.noise = random.Int(0, 2) == 0 ? random.Uniform(0.0, 12.0) : 0.0;
    p.seed = random.Next();
    SCOPED_TRACE("random hand " + std::to_string(i));
    EXPECT_TRUE(RenderHand(p) == reference::RenderHand(p));
  }
}

// Rendered hands of the size of a classifier window after the engine's
// scaling are found where they are, with their side, and cluttered frames
// without a hand show none (no window at the hand detector's floor of 1.0).
// Measured with the generated table: 24 of 24 found, all with their side,
// no bare frame with a hand (the earlier template classifiers: 19, 11 and
// 10 of 12); the bounds leave a little room.
TEST(HandRender, TheEngineFindsRenderedHands) {
  auto engine = effects::MakeDefaultHogDetector();
  ASSERT_NE(engine, nullptr);
  const double scale = 110.0 / (480 * 0.85);
  HandRandom random(77);
  int found = 0, sides = 0, false_frames = 0;
  const int kHands = 24, kBare = 12;
  for (int i = 0; i < kHands; ++i) {
    HandRenderParams p;
    p.width = 640;
    p.height = 480;
    p.left = i % 2 == 1;
    p.box_height = random.Uniform(60.0, 105.0) / scale;
    p.box_x = random.Uniform(0.0, 640 - 0.75 * p.box_height);
    p.box_y = random.Uniform(0.0, 480 - p.box_height);
    p.rotation = random.Uniform(-8.0, 8.0);
    p.background = static_cast<HandBackground>(i % 3);
    p.seed = random.Next();
    std::vector<effects::HogDetection> out;
    engine->Detect(0, RenderHand(p).data(), 640, 480, 10, &out);
    if (!out.empty() && out[0].score >= 1.0f &&
        Overlap(out[0], p.box_x, p.box_y, 0.75 * p.box_height, p.box_height) >= 0.5) {
      ++found;
      sides += out[0].is_left == p.left;
    }
  }
  for (int i = 0; i < kBare; ++i) {
    HandRenderParams p;
    p.width = 640;
    p.height = 480;
    p.draw_hand = false;
    p.seed = random.Next();
    std::vector<effects::HogDetection> out;
    engine->Detect(0, RenderHand(p).data(), 640, 480, 10, &out);
    false_frames += !out.empty() && out[0].score >= 1.0f;
  }
  std::printf("hands found %d/%d (side right %d), bare frames with a hand %d/%d\n", found, kHands,
              sides, false_frames, kBare);
  EXPECT_GE(found, kHands - 2);
  EXPECT_GE(sides, found - 2);
  EXPECT_LE(false_frames, 1);
}

}  // namespace
}  // namespace handmodels
