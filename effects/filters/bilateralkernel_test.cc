/*
 * Checks the window arithmetic, the choice and repetition of the filter, the table's rebuild rule
 * and the limits on properties. Expected frames come from calling the image filters directly, so
 * the kernel is tested for what it calls and not for the quality of the filtering.
 */
#include "effects/filters/bilateralkernel.h"

#include <gtest/gtest.h>

#include "effects/filters/testing/frames.h"

namespace effects {
namespace {

using testing_frames::MadeEffect;
using testing_frames::Parse;

// Integer division comes first, then an even result goes up by one: 11 at 117 wide is 1287 / 640 =
// 2, hence 3, while at 116 it is 1276 / 640 = 1. 80 at 1280 gives 160, then 161, and is capped at
// 63. The 2147483647 row needs the 64-bit product.
TEST(BilateralKernel, WindowScalesWithTheFrameAndIsCapped) {
  struct Row {
    int32_t window;
    int width;
    int want;
  } rows[] = {{11, 640, 11}, {11, 320, 5},  {11, 116, 1},         {11, 117, 3},
              {11, 1280, 23}, {80, 1280, 63}, {2147483647, 1280, 63}, {-3, 4096, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.window) + " at " + std::to_string(row.width));
    BilateralKernel kernel(row.window, 25);
    EXPECT_EQ(row.want, kernel.ScaledWindow(row.width));
  }
  BilateralKernel kernel(11, 25);
  EXPECT_EQ("com.vantor.effects.kernels.bilateral", kernel.GetId());
  EXPECT_TRUE(kernel.HandlesVideo());
  EXPECT_FALSE(kernel.HandlesVoice());
}

TEST(BilateralKernel, RunsTheChosenFilterTheGivenNumberOfTimes) {
  EffectImage frame, want;
  testing_frames::FillNoise(&frame, 320, 12, 3);
  BilateralKernel kernel(11, 25);  // 5 pixels at 320

  struct Row {
    int iterations;
    bool separable;
  } rows[] = {{1, true}, {3, true}, {0, true}, {2, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.iterations) + (row.separable ? " separable" : " histogram"));
    kernel.iterations_ = row.iterations;
    kernel.separable_ = row.separable;
    EffectImage image;
    image.CopyFrom(&frame);
    want.CopyFrom(&frame);
    for (int i = 0; i < row.iterations; ++i) {
      if (row.separable) {
        want.SeparableBilateral(5, 25);
      } else {
        // Borrows the kernel's own table, so this row shows that the histogram path ran twice, not
        // that the weights are right.
        want.HistogramBilateral(5, kernel.table_.entries());
      }
    }
    kernel.ProcessVideo(0, &image);
    EXPECT_TRUE(image.Equals(&want));
    // Noise is used so that a filter pass changes some pixel; only the row without iterations may
    // match the input.
    EXPECT_EQ(row.iterations == 0, image.Equals(&frame));
  }
}

TEST(BilateralWeightTable, TheSameRangeBuildsOnce) {
  BilateralWeightTable table(-1);
  EXPECT_EQ(-1, table.similarity_range());
  // -1 is also the range a new table starts with, so nothing has been built and the entries are
  // still zero.
  EXPECT_EQ(0u, table.entries()[5].fine[5]);
  table.SetSimilarityRange(25);
  const uint32_t peak = table.entries()[5].fine[5];
  EXPECT_GT(peak, 0u);
  // Mark an entry: a rebuild would overwrite it.
  const_cast<EffectImage::ChannelHistogram*>(table.entries())[5].fine[5] = 999;
  table.SetSimilarityRange(25);
  EXPECT_EQ(999u, table.entries()[5].fine[5]);
  // The detour through 26 is needed: asking for 25 again would return early and leave the mark in
  // place.
  table.SetSimilarityRange(26);
  table.SetSimilarityRange(25);
  EXPECT_EQ(peak, table.entries()[5].fine[5]);
}

TEST(BilateralEffect, PropertiesAreHeldInTheirRanges) {
  CommonEffectFactory factory;
  MadeEffect bilateral(&factory, "bilateral", "{}");
  ASSERT_NE(nullptr, bilateral.get());
  EXPECT_EQ(2, bilateral->ReleaseStatus());
  EXPECT_EQ("", bilateral->Description());
  EXPECT_EQ(Json::Value(Json::objectValue), bilateral->Params());
  // The cast relies on the effect's first kernel being its BilateralKernel; the pointer is kept
  // across the Modify calls below.
  auto* kernel = static_cast<BilateralKernel*>(bilateral->kernels()[0]);
  EXPECT_EQ(11, kernel->window_size_);
  EXPECT_EQ(25, kernel->table_.similarity_range());
  EXPECT_EQ(1, kernel->iterations_);
  EXPECT_TRUE(kernel->separable_);

  struct Row {
    const char* properties;
    int32_t window, range, iterations;
    bool separable;
  } rows[] = {
      {R"({"window_size": -3, "similarity_range": 0, "iterations": 25})", 1, 1, 10, true},
      {R"({"window_size": 80, "similarity_range": 300, "iterations": -1, "separable": "false"})",
       80, 255, 0, false},
      {R"({"similarity_range": 2147483647, "iterations": 2147483647, "separable": true})", 80, 255,
       10, true},
      {R"({"window_size": "x", "similarity_range": [1], "iterations": 3})", 80, 255, 3, true},
  };
  // The rows build on each other, so their order matters. The third names no window and still
  // expects the 80 set by the second; the last gives a window and range of the wrong type, which
  // leaves 80 and 255 standing, and keeps separable from the third.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.properties);
    bilateral->Modify(Parse(row.properties));
    EXPECT_EQ(row.window, kernel->window_size_);
    EXPECT_EQ(row.range, kernel->table_.similarity_range());
    EXPECT_EQ(row.iterations, kernel->iterations_);
    EXPECT_EQ(row.separable, kernel->separable_);
  }
}

}  // namespace
}  // namespace effects
