#include "effects/filters/cartooneffect.h"

#include <gtest/gtest.h>

#include "effects/filters/bilateralkernel.h"
#include "effects/filters/imagekernels.h"
#include "effects/filters/testing/frames.h"

namespace effects {
namespace {

using testing_frames::At;
using testing_frames::Bgra;
using testing_frames::Fill;
using testing_frames::MadeEffect;
using testing_frames::Parse;

TEST(CartoonKernels, CopyToAndImageOperations) {
  EffectImage frame, target;
  testing_frames::FillNoise(&frame, 9, 4, 1);
  frame.set_alpha_state(ALPHA_PREMULTIPLIED);
  CopyToKernel copy(&target);
  EXPECT_EQ("com.vantor.effects.kernels.copyto", copy.GetId());
  copy.ProcessVideo(0, &frame);
  EXPECT_TRUE(target.Equals(&frame));
  EXPECT_EQ(ALPHA_PREMULTIPLIED, target.alpha_state());
  CopyToKernel(nullptr).ProcessVideo(0, &frame);  // no target: nothing

  // Frame times a second image: each byte (a × 257 × b) >> 16, written
  // into the frame; the second image stays.
  EffectImage before, second;
  before.CopyFrom(&frame);
  testing_frames::FillNoise(&second, 9, 4, 2);
  target.CopyFrom(&second);
  MultiplyKernel multiply(&target);
  EXPECT_EQ("com.vantor.effects.kernels.multiply", multiply.GetId());
  EXPECT_TRUE(multiply.HandlesVideo());
  EXPECT_FALSE(multiply.HandlesVoice());
  multiply.ProcessVideo(0, &frame);
  for (int i = 0; i < 9 * 4 * 4; ++i) {
    const int a = before.data()[i], b = second.data()[i];
    ASSERT_EQ((a * 257 * b) >> 16, frame.data()[i]) << i;
  }
  EXPECT_TRUE(target.Equals(&second));
  // A second image of another size, or none, skips the frame.
  EffectImage other;
  Fill(&other, 9, 3, [](int, int) { return Bgra{0, 0, 0, 0}; });
  before.CopyFrom(&frame);
  MultiplyKernel(&other).ProcessVideo(0, &frame);
  MultiplyKernel(nullptr).ProcessVideo(0, &frame);
  EXPECT_TRUE(frame.Equals(&before));
}

TEST(CartoonEffect, ChainSizesAndProperties) {
  CommonEffectFactory factory;
  MadeEffect cartoon(&factory, "cartoon", "{}");
  ASSERT_NE(nullptr, cartoon.get());
  EXPECT_EQ(1, cartoon->ReleaseStatus());
  const std::vector<EffectKernel*>& k = cartoon->kernels();
  ASSERT_EQ(7u, k.size());
  const char* ids[] = {"resize", "bilateral", "copyto", "swap", "sobel", "whiteblack", "multiply"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(std::string("com.vantor.effects.kernels.") + ids[i], k[i]->GetId());
  }
  auto* resize = static_cast<ResizeKernel*>(k[0]);
  auto* bilateral = static_cast<BilateralKernel*>(k[1]);
  auto* levels = static_cast<WhiteBlackKernel*>(k[5]);
  EXPECT_EQ(2, bilateral->iterations_);
  EXPECT_EQ(20, bilateral->table_.similarity_range());
  EXPECT_EQ(0.8f, levels->white_);
  EXPECT_EQ(0.9f, levels->black_);

  struct Size {
    int w, h, out_w, out_h;
  } sizes[] = {{640, 480, 278, 207}, {1280, 720, 320, 180}, {320, 180, 320, 180}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.w);
    EffectImage frame;
    testing_frames::FillNoise(&frame, size.w, size.h, 4);
    cartoon->ProcessVideo(1, &frame);
    EXPECT_EQ(size.out_w, frame.width());
    EXPECT_EQ(size.out_h, frame.height());
  }

  struct Row {
    const char* properties;
    int32_t width, height, window, range, iterations;
    float white, black;
  } rows[] = {
      {R"({"width": 5, "height": 5000, "window_size": 200, "similarity_range": 0,
           "iterations": 25, "white": -1, "black": 3})", 16, 2048, 80, 1, 10, 0.0f, 2.0f},
      {R"({"width": 5000, "height": -5, "window_size": 0, "similarity_range": 300,
           "iterations": 0, "white": "nan", "black": "-inf"})", 2048, 16, 1, 255, 0, 2.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.properties);
    cartoon->Modify(Parse(row.properties));
    EXPECT_EQ(row.width, resize->width_);
    EXPECT_EQ(row.height, resize->height_);
    EXPECT_EQ(row.window, bilateral->window_size_);
    EXPECT_EQ(row.range, bilateral->table_.similarity_range());
    EXPECT_EQ(row.iterations, bilateral->iterations_);
    EXPECT_EQ(row.white, levels->white_);
    EXPECT_EQ(row.black, levels->black_);
  }
}

}  // namespace
}  // namespace effects
