#include "Kernel/common/models/handrender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/handengine/hogdetector.h"

namespace handmodels {
namespace {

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

// Frames as the renderer drew them before its drawing was made cheaper
// (hashes of those bytes): every background, both hands, turned and spread
// fingers, noise, a hand over the frame's edges, a tiny and an empty box.
// The generated weights and the host's hand scene rely on these bytes.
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
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over every byte
    for (uint8_t b : RenderHand(row.params)) hash = (hash ^ b) * 1099511628211ull;
    EXPECT_EQ(hash, row.hash);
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
