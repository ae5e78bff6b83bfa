/*
 * Checks the convolution effect from two sides. The first test builds the effect through the
 * factory, sends it properties one set after another and reads the results straight from the
 * kernel's fields and from the log. The second test skips the effect, writes the fields of a bare
 * kernel itself and compares the processed frame with an untouched copy. In both, state carries
 * over from step to step, so the order of the rows and blocks matters.
 */
#include "effects/filters/convolutioneffect.h"

#include <string>

#include <gtest/gtest.h>

#include "effects/filters/testing/frames.h"
#include "effects/testlog.h"

namespace effects {
namespace {

using testing_frames::MadeEffect;
using testing_frames::Parse;

// Nine entries with 1 in the centre, the one matrix in the first test's table that is accepted for
// a 3 x 3 size.
constexpr char kNine[] = "[0, 0, 0, 0, 1, 0, 0, 0, 0]";

TEST(ConvolutionEffect, PropertiesAndTheirWarnings) {
  TestLog log;
  CommonEffectFactory factory;
  MadeEffect convolution(&factory, "convolution", "{}");
  ASSERT_NE(nullptr, convolution.get());
  EXPECT_EQ(1, convolution->ReleaseStatus());
  auto* k = static_cast<ConvolutionKernel*>(convolution->kernels()[0]);
  EXPECT_EQ("com.vantor.effects.kernels.convolution", k->GetId());

  const std::string eight = "Not enough elements for convolution kernel. Expected number: 9 "
                            "Actual number: 8";
  const std::string ten = "Not enough elements for convolution kernel. Expected number: 9 "
                          "Actual number: 10";
  struct Row {
    std::string properties;
    int32_t width, height;
    size_t matrix;
    // The rows run on one effect, and each sees the sizes and matrix left by those before it. The
    // row with ten elements, for instance, gives no size and relies on the 3 x 3 set just above
    // it. In the third row 1001 is already odd and is only held at 31, while 2147483646 is even,
    // so the warning names the height.
    std::string warning;  // empty: no line at all
  } rows[] = {
      {R"({"kernel_width": 4})", 5, 0, 0,
       "Kernel width should be odd. Round up to closest odd number."},
      {R"({"kernel_width": -3, "kernel_height": 0})", 1, 1, 0, ""},
      {R"({"kernel_width": 1001, "kernel_height": 2147483646})", 31, 31, 0,
       "Kernel height should be odd. Round up to closest odd number."},
      {R"({"kernel_width": 3, "kernel_height": 3, "kernel": [1, 2, 3, 4, 5, 6, 7, 8]})", 3, 3, 0,
       eight},
      {R"({"kernel": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]})", 3, 3, 0, ten},
      {R"({"kernel": {"a": 1}})", 3, 3, 0, "Incorrect format of kernel field; expected json array."},
      {R"({"kernel": [1, 2, 3, 4, "1", 6, 7, 8, 9]})", 3, 3, 0,
       "Incorrect type of kernel element; expect float."},
      {R"({"kernel": [1, 2, 3, 4, true, 6, 7, 8, 9]})", 3, 3, 0,
       "Incorrect type of kernel element; expect float."},
      {std::string(R"({"kernel": )") + kNine + "}", 3, 3, 9, ""},
      {R"({"kernel": [1, 2, 3, 4, null, 6, 7, 8, 9]})", 3, 3, 9,
       "Incorrect type of kernel element; expect float."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.properties);
    // Lines of earlier rows would otherwise be counted against this one.
    log.Clear();
    convolution->Modify(Parse(row.properties));
    EXPECT_EQ(row.width, k->kernel_width_);
    EXPECT_EQ(row.height, k->kernel_height_);
    EXPECT_EQ(row.matrix, k->matrix_.size());
    if (row.warning.empty()) {
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_EQ(1, log.Count(row.warning));
    }
  }
  // The last row's matrix was refused because of its null, so this centre value still comes from
  // kNine.
  EXPECT_EQ(1.0f, k->matrix_[4]);  // integers stored as floats

  // The point lacks its "y" and is not taken, so the left edge stays at 0. The negative width and
  // the "nan" string both end as 0.
  convolution->Modify(Parse(R"({"top_left": {"x": 0.5}, "width": -2, "height": "nan"})"));
  EXPECT_EQ(0.0f, k->left_);
  EXPECT_EQ(0.0f, k->width_);
  EXPECT_EQ(0.0f, k->height_);
}

TEST(ConvolutionKernel, FramesAreLeftAloneUntilSizeAndMatrixMatch) {
  TestLog log;
  EffectImage frame, before;
  testing_frames::FillNoise(&frame, 21, 9, 8);
  before.CopyFrom(&frame);
  ConvolutionKernel kernel;
  log.Clear();
  kernel.ProcessVideo(0, &frame);  // a new kernel: nothing, silently
  EXPECT_TRUE(frame.Equals(&before));
  EXPECT_TRUE(log.lines().empty());

  // A box that doubles: every pixel changes.
  kernel.kernel_width_ = kernel.kernel_height_ = 3;
  // Nine entries of 2 sum to 18, and 18 / 9 gives the gain of 2.
  kernel.matrix_.assign(9, 2.0f);
  kernel.divisor_ = 9.0f;
  kernel.ProcessVideo(0, &frame);
  EXPECT_FALSE(frame.Equals(&before));

  struct Row {
    const char* name;
    int32_t width, height;
    float region_width;
    const char* line;
  } rows[] = {
      {"width 5 alone (15 entries for 9)", 5, 3, 1.0f, "Size of kernel matrix is invalid."},
      {"width 1 alone (3 < 9)", 1, 3, 1.0f, nullptr},
      {"an empty rectangle", 3, 3, 0.0f, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The frame was changed by the run above, so each row starts from the noise again.
    frame.CopyFrom(&before);
    kernel.kernel_width_ = row.width;
    kernel.kernel_height_ = row.height;
    kernel.width_ = row.region_width;
    log.Clear();
    kernel.ProcessVideo(0, &frame);
    EXPECT_TRUE(frame.Equals(&before));
    if (row.line == nullptr) {
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_EQ(1, log.Count(row.line));
    }
  }

  // A divisor of 0 convolves with 1 and says so on every frame.
  kernel.kernel_width_ = 3;
  // Undoes the last row's empty rectangle, under which the comparison below would pass without any
  // convolution.
  kernel.width_ = 1.0f;
  kernel.divisor_ = 0.0f;
  kernel.matrix_.assign(9, 0.0f);
  // With the divisor taken as 1, a lone 1 in the centre reproduces each pixel, so the frame must
  // stay equal to its copy.
  kernel.matrix_[4] = 1.0f;
  log.Clear();
  kernel.ProcessVideo(0, &frame);
  kernel.ProcessVideo(1, &frame);
  EXPECT_TRUE(frame.Equals(&before));
  EXPECT_EQ(2, log.Count("The divisor is close to zero. Reset to be one."));
}

}  // namespace
}  // namespace effects
