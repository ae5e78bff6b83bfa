#include "effects/filters/blurkernel.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/filters/swapkernel.h"
#include "effects/filters/testing/frames.h"
#include "effects/metaeffect.h"
#include "effects/testlog.h"

namespace effects {
namespace {

using testing_frames::At;
using testing_frames::Bgra;
using testing_frames::Fill;
using testing_frames::MadeEffect;
using testing_frames::Parse;

TEST(BlurKernel, SetWindowSizeKeepsWindowsOddAndPositive) {
  TestLog log;
  struct Row {
    int32_t in, want;
    bool warns;
  } rows[] = {{0, 1, false},   {-7, 1, false},   {1, 1, false}, {4, 5, true},
              {1001, 1001, false}, {2147483646, 2147483647, true}};
  BlurKernel kernel(15);
  EXPECT_EQ("com.vantor.effects.kernels.blur", kernel.GetId());
  EXPECT_TRUE(kernel.HandlesVideo());
  EXPECT_FALSE(kernel.HandlesVoice());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    log.Clear();
    kernel.SetWindowSize(row.in);
    EXPECT_EQ(row.want, kernel.window_size());
    // The whole line: severity, source tag and line, then the text.
    const std::vector<std::string> warned = {"Warning(blurkernel:30): Window size should be odd.\n"};
    EXPECT_EQ(row.warns ? warned : std::vector<std::string>(), log.lines());
  }
  EXPECT_EQ(32, BlurKernel(32).window_size());  // the constructor stores its argument as given
}

// A bright column in the middle of a dark frame spreads over the scaled
// window: its width tells the window the kernel used.
int SpreadOfAColumn(int32_t window, int width) {
  EffectImage frame;
  const int mid = width / 2;
  Fill(&frame, width, 128, [mid](int x, int) {
    return Bgra{uint8_t(x == mid ? 255 : 0), 0, 0, 255};
  });
  BlurKernel kernel(1);
  kernel.SetWindowSize(window);
  kernel.ProcessVideo(0, &frame);
  int spread = 0;
  for (int x = 0; x < width; ++x) spread += At(frame, x, 64)[0] != 0;
  return spread;
}

TEST(BlurKernel, WindowFollowsTheFrameWidth) {
  struct Row {
    int32_t window;
    int width;
    int spread;
  } rows[] = {{15, 640, 15}, {15, 320, 7}, {1, 1280, 3}, {15, 40, 1}, {31, 1280, 63}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.window) + " at " + std::to_string(row.width));
    EXPECT_EQ(row.spread, SpreadOfAColumn(row.window, row.width));
  }
}

// The running sums of a blur take four values a pixel over 2r + 2 rows: for a
// rectangle of more than 2^23 pixels (here 2^21 + 1 by 2, or a 4096 x 2160
// frame at window 1001) they outgrow the bound of pictures, and the frame
// still blurs. A box the 32-bit sums cannot hold (2904 x 2904 at radius
// 1451) leaves the frame as it was without making a table for it.
TEST(BlurKernel, BlursFramesWhoseSumsOutgrowThePictureBound) {
  struct Row {
    int w, h;
    int32_t window;
    bool blurs;
  } rows[] = {{(1 << 21) + 1, 2, 1, true}, {2904, 2904, 1001, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.w) + " x " + std::to_string(row.h));
    TestLog log;
    EffectImage frame;
    frame.Create(row.w, row.h);
    std::memset(frame.data(), 0, static_cast<size_t>(row.w) * row.h * 4);
    frame.data()[(static_cast<size_t>(row.w) + 100) * 4] = 255;  // B of (100, 1)
    log.Clear();
    BlurKernel kernel(row.window);
    kernel.ProcessVideo(0, &frame);
    EXPECT_EQ(row.blurs, At(frame, 101, 1)[0] != 0);
    EXPECT_EQ(row.blurs, At(frame, 100, 1)[0] != 255);
    EXPECT_EQ(row.blurs ? 1 : 0, log.Count("CreateImpl allocating image "));
  }
}

TEST(BlurEffect, PropertiesAndTheRectangle) {
  CommonEffectFactory factory;
  MadeEffect blur(&factory, "blur", "{}");
  ASSERT_NE(nullptr, blur.get());
  EXPECT_EQ(2, blur->ReleaseStatus());
  ASSERT_EQ(1u, blur->kernels().size());
  auto* kernel = static_cast<BlurKernel*>(blur->kernels()[0]);
  EXPECT_EQ(15, kernel->window_size());

  blur->Modify(Parse(R"({"top_left": {"x": 0.25}})"));
  EXPECT_EQ(0.0f, kernel->left_);
  blur->Modify(Parse(R"({"top_left": {"x": 0.25, "y": 0.5}, "left": 0.1, "width": -0.5})"));
  EXPECT_EQ(0.1f, kernel->left_);
  EXPECT_EQ(0.5f, kernel->top_);
  EXPECT_EQ(0.0f, kernel->width_);
  blur->Modify(Parse(R"({"window_size": 4, "height": "nan"})"));
  EXPECT_EQ(5, kernel->window_size());
  EXPECT_EQ(0.1f, kernel->left_);  // a window alone keeps the rectangle
  EXPECT_EQ(0.0f, kernel->height_);  // NaN ends at the lower bound

  // An empty rectangle leaves the frame as it was.
  EffectImage frame, before;
  testing_frames::FillNoise(&frame, 64, 32, 5);
  before.CopyFrom(&frame);
  blur->ProcessVideo(1, &frame);
  EXPECT_TRUE(frame.Equals(&before));

  // The right part only: columns left of the rectangle keep their pixels.
  blur->Modify(Parse(R"({"window_size": 201, "left": 0.5, "top": 0, "width": 0.75, "height": 1})"));
  blur->ProcessVideo(2, &frame);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(before, x, y), At(frame, x, y)) << x << "," << y;
  }
  EXPECT_FALSE(frame.Equals(&before));
}

TEST(BlurEffect, ExtremeValuesGiveDefinedFrames) {
  CommonEffectFactory factory;
  const char* cases[] = {
      R"({"window_size": 2147483647})",
      R"({"window_size": 2147483647, "left": "1e300", "top": "-1e300"})",
      R"({"left": "nan", "top": "inf", "width": "1e300", "height": "1e38"})",
      R"({"left": -1e30, "width": 1e30, "top": 0.5, "height": 3e9})",
  };
  for (const char* properties : cases) {
    SCOPED_TRACE(properties);
    MadeEffect blur(&factory, "blur", properties);
    EffectImage frame;
    testing_frames::FillNoise(&frame, 80, 30, 9);
    blur->ProcessVideo(1, &frame);
    EXPECT_EQ(80, frame.width());
  }
  // A window beyond the frame is limited by the rectangle's shorter side:
  // the whole-frame blur of a flat picture is that picture.
  MadeEffect blur(&factory, "blur", R"({"window_size": 2147483647})");
  EffectImage flat;
  Fill(&flat, 50, 20, [](int, int) { return Bgra{10, 20, 30, 255}; });
  blur->ProcessVideo(1, &flat);
  EXPECT_EQ((Bgra{10, 20, 30, 255}), At(flat, 49, 19));
}

TEST(BlurEffect, DescriptionAndParamsReachThePageAsValues) {
  CommonEffectFactory factory;
  MadeEffect meta(&factory, "meta_effect", "{}");
  struct Reports : base::has_slots {
    void On(const Json::Value& v) { last = v; }
    Json::Value last;
  } reports;
  meta->SignalNotification.connect(&reports, &Reports::On);
  meta->Modify(Parse(R"({"get_effect_descriptions": true})"));
  Json::Value blur;
  for (const Json::Value& d : reports.last["meta_effect_notify"]["effect_descriptions"]) {
    if (d["id"] == "blur") blur = d;
  }
  ASSERT_TRUE(blur.isObject());
  EXPECT_EQ("stable", blur["release_status"].asString());
  EXPECT_EQ(
      "Blurs the specified region of incoming video frame as defined by top, left, width and "
      "height, all represented with respect to video frame of width 640. Window_size is used to "
      "control the amount of blur. For each pixel (x, y), it is blurred by taking the average "
      "color of pixels within the window (x - window_size / 2, y - window_size / 2) to "
      "(x + window_size / 2, y + window_size / 2).",
      blur["description"].asString());
  // What the page parses back: integers for the window, the widened
  // single-precision step for the fractions.
  const Json::Value params = Parse(Json::FastWriter().write(blur["params"]));
  ASSERT_EQ(5u, params.size());
  EXPECT_TRUE(params["window_size"]["default"].isIntegral());
  EXPECT_EQ(Parse(R"({"default": 15, "min": 1, "max": 101, "interval": 2})"),
            params["window_size"]);
  for (const char* key : {"width", "height", "left", "top"}) {
    SCOPED_TRACE(key);
    const Json::Value& p = params[key];
    EXPECT_TRUE(p["default"].isDouble());
    EXPECT_EQ(std::string(key) == "width" || std::string(key) == "height" ? 1.0 : 0.0,
              p["default"].asDouble());
    EXPECT_EQ(0.0, p["min"].asDouble());
    EXPECT_EQ(1.0, p["max"].asDouble());
    EXPECT_EQ(0.009999999776482582, p["interval"].asDouble());
  }
}

TEST(SwapKernel, ExchangesBuffersWithTheOtherImage) {
  TestLog log;
  EffectImage work, frame;
  Fill(&work, 3, 2, [](int x, int y) { return Bgra{uint8_t(x), uint8_t(y), 1, 255}; });
  Fill(&frame, 5, 4, [](int x, int y) { return Bgra{uint8_t(x), uint8_t(y), 2, 255}; });
  const uint8_t* frame_pixels = frame.data();
  SwapKernel swap(&work);
  EXPECT_EQ("com.vantor.effects.kernels.swap", swap.GetId());
  EXPECT_TRUE(swap.HandlesVideo());
  EXPECT_FALSE(swap.HandlesVoice());

  // A size change reaches the later kernels of the chain.
  swap.ProcessVideo(0, &frame);
  EXPECT_EQ(3, frame.width());
  EXPECT_EQ((Bgra{2, 1, 1, 255}), At(frame, 2, 1));
  EXPECT_EQ(5, work.width());
  EXPECT_EQ(frame_pixels, work.data());  // no copy
  // Two swaps give the frame its own buffers back.
  swap.ProcessVideo(1, &frame);
  EXPECT_EQ(frame_pixels, frame.data());
  EXPECT_EQ((Bgra{4, 3, 2, 255}), At(frame, 4, 3));

  EffectImage empty;
  SwapKernel with_empty(&empty);
  with_empty.ProcessVideo(2, &frame);
  EXPECT_FALSE(frame.initialized());
  EXPECT_EQ(0, frame.width());

  SwapKernel with_null(nullptr);
  with_null.ProcessVideo(3, &work);
  EXPECT_EQ(1, log.Count("Cannot Swap with a NULL image."));
  EXPECT_EQ(3, work.width());
}

}  // namespace
}  // namespace effects
