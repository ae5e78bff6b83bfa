#include "host/facescene.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kernel/common/models/handrender.h"

namespace host {
namespace {

// A level under the clip's light: nearest, halves up, clamped to 0..255.
uint8_t Lit(uint8_t level, int32_t light_percent) {
  const double v = std::min(255.0, std::max(0.0, level * (light_percent / 100.0)));
  const int whole = static_cast<int>(v);
  return static_cast<uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}

// The hand scene's frame as the renderer draws it whole (background, hand,
// rounding; handrender_test holds that drawing against its reference), from
// the frame's truth, under the clip's light.
HostFrame WholeHandFrame(const SceneClip& clip, int32_t width, int32_t height, uint32_t seed, int32_t light,
                         uint32_t index) {
  const HandSceneTruth truth = clip.HandTruth(index);
  handmodels::HandRenderParams p;
  p.width = width;
  p.height = height;
  p.seed = seed;
  p.background = handmodels::HandBackground::kClutter;
  p.draw_hand = truth.hand;
  p.left = truth.left;
  p.box_x = truth.box[0];
  p.box_y = truth.box[1];
  p.box_height = truth.box[3];
  p.rotation = truth.rotation;
  const std::vector<uint8_t> bgra = handmodels::RenderHand(p);
  HostFrame frame;
  frame.width = width;
  frame.height = height;
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    frame.pixels.push_back(Rgba{Lit(bgra[i + 2], light), Lit(bgra[i + 1], light), Lit(bgra[i], light), 255});
  }
  return frame;
}

// The hand scene's frames are those the renderer draws whole, a frame at a
// time: the clip drawn from its static parts must give the same bytes, with
// the hand at the frame's edges, gone (frames 55 and 115), mirrored (the
// left hand from frame 60), on odd and portrait sizes and under another
// light.
TEST(SceneClip, HandFramesKeepTheirPixels) {
  const struct {
    int32_t width, height;
    uint32_t seed;
    int32_t light;
    uint32_t frame;
  } rows[] = {
      {640, 360, 1, 100, 0},  {640, 360, 1, 100, 17},   {640, 360, 1, 100, 55},   {640, 360, 1, 100, 61},
      {640, 360, 1, 100, 93}, {640, 360, 1, 100, 241},  {1280, 720, 3, 100, 30},  {1280, 720, 3, 100, 75},
      {97, 61, 2, 100, 8},    {97, 61, 2, 100, 70},     {200, 480, 5, 40, 12},    {200, 480, 5, 40, 115},
      {320, 180, 7, 250, 44}, {1, 1, 1, 100, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " seed " +
                 std::to_string(row.seed) + " frame " + std::to_string(row.frame));
    SceneClip clip(SceneClip::kHand, row.width, row.height, row.seed, row.light);
    // Frame 0 first, so every row also draws over a clip that has drawn before.
    HostFrame frame = clip.Frame(0);
    clip.Frame(row.frame, &frame);
    ASSERT_EQ(frame.width, row.width);
    ASSERT_EQ(frame.height, row.height);
    EXPECT_TRUE(frame == WholeHandFrame(clip, row.width, row.height, row.seed, row.light, row.frame));
  }
}

}  // namespace
}  // namespace host
