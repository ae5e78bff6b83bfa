/*
 * Checks the bitmask step alone on a small noise picture, then the whole low_bandwidth_sobel
 * effect as the factory builds it. The second test sends property objects to one effect through
 * Modify, reads the results from the kernels' public fields, and runs frames through the chain for
 * extreme target sizes. Settings carry over from block to block, so the order of its steps
 * matters.
 */
#include "effects/filters/lowbandwidthsobeleffect.h"

#include <string>

#include <gtest/gtest.h>

#include "effects/filters/blurkernel.h"
#include "effects/filters/filterkernels.h"
#include "effects/filters/imagekernels.h"
#include "effects/filters/testing/frames.h"
#include "effects/testlog.h"

namespace effects {
namespace {

using testing_frames::At;
using testing_frames::Bgra;
using testing_frames::MadeEffect;
using testing_frames::Parse;

TEST(BitmaskKernel, AndsEveryPixelWord) {
  EffectImage frame;
  testing_frames::FillNoise(&frame, 7, 3, 2);  // 21 words: not a multiple of any vector
  EffectImage before;
  before.CopyFrom(&frame);
  BitmaskKernel kernel(0xFFC0C0C0u);
  EXPECT_EQ("com.vantor.effects.kernels.bitmask", kernel.GetId());
  kernel.ProcessVideo(0, &frame);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      const Bgra b = At(before, x, y), a = At(frame, x, y);
      // 0xC0 keeps the top two bits, so a colour byte can only end as 0, 64, 128 or 192 (200
      // becomes 192). Alpha meets 0xFF and must come through unchanged.
      ASSERT_EQ((Bgra{uint8_t(b[0] & 0xC0), uint8_t(b[1] & 0xC0), uint8_t(b[2] & 0xC0), b[3]}), a);
    }
  }
  kernel.mask_ = 0xFFFFFFFFu;
  // The reference is copied again because the frame has been masked since the first copy.
  before.CopyFrom(&frame);
  kernel.ProcessVideo(0, &frame);
  EXPECT_TRUE(frame.Equals(&before));
  kernel.mask_ = 0;
  kernel.ProcessVideo(0, &frame);
  EXPECT_EQ((Bgra{0, 0, 0, 0}), At(frame, 6, 2));
  EffectImage empty;
  kernel.ProcessVideo(0, &empty);  // no pixels: left alone
  EXPECT_FALSE(empty.initialized());
}

TEST(LowBandwidthSobelEffect, PropertiesAndTheirWarnings) {
  TestLog log;
  CommonEffectFactory factory;
  MadeEffect sobel(&factory, "low_bandwidth_sobel", "{}");
  ASSERT_NE(nullptr, sobel.get());
  EXPECT_EQ(2, sobel->ReleaseStatus());
  // Kernels are listed in the order the constructor adds them. The casts below check nothing, so a
  // reordering there needs the same change here; index 2 is the Sobel step, which has no property.
  const std::vector<EffectKernel*>& k = sobel->kernels();
  ASSERT_EQ(6u, k.size());
  auto* resize = static_cast<ResizeKernel*>(k[0]);
  auto* blur = static_cast<BlurKernel*>(k[1]);
  auto* temporal = static_cast<TemporalBlurKernel*>(k[3]);
  auto* bitmask = static_cast<BitmaskKernel*>(k[4]);
  auto* negative = static_cast<NegativeKernel*>(k[5]);
  EXPECT_EQ(11, blur->window_size());
  EXPECT_EQ(0.85f, temporal->learning_rate_);
  EXPECT_EQ(0xFFC0C0C0u, bitmask->mask_);
  EXPECT_TRUE(negative->enabled_);

  struct Row {
    const char* properties;
    uint32_t mask;
    const char* warning;  // null: no line
  } masks[] = {
      {R"({"bitmask": "fff"})", 0xFFC0C0C0u, "Invalid size for bitmask: fff"},
      {R"({"bitmask": "zzzzzzzz"})", 0xFFC0C0C0u, "Invalid bitmask: zzzzzzzz"},
      {R"({"bitmask": "ff00zz00"})", 0x0000FF00u, nullptr},
      {R"({"bitmask": "0x00ff00"})", 0x0000FF00u, nullptr},
      {R"({"bitmask": "FFFFFFFF"})", 0xFFFFFFFFu, nullptr},
      {R"({"bitmask": 12345678})", 0x12345678u, nullptr},  // a number reads as its text
  };
  // The rows share one effect: the rejected ones expect the constructor's mask, so they must stay
  // ahead of the accepted ones. "ff00zz00" has the right length and is read up to the first z,
  // giving 0xFF00.
  for (const Row& row : masks) {
    SCOPED_TRACE(row.properties);
    log.Clear();
    sobel->Modify(Parse(row.properties));
    EXPECT_EQ(row.mask, bitmask->mask_);
    if (row.warning == nullptr) {
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_EQ(1, log.Count(row.warning));
    }
  }

  log.Clear();
  sobel->Modify(Parse(R"({"window_size": 4, "learning_rate": 2, "negative": false,
                          "width": 5000, "height": 2147483647})"));
  EXPECT_EQ(1, log.Count("Window size should be odd. Round up to closest odd number."));
  EXPECT_EQ(1, log.Count("Window size should be odd."));  // the kernel's own stays quiet
  EXPECT_EQ(5, blur->window_size());
  EXPECT_EQ(1.0f, temporal->learning_rate_);
  EXPECT_FALSE(negative->enabled_);
  EXPECT_EQ(5000, resize->width_);  // stored without a check
  EXPECT_EQ(2147483647, resize->height_);
  {
    // A target beyond the image's pixel limit is refused by the resize step.
    EffectImage frame;
    testing_frames::FillNoise(&frame, 64, 36, 1);
    // The later kernels still run after the refused resize, on the frame at its old size.
    sobel->ProcessVideo(1, &frame);
    EXPECT_EQ(64, frame.width());
    EXPECT_EQ(36, frame.height());
  }
  log.Clear();
  // A window size of 1 or less becomes 1 without the rounding warning, so 0 logs nothing.
  sobel->Modify(Parse(R"({"window_size": 0, "learning_rate": -1, "width": -1, "height": 90})"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(1, blur->window_size());
  EXPECT_EQ(0.0f, temporal->learning_rate_);
  // The text "nan" converts to a number, and the clamp turns NaN into the upper bound. Starting
  // from 0 proves the rate was written.
  sobel->Modify(Parse(R"({"learning_rate": "nan"})"));
  EXPECT_EQ(1.0f, temporal->learning_rate_);

  // A negative width empties the frame with the resize step's warning.
  EffectImage frame;
  testing_frames::FillNoise(&frame, 64, 36, 1);
  sobel->ProcessVideo(1, &frame);
  EXPECT_EQ(1, log.Count("Resizing to an empty image (-1x90 requested)."));
  EXPECT_FALSE(frame.initialized());
}

}  // namespace
}  // namespace effects
