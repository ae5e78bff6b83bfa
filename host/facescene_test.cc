#include "host/facescene.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace host {
namespace {

uint64_t Fnv(const HostFrame& f) {
  uint64_t h = 1469598103934665603ull;
  for (const Rgba& p : f.pixels) {
    for (uint8_t c : {p.r, p.g, p.b, p.a}) h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

// The hand scene's frames as the renderer drew them whole, a frame at a time
// (hashes taken from that drawing): the clip drawn from its static parts must
// give the same bytes, with the hand at the frame's edges, gone (frames 55
// and 115), mirrored (the left hand from frame 60), on odd and portrait
// sizes and under another light.
TEST(SceneClip, HandFramesKeepTheirPixels) {
  const struct {
    int32_t width, height;
    uint32_t seed;
    int32_t light;
    uint32_t frame;
    uint64_t hash;
  } rows[] = {
      {640, 360, 1, 100, 0, 0xeee090f9b2f63093ull},
      {640, 360, 1, 100, 17, 0xb148185f82dfef52ull},
      {640, 360, 1, 100, 55, 0xc3d0d11960c4a762ull},
      {640, 360, 1, 100, 61, 0x463285d728d1f1daull},
      {640, 360, 1, 100, 93, 0x8dcc2b95216ef745ull},
      {640, 360, 1, 100, 241, 0x72c345a13fbc678cull},
      {1280, 720, 3, 100, 30, 0x89bda98eba7a7c8full},
      {1280, 720, 3, 100, 75, 0x4f3d9c825cdacfb5ull},
      {97, 61, 2, 100, 8, 0x70131f1ebad29071ull},
      {97, 61, 2, 100, 70, 0xfd40507efc4e708full},
      {200, 480, 5, 40, 12, 0x2ca5f3d59cbf7aa1ull},
      {200, 480, 5, 40, 115, 0x4d17b2e9bc9474fbull},
      {320, 180, 7, 250, 44, 0xdff82a336a861492ull},
      {1, 1, 1, 100, 3, 0xd5dd6163c9375d10ull},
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
    EXPECT_EQ(Fnv(frame), row.hash);
  }
}

}  // namespace
}  // namespace host
