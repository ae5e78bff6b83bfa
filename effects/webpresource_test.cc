// WebP image resources from data URIs made by the test-side WebP writer:
// a still lossless picture, an animation with offsets, durations and
// disposal, and frames that do not fit their canvas.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "effects/datauridecoder.h"
#include "effects/imageresource.h"
#include "effects/testlog.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace effects {
namespace {

using webp_testing::Bytes;

std::string Uri(const Bytes& file) {
  std::string encoded;
  base::Base64::EncodeFromArray(file.data(), file.size(), &encoded);
  return "data:image/webp;base64," + encoded;
}

Bytes Lossless(int w, int h, uint32_t argb) {
  return webp_testing::EncodeVP8L(std::vector<uint32_t>(static_cast<size_t>(w) * h, argb), w, h,
                                  webp_testing::VP8LEncodeOptions());
}

uint32_t Pixel(EffectImage* image, int x, int y) {
  const uint8_t* p = image->data() + (static_cast<size_t>(y) * image->width() + x) * 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

TEST(WebPResources, StillAndAnimated) {
  std::unique_ptr<Resource> still(DataUriDecoder::Decode(
      "s", Uri(webp_testing::SimpleFile("VP8L", Lossless(6, 4, 0x80112233)))));
  ASSERT_NE(still, nullptr);
  EffectImage* image = static_cast<ImageResource*>(still.get())->CurrentImage();
  ASSERT_EQ(image->width(), 6);
  EXPECT_EQ(Pixel(image, 5, 3), 0x80112233u);
  EXPECT_EQ(image->alpha_state(), ALPHA_STRAIGHT);

  // Canvas 8 x 6: frame 1 fills it (100 ms: 3 video frames), frame 2 a 2 x 2
  // block at (4, 2) (40 ms: 1 video frame) over a kept frame 1.
  const Bytes file = webp_testing::Riff(
      {webp_testing::VP8XChunk(0x12, 8, 6), webp_testing::AnimChunk(0xFF000000u, 0),
       webp_testing::AnmfChunk(0, 0, 8, 6, 100, 0, 1,
                               {webp_testing::Chunk("VP8L", Lossless(8, 6, 0xFF0000FF))}),
       webp_testing::AnmfChunk(4, 2, 2, 2, 40, 0, 1,
                               {webp_testing::Chunk("VP8L", Lossless(2, 2, 0xFF00FF00))})});
  std::unique_ptr<Resource> anim(DataUriDecoder::Decode("a", Uri(file)));
  ASSERT_NE(anim, nullptr);
  auto* resource = static_cast<ImageResource*>(anim.get());
  ASSERT_EQ(resource->frames()->frames.size(), 2u);
  ASSERT_EQ(resource->frames()->sequence.size(), 4u);
  EffectImage* second = &resource->frames()->frames[1]->image;
  EXPECT_EQ(Pixel(second, 4, 2), 0xFF00FF00u);
  EXPECT_EQ(Pixel(second, 0, 0), 0xFF0000FFu);
  for (int i = 0; i < 4; ++i) resource->AdvanceFrame();
  EXPECT_EQ(resource->CurrentImage(), &resource->frames()->frames[0]->image);
}

TEST(WebPResources, FramesOutsideTheCanvasAreRefused) {
  TestLog log;
  // The frame claims (6, 4) + 4 x 4 on a 8 x 6 canvas.
  const Bytes file = webp_testing::Riff(
      {webp_testing::VP8XChunk(0x12, 8, 6), webp_testing::AnimChunk(0, 0),
       webp_testing::AnmfChunk(6, 4, 4, 4, 100, 0, 1,
                               {webp_testing::Chunk("VP8L", Lossless(4, 4, 0xFF0000FF))})});
  EXPECT_EQ(DataUriDecoder::Decode("a", Uri(file)), nullptr);
  const Bytes truncated = webp_testing::SimpleFile("VP8L", Lossless(6, 4, 0x80112233));
  EXPECT_EQ(DataUriDecoder::Decode("t", Uri(Bytes(truncated.begin(), truncated.end() - 9))),
            nullptr);
  EXPECT_EQ(log.Count("Cannot parse the byte stream for image resource."), 2);
}

// The memory an animation asks is frames x (canvas and the frame's records)
// plus one sequence entry per video frame, all set by the file; past the cap
// the file is refused before the frames are allocated, below it a long
// duration is taken.
TEST(WebPResources, AnimationMemoryIsCapped) {
  TestLog log;
  const uint32_t kLongest = 0xFFFFFF;  // 559240 video frames
  auto animation = [](uint32_t canvas_w, uint32_t canvas_h, int frames, uint32_t duration) {
    std::vector<Bytes> chunks = {webp_testing::VP8XChunk(0x12, canvas_w, canvas_h),
                                 webp_testing::AnimChunk(0, 0)};
    for (int i = 0; i < frames; ++i) {
      chunks.push_back(webp_testing::AnmfChunk(
          0, 0, 2, 2, duration, 0, 1, {webp_testing::Chunk("VP8L", Lossless(2, 2, 0xFF00FF00))}));
    }
    return webp_testing::Riff(chunks);
  };
  struct Row {
    const char* name;
    Bytes file;
    size_t sequence;  // 0: refused
  } rows[] = {
      {"9 frames of a 2^25-pixel canvas", animation(8192, 4096, 9, 40), 0},
      // 64 x (4 x 2128 x 1971 + 8) is 3584 bytes under the cap: the canvases
      // and sequence entries fit, the frames' own records do not.
      {"64 frames whose canvases alone fit", animation(2128, 1971, 64, 40), 0},
      {"241 frames of the longest duration", animation(2, 2, 241, kLongest), 0},
      {"one frame of the longest duration", animation(2, 2, 1, kLongest), 559240},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<Resource> resource(DataUriDecoder::Decode("a", Uri(row.file)));
    if (row.sequence == 0) {
      EXPECT_EQ(resource, nullptr);
    } else {
      ASSERT_NE(resource, nullptr);
      EXPECT_EQ(static_cast<ImageResource*>(resource.get())->frames()->sequence.size(),
                row.sequence);
    }
  }
}

}  // namespace
}  // namespace effects
