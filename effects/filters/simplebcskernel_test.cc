/*
 * Checks the lookup table, the setters and the finished effect of the brightness, contrast and
 * saturation filter. Table tests write the fields and call BuildTable directly; setter tests watch
 * the stale flag. Effect tests send JSON and a frame through simple_bcs and compare pixels with
 * the kernel's own table. Settings carry over from step to step within a test, so the order of
 * steps matters.
 */
#include "effects/filters/simplebcskernel.h"

#include <cmath>

#include <gtest/gtest.h>

#include "effects/filters/testing/frames.h"
#include "effects/testlog.h"

namespace effects {
namespace {

using testing_frames::At;
using testing_frames::Bgra;
using testing_frames::MadeEffect;
using testing_frames::Parse;

uint8_t Entry(const SimpleBcsKernel& kernel, int row, int value) {
  return kernel.table()[row * 256 + value];
}

TEST(SimpleBcsKernel, TableExamples) {
  SimpleBcsKernel kernel;
  EXPECT_EQ("com.vantor.effects.kernels.simplebcs", kernel.GetId());
  EXPECT_TRUE(kernel.table_stale_);
  struct Row {
    float b, c, s;
    int value;  // channel value looked up in every row
    int want;
  } rows[] = {{1, 0, 0, 128, 223},
              {-1, 0, 0, 128, 49},
              // A NaN written straight into a field makes the whole curve NaN.
              {std::nanf(""), 0, 0, 128, 0}};
  // Zero saturation and contrast give a gain of about 1, so the luma row drops out and all 128
  // rows agree. For brightness 1, y = 128/255 = 0.502 and 1 - (1 - y)^3 = 0.876; times 255 that is
  // 223.5, truncated to 223.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.b);
    kernel.brightness_ = row.b;
    kernel.contrast_ = row.c;
    kernel.saturation_ = row.s;
    kernel.BuildTable();
    for (int i = 0; i < 128; ++i) ASSERT_EQ(row.want, Entry(kernel, i, row.value)) << i;
  }
  // No saturation: a pixel becomes gray at its luma row's level.
  kernel.brightness_ = 0;
  kernel.saturation_ = -1;
  kernel.BuildTable();
  // Saturation -1 takes the gain to about 0, leaving 64 * 0.007874016 * 255 = 128.5, truncated to
  // 128. Contrast is still 0 from the last row above.
  for (int j = 0; j < 256; ++j) ASSERT_EQ(128, Entry(kernel, 64, j)) << j;
}

TEST(SimpleBcsKernel, SettersCompareTheGivenValueAndClampChanges) {
  SimpleBcsKernel kernel;
  kernel.table_stale_ = false;
  kernel.SetBrightness(0.3f);  // the stored value: nothing happens
  EXPECT_FALSE(kernel.table_stale_);
  struct Row {
    float in, stored;
  } rows[] = {{5, 1}, {5, 1}, {-7, -1}, {0.25f, 0.25f}, {std::nanf(""), -1}};
  // NaN equals nothing, so it passes the equality test and replaces the stored 0.25 with -1.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    kernel.table_stale_ = false;
    kernel.SetContrast(row.in);
    EXPECT_EQ(row.stored, kernel.contrast_);
    // 5 over a stored 1 differs as given, so it marks the table again.
    EXPECT_TRUE(kernel.table_stale_);
  }
}

TEST(SimpleBcsEffect, PropertiesFramesAndAlpha) {
  TestLog log;
  CommonEffectFactory factory;
  MadeEffect bcs(&factory, "simple_bcs", R"({"brightness": "0.5", "contrast": [1], "saturation": 0.1})");
  ASSERT_NE(nullptr, bcs.get());
  EXPECT_EQ(2, bcs->ReleaseStatus());
  auto* kernel = static_cast<SimpleBcsKernel*>(bcs->kernels()[0]);
  EXPECT_EQ(0.5f, kernel->brightness_);  // a numeric string converts
  EXPECT_EQ(0.4f, kernel->contrast_);    // an array does not

  EffectImage frame;
  testing_frames::Fill(&frame, 37, 5, [](int x, int y) {
    return Bgra{uint8_t(x * 7), uint8_t(y * 50), uint8_t(255 - x), uint8_t(x * 3 + y)};
  });
  bcs->ProcessVideo(1, &frame);
  EXPECT_FALSE(kernel->table_stale_);
  for (int x = 0; x < 37; ++x) {
    const Bgra p = At(frame, x, 2);
    ASSERT_EQ(x * 3 + 2, p[3]) << x;  // alpha never changes
    // The weights 15, 75 and 38 add up to 128, so the shift by 8 keeps the row in 0..127. At x = 0
    // the sum is 7500 + 9690 = 17190, giving row 67. The fill rule supplies the inputs because the
    // frame was overwritten in place.
    const int row = (15 * (x * 7) + 75 * 100 + 38 * (255 - x)) >> 8;
    ASSERT_EQ(Entry(*kernel, row, x * 7), p[0]) << x;
  }

  bcs->Modify(Parse(R"({"brightness": 0.5, "contrast": 0.4})"));  // unchanged values
  EXPECT_FALSE(kernel->table_stale_);
  bcs->Modify(Parse(R"({"saturation": 5})"));
  EXPECT_EQ(1.0f, kernel->saturation_);
  EXPECT_TRUE(kernel->table_stale_);

  EffectImage empty;
  log.Clear();
  bcs->ProcessVideo(2, &empty);  // refused by the pixel routine, silently
  EXPECT_FALSE(empty.initialized());
  EXPECT_TRUE(log.lines().empty());
}

TEST(SimpleBcsEffect, DescriptionAndParams) {
  CommonEffectFactory factory;
  MadeEffect bcs(&factory, "simple_bcs", "{}");
  EXPECT_EQ("Adjusts brightness, contrast and saturation. Values of zero leave the image unchanged.",
            bcs->Description());
  const Json::Value params = Parse(Json::FastWriter().write(bcs->Params()));
  ASSERT_EQ(3u, params.size());
  // Params widens floats, so a plain double 0.3 would not compare equal here.
  const struct {
    const char* key;
    double fallback;
  } rows[] = {{"brightness", 0.30000001192092896},
              {"contrast", 0.4000000059604645},
              {"saturation", 0.10000000149011612}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const Json::Value& p = params[row.key];
    EXPECT_EQ(row.fallback, p["default"].asDouble());
    EXPECT_EQ(-1.0, p["min"].asDouble());
    EXPECT_EQ(1.0, p["max"].asDouble());
    EXPECT_EQ(0.009999999776482582, p["interval"].asDouble());
  }
}

}  // namespace
}  // namespace effects
