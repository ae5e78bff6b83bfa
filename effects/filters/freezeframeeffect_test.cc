#include "effects/filters/freezeframeeffect.h"

#include <gtest/gtest.h>

#include "effects/filters/testing/frames.h"

namespace effects {
namespace {

using testing_frames::MadeEffect;

TEST(FreezeFrameEffect, OffCapturingFrozenAndRecapture) {
  CommonEffectFactory factory;
  MadeEffect freeze(&factory, "freeze_frame", R"({"anything": 1})");  // enabled by the holder
  ASSERT_NE(nullptr, freeze.get());
  EXPECT_EQ(2, freeze->ReleaseStatus());
  auto* kernel = static_cast<FreezeFrameKernel*>(freeze->kernels()[0]);
  EXPECT_EQ("com.vantor.effects.kernels.freezeframe", kernel->GetId());
  EffectImage frames[4];
  for (int i = 0; i < 4; ++i) {
    testing_frames::FillNoise(&frames[i], 8 + i, 5, static_cast<uint32_t>(i));
    frames[i].set_alpha_state(i == 0 ? ALPHA_PREMULTIPLIED : ALPHA_STRAIGHT);
  }
  auto run = [&](int i) {
    EffectImage image;
    image.CopyFrom(&frames[i]);
    freeze->ProcessVideo(static_cast<uint32_t>(i), &image);
    return image.Equals(&frames[i]) ? -1 : i;  // -1: the frame passed
  };
  auto shows = [&](int i, int shown) {
    EffectImage image;
    image.CopyFrom(&frames[i]);
    freeze->ProcessVideo(static_cast<uint32_t>(i), &image);
    return image.Equals(&frames[shown]) && image.alpha_state() == frames[shown].alpha_state();
  };

  // Capturing: the first frame is stored and passes; Frozen: later frames of
  // any size show it, alpha state included.
  EXPECT_TRUE(kernel->frozen_ && kernel->capture_pending_);
  EXPECT_EQ(-1, run(0));
  EXPECT_TRUE(shows(1, 0));
  EXPECT_TRUE(shows(2, 0));
  // Enabling again captures a new frame.
  freeze->SetEnabled(true);
  EXPECT_EQ(-1, run(1));
  EXPECT_TRUE(shows(3, 1));
  // Off: frames pass; a new enable does not show the old frame again.
  freeze->SetEnabled(false);
  EXPECT_FALSE(kernel->frozen_ || kernel->capture_pending_);
  EXPECT_EQ(-1, run(2));
  freeze->SetEnabled(true);
  EXPECT_EQ(-1, run(3));
  EXPECT_TRUE(shows(0, 3));

  // A frame without pixels, once captured, empties every later frame.
  freeze->SetEnabled(true);
  EffectImage empty;
  freeze->ProcessVideo(9, &empty);
  EffectImage next;
  next.CopyFrom(&frames[2]);
  freeze->ProcessVideo(10, &next);
  EXPECT_EQ(0, next.width());
}

// A capture of a frame without pixels empties every later frame, also when
// an earlier capture stored a picture: whether the frame was never sized or
// was sized and emptied to 0 x 0 (as an earlier frozen freeze-frame in the
// chain leaves it).
TEST(FreezeFrameKernel, EmptyCaptureAfterAPictureEmptiesLaterFrames) {
  struct Row {
    const char* name;
    bool sized_then_emptied;
  } rows[] = {{"never sized", false}, {"sized, emptied to 0 x 0", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FreezeFrameKernel kernel;
    kernel.frozen_ = kernel.capture_pending_ = true;
    EffectImage picture;
    testing_frames::FillNoise(&picture, 8, 6, 1);
    kernel.ProcessVideo(0, &picture);
    EffectImage empty;
    if (row.sized_then_emptied) {
      testing_frames::FillNoise(&empty, 4, 4, 2);
      const EffectImage none;
      empty.CopyFrom(&none);
      ASSERT_TRUE(empty.initialized());
    }
    ASSERT_EQ(0, empty.width());
    kernel.frozen_ = kernel.capture_pending_ = true;  // enabled again
    kernel.ProcessVideo(1, &empty);
    EffectImage next;
    testing_frames::FillNoise(&next, 8, 6, 3);
    kernel.ProcessVideo(2, &next);
    EXPECT_EQ(0, next.width());
    EXPECT_EQ(0, next.height());
  }
}

}  // namespace
}  // namespace effects
