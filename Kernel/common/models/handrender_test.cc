#include "Kernel/common/models/handrender.h"

#include <gtest/gtest.h>

#include <algorithm>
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
