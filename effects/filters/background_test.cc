/*
 * Exercises the background model, the kernel that trains it at random, and the two kernels that
 * reshape alpha bytes. The tests paint small uniform frames, pass them through the code and
 * compare the resulting alpha bytes exactly. Refused calls are checked through the text they log
 * and through frames whose alpha stays at 255. Where random draws matter, the shared generator is
 * seeded first, so the results repeat.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "base/helpers.h"
#include "effects/filters/alphamapkernel.h"
#include "effects/filters/backgroundmodel.h"
#include "effects/filters/backgroundmodelupdaterkernel.h"
#include "effects/filters/equalizealphakernel.h"
#include "effects/testlog.h"

namespace effects {
namespace {

// Alpha starts at 255, so a frame that a refused call left alone can be told from one whose pixels
// were found to match the background (0).
void Fill(EffectImage* image, int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  image->Create(w, h);
  for (int i = 0; i < w * h; ++i) {
    uint8_t* p = image->data() + 4 * i;
    p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
  }
}

std::vector<uint8_t> Alpha(const EffectImage& image) {
  std::vector<uint8_t> out;
  for (int i = 0; i < image.width() * image.height(); ++i) out.push_back(image.data()[4 * i + 3]);
  return out;
}

// The log keeps counting for the whole test, so an expected count of 2 covers two separate calls
// above it.
TEST(BackgroundModel, WindowCountsAndRefusals) {
  TestLog log;
  BackgroundModelSettings settings;
  settings.refine = false;
  BackgroundModel model(&settings, 4, 3);
  EffectImage frame;
  Fill(&frame, 4, 3, 10, 20, 30);
  model.ComputeAlpha(&frame);
  EXPECT_EQ(log.Count("Must call Init() first."), 1);
  EXPECT_EQ(Alpha(frame), std::vector<uint8_t>(12, 255));

  ASSERT_TRUE(model.Init(255));
  EXPECT_FALSE(model.Init(255));
  EXPECT_EQ(log.Count("Cannot Init twice!"), 1);
  model.ComputeAlpha(&frame);
  EXPECT_EQ(Alpha(frame), std::vector<uint8_t>(12, 255));  // learnt nothing yet

  // The 256th update replaces the oldest frame without a warning.
  for (int i = 0; i < 256; ++i) model.Update(&frame);
  // The window holds 255 frames, so after 256 updates the count stays at 255 and the write index
  // has wrapped: 256 - 255 = 1.
  EXPECT_EQ(model.st_histogram()->sample_count(), 255u);
  EXPECT_EQ(model.write_index(), 1u);
  EXPECT_EQ(log.Count("we may overflow"), 0);
  model.ComputeAlpha(&frame);
  EXPECT_EQ(Alpha(frame), std::vector<uint8_t>(12, 0));

  settings.update = false;
  model.Update(&frame);
  EXPECT_EQ(model.write_index(), 1u);

  EffectImage other;
  Fill(&other, 5, 3, 1, 2, 3);
  model.ComputeAlpha(&other);
  model.Update(&other);
  // One message comes from ComputeAlpha and one from Update; the 5 x 3 frame keeps its 15 alpha
  // bytes.
  EXPECT_EQ(log.Count("Image must have the same width and height as this."), 2);
  EXPECT_EQ(Alpha(other), std::vector<uint8_t>(15, 255));
  model.ComputeAlpha(nullptr);
  EXPECT_EQ(log.Count("Image cannot be NULL."), 1);

  BackgroundModel bad(&settings, 0, 3);
  EXPECT_EQ(log.Count("Width and height must be positive."), 1);
  EXPECT_FALSE(bad.Init(10));
  BackgroundModel no_window(&settings, 2, 2);
  EXPECT_FALSE(no_window.Init(0));
  EXPECT_EQ(log.Count("Invalid params, all params must be positive."), 2);
  // Larger than any image: nothing to feed it, and its counters would not fit.
  BackgroundModel huge(&settings, 100000, 100000), widest(&settings, INT32_MAX, INT32_MAX);
  EXPECT_FALSE(huge.Init(10));
  EXPECT_FALSE(widest.Init(10));
  EXPECT_EQ(log.Count("Failed to initialize st_histogram_."), 2);
}

TEST(BackgroundModel, AnUnfedHighClusterSplitsAt178) {
  // With the update flag on but the higher centre never fed, the aggregates
  // split at 178: below counts as background, the rest as foreground.
  BackgroundModelSettings settings;
  BackgroundModel model(&settings, 2, 1);
  ASSERT_TRUE(model.Init(5));
  EffectImage frame;
  Fill(&frame, 2, 1, 0, 0, 0);
  // Byte 4 is the blue byte of the second pixel; its other colour bytes still match the probe.
  frame.data()[4] = 255;  // the second pixel differs from what is learnt
  model.Update(&frame);
  model.Update(&frame);
  EffectImage probe;
  Fill(&probe, 2, 1, 0, 0, 0);
  model.ComputeAlpha(&probe);
  // Alphas 0 and 85 both fall below the centres' midpoint: the low centre
  // becomes their mean, the high one stays; refinement without aggregates
  // gives (127.5 + a) / 1.7.
  EXPECT_EQ(model.clusters()->centres[0], 42.5f);
  EXPECT_EQ(model.clusters()->centres[1], 178.5f);
  // With a = 0 this is 127.5 / 1.7 = 75, and with a = 85 it is 212.5 / 1.7 = 125.
  EXPECT_EQ(Alpha(probe), (std::vector<uint8_t>{75, 125}));
  EXPECT_EQ(model.background_histogram()->sample_count, 2u);
  EXPECT_EQ(model.foreground_histogram()->sample_count, 0u);
}

TEST(BackgroundModelUpdater, LearnsTheDrawnShareOfFrames) {
  base::SeedRandomGenerator(1234);
  BackgroundModelUpdaterKernel kernel(255, 0.15);
  kernel.settings_.refine = false;
  EffectImage frame;
  Fill(&frame, 2, 2, 50, 60, 70);
  int learnt = 0;
  for (int i = 0; i < 10000; ++i) {
    // There is no model until the first ProcessVideo call, so the index before it is taken as 0.
    const uint32_t before = kernel.model() ? kernel.model()->write_index() : 0;
    kernel.ProcessVideo(i, &frame);
    // A learnt frame moves the index by one slot, and even the wrap to 0 changes it, so comparing
    // the two values counts each learnt frame once.
    learnt += kernel.model()->write_index() != before;
  }
  // 10000 x 0.15 = 1500; the standard deviation is about 36, so 100 leaves room for almost three
  // of them.
  EXPECT_NEAR(learnt, 1500, 100);
}

TEST(BackgroundModelUpdater, AClearFlagDrawsNothingAndASizeChangeStartsOver) {
  BackgroundModelUpdaterKernel kernel(255, 1.0);
  EffectImage frame;
  Fill(&frame, 3, 2, 50, 60, 70);
  for (int i = 0; i < 5; ++i) kernel.ProcessVideo(i, &frame);
  kernel.ProcessVideo(5, &frame);
  EXPECT_EQ(Alpha(frame), std::vector<uint8_t>(6, 0));

  kernel.settings_.update = false;
  // The first id after seed 99 is noted and the generator is seeded again. If the 20 frames drew
  // even one number, the next id would no longer be that first one.
  base::SeedRandomGenerator(99);
  const uint32_t first = base::CreateRandomId();
  base::SeedRandomGenerator(99);
  for (int i = 0; i < 20; ++i) kernel.ProcessVideo(i, &frame);
  EXPECT_EQ(base::CreateRandomId(), first);
  // Five frames plus one were learnt at a share of 1.0; the 20 with the flag clear add nothing.
  EXPECT_EQ(kernel.model()->st_histogram()->sample_count(), 6u);
  EXPECT_EQ(Alpha(frame), std::vector<uint8_t>(6, 0));  // still computed

  kernel.settings_.update = true;
  EffectImage bigger;
  Fill(&bigger, 4, 2, 50, 60, 70);
  kernel.ProcessVideo(30, &bigger);
  // The wider frame gets a new model, and its alpha shows the state before anything was learnt,
  // although the flag is on again.
  EXPECT_EQ(Alpha(bigger), std::vector<uint8_t>(8, 255));
  EXPECT_EQ(kernel.model()->width(), 4);

  TestLog log;
  kernel.set_factory(nullptr);
  // This frame is 3 wide and the current model 4, so a new model is needed and the missing factory
  // is noticed.
  kernel.ProcessVideo(31, &frame);
  EXPECT_EQ(log.Count("Background model factory cannot be NULL."), 1);
}

TEST(EqualizeAlpha, SmallCountsVanishAndASingleBinIsLeftAlone) {
  EqualizeAlphaKernel kernel;
  EffectImage frame;
  Fill(&frame, 4, 1, 0, 0, 0);
  const uint8_t alphas[4] = {9, 9, 9, 200};
  for (int i = 0; i < 4; ++i) frame.data()[4 * i + 3] = alphas[i];
  kernel.ProcessVideo(0, &frame);
  // 3 x 0.15 rounds to 0: only bin 200 survives, so the floor takes the
  // whole sum and the frame stays as it was.
  EXPECT_EQ(kernel.smoothed()[9], 0);
  EXPECT_EQ(kernel.smoothed()[200], 0);
  EXPECT_EQ(Alpha(frame), (std::vector<uint8_t>{9, 9, 9, 200}));

  EffectImage empty;
  kernel.ProcessVideo(1, &empty);
  EXPECT_EQ(kernel.smoothed()[9], 0);
}

TEST(AlphaMap, TheCurveAndItsStep) {
  const std::vector<uint8_t> map = BuildAlphaMap(0.006666667f);
  EXPECT_EQ(map[100], 13);
  EXPECT_EQ(map[140], 147);
  // The scale is about 1/150, so alpha 150 is where the scaled value reaches 1 and the map reaches
  // 255.
  EXPECT_EQ(map[150], 255);
  EXPECT_EQ(map[0], 0);
  // An infinite scale turns the curve into a step. Entry 0 needs care, because 0 times infinity is
  // NaN.
  const std::vector<uint8_t> step = BuildAlphaMap(1.0f / 0.0f);
  EXPECT_EQ(step[0], 0);
  EXPECT_EQ(std::vector<uint8_t>(step.begin() + 1, step.end()), std::vector<uint8_t>(255, 255));
  EXPECT_EQ(BuildAlphaMap(NAN), std::vector<uint8_t>(256, 0));

  AlphaMapKernel kernel;
  EffectImage frame;
  Fill(&frame, 2, 1, 1, 2, 3);
  frame.data()[3] = 100;
  frame.data()[7] = 140;
  kernel.ProcessVideo(0, &frame);
  // The kernel's default settings give the same 13 and 147 as the map built above.
  EXPECT_EQ(Alpha(frame), (std::vector<uint8_t>{13, 147}));
  // Only alpha is remapped; the blue byte keeps its value.
  EXPECT_EQ(frame.data()[0], 1);
}

}  // namespace
}  // namespace effects
