#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "effects/handengine/handengine_testing.h"
#include "effects/handengine/hogextractor.h"
#include "effects/handengine/hogfeatures.h"
#include "effects/handengine/multiscalehogextractor.h"
#include "effects/handengine/pixelhelpers.h"
#include "testing/vtable_slot.h"
#include "effects/testlog.h"
#include "yuv/cpu_id.h"

namespace effects {
namespace {

using handtest::GrayArgb;
using handtest::NoiseArgb;

std::unique_ptr<HogExtractor> SoftExtractor() {
  HogExtractorParams params;
  return MakeSoftHogExtractor(params);
}

std::unique_ptr<MultiScaleHogExtractor> MultiExtractor() {
  HogExtractorParams params;
  params.multi_scale = true;
  auto e = MakeHogExtractor(params);
  return std::unique_ptr<MultiScaleHogExtractor>(
      static_cast<MultiScaleHogExtractor*>(e.release()));
}

// An image that owns its pixels, assigned a view of them (a copy of the
// image, or a window of its rows), keeps the viewed pixels. Unmended,
// Release freed them first and the image pointed into the freed block.
TEST(HandHogImage, AssignedAViewOfItsOwnPixels) {
  struct Row {
    const char* name;
    int32_t first_row, rows;
  };
  const Row rows[] = {{"the whole image", 0, 4}, {"a window of its last rows", 2, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          HogImage image;
          if (!image.Allocate(4, 3, 4)) exit(2);
          for (int i = 0; i < 4 * 3 * 4; ++i) image.data[i] = static_cast<uint8_t>(5 * i + 1);
          const uint8_t* first = image.data + row.first_row * 12;
          const std::vector<uint8_t> expected(first, first + row.rows * 12);
          const HogImage view(row.rows, 3, 4, image.data + row.first_row * 12);
          image = view;
          const bool kept = image.owns && image.rows == row.rows && image.cols == 3 && image.channels == 4 &&
                            std::vector<uint8_t>(image.data, image.data + row.rows * 12) == expected;
          exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(HandPixelHelpers, TransposeExpandAndQuarter) {
  // 3 x 2 image whose pixel (x, y) carries x and y.
  std::vector<uint8_t> src(3 * 2 * 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int b = 0; b < 4; ++b) src[(y * 3 + x) * 4 + b] = uint8_t(x * 10 + y + b * 100);
  std::vector<uint8_t> dst(src.size());
  TransposeArgb(src.data(), 3, 2, dst.data());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      for (int b = 0; b < 4; ++b) EXPECT_EQ(dst[(y * 2 + x) * 4 + b], src[(x * 3 + y) * 4 + b]);

  const uint8_t rgb[3] = {10, 20, 30};
  uint8_t argb[4] = {};
  ExpandRgbToArgb(rgb, 1, 1, argb);
  EXPECT_EQ(std::vector<uint8_t>(argb, argb + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
  uint8_t back[3] = {};
  DropAlpha(argb, 1, 1, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 3), (std::vector<uint8_t>{10, 20, 30}));

  // 10 x 10 to 2 x 2, rows 10 bytes apart; the bytes past them untouched.
  const auto flat = GrayArgb(10, 10, [](int, int) { return 77; });
  std::vector<uint8_t> quarter(40, 1);
  ASSERT_EQ(QuarterArgbBox(flat.data(), 10, 10, quarter.data()), 0);
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(quarter[row * 10 + i], i % 4 == 3 ? 255 : 77);
    EXPECT_EQ(quarter[row * 10 + 8], 1);
  }
}

// Sizes below 1 name no pixel: nothing is read or written. Unmended, two
// negative sizes copied their product of pixels, and a negative height
// transposed into rows before the destination; a row of more pixels than a
// four-byte stride's int holds overflowed the stride (the scalers now refuse
// it, before reading anything).
TEST(HandPixelHelpers, SizesOutsideTheirRangeTouchNothing) {
  const std::vector<uint8_t> src(64, 9);
  const struct {
    const char* name;
    std::function<void(uint8_t*)> call;
  } rows[] = {
      {"DropAlpha -2 x -3", [&](uint8_t* d) { DropAlpha(src.data(), -2, -3, d); }},
      {"ExpandRgbToArgb -2 x -3", [&](uint8_t* d) { ExpandRgbToArgb(src.data(), -2, -3, d); }},
      {"TransposeArgb 2 x -2", [&](uint8_t* d) { TransposeArgb(src.data(), 2, -2, d); }},
      {"ScaleArgbBox of a row past the stride",
       [&](uint8_t* d) { EXPECT_EQ(ScaleArgbBox(src.data(), INT_MAX / 4 + 1, 1, d, 1, 1), -1); }},
      {"ScaleArgbBilinear to a row past the stride",
       [&](uint8_t* d) { EXPECT_EQ(ScaleArgbBilinear(src.data(), 1, 1, d, INT_MAX / 4 + 1, 1), -1); }},
      {"QuarterArgbBox of a row past the stride",
       [&](uint8_t* d) { EXPECT_EQ(QuarterArgbBox(src.data(), INT_MIN / 4 - 1, 8, d), -1); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> buffer(96, 1);
    row.call(buffer.data() + 32);
    EXPECT_EQ(buffer, std::vector<uint8_t>(96, 1));
  }
}

TEST(HandFeatureMap, SizesFlatImagesAndTheClip) {
  auto extractor = SoftExtractor();
  auto* soft = static_cast<SoftHogExtractor*>(extractor.get());
  const struct {
    int cols, rows, w, h;
  } cases[] = {{24, 24, 1, 1}, {23, 100, 0, 10}, {176, 128, 20, 14}, {31, 47, 1, 3}};
  for (const auto& c : cases) {
    const auto noise = NoiseArgb(c.cols, c.rows, 7);
    const HogImage image(c.rows, c.cols, 4, const_cast<uint8_t*>(noise.data()));
    ASSERT_TRUE(soft->SetImage(&image));
    EXPECT_EQ(soft->map_cols(), c.w) << c.cols;
    EXPECT_EQ(soft->map_rows(), c.h) << c.rows;
    EXPECT_EQ(soft->features().size(), size_t(c.w) * c.h * 32);
    for (float v : soft->features()) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 0.2f);
    }
  }
  const auto flat = GrayArgb(64, 48, [](int, int) { return 90; });
  const HogImage image(48, 64, 4, const_cast<uint8_t*>(flat.data()));
  ASSERT_TRUE(soft->SetImage(&image));
  EXPECT_EQ(std::accumulate(soft->features().begin(), soft->features().end(), 0.0f), 0.0f);
}

// Bin counts the map cannot be sized for give an empty map.
TEST(HandFeatureMap, BinCountsWithoutAMap) {
  const auto noise = NoiseArgb(24, 24, 7);
  for (int bins : {-1, INT_MIN, INT_MAX / 4 + 1, INT_MAX}) {
    int dims[3] = {7, 7, 7};
    std::vector<float> features(5, 1.0f);
    ComputeHogFeatures(24, 24, 4, noise.data(), 8, bins, dims, &features);
    EXPECT_EQ(dims[0] + dims[1] + dims[2], 0) << bins;
    EXPECT_TRUE(features.empty()) << bins;
  }
}

// Orientations outside 0 .. pi that no int holds as a bin, given by a
// caller: each pixel of such an orientation feeds no bin. Unmended, the bin
// was converted out of range (a sanitizer's report).
TEST(HandFeatureMap, OrientationsNoBinHolds) {
  for (float orientation : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f}) {
    SCOPED_TRACE(orientation);
    auto run = [orientation]() -> int {
      const std::vector<float> magnitude(8 * 8, 1.0f);
      const std::vector<float> orientations(8 * 8, orientation);
      std::vector<float> histogram(8, 0.0f);
      AccumulateCellHistograms(magnitude.data(), orientations.data(), histogram.data(), 8, 8, 8, 8);
      for (float v : histogram) {
        if (v != 0.0f) return 1;
      }
      return 0;
    };
    EXPECT_EXIT(exit(run()), ::testing::ExitedWithCode(0), "");
  }
}

TEST(HandFeatureMap, OrientationOfStepsAndTheTable) {
  const float* table = AcosTable();
  EXPECT_EQ(table[0], 3.1415927f);
  EXPECT_NEAR(table[kAcosTableSize - 1], 0.0f, 1e-6f);
  // A step brightening to the right (gx > 0) and one darkening (gx < 0).
  for (bool rising : {true, false}) {
    const auto step = GrayArgb(4, 4, [rising](int x, int) { return (x >= 2) == rising ? 200 : 50; });
    std::vector<uint8_t> work(step.size());
    TransposeArgb(step.data(), 4, 4, work.data());
    std::vector<float> magnitude(16), orientation(16);
    ComputeGradients(work.data(), magnitude.data(), orientation.data(), 4, 4, 4);
    // Pixel (1, 1) sits at work row 1, position 1.
    EXPECT_FLOAT_EQ(magnitude[1 * 4 + 1], 75.0f);
    EXPECT_NEAR(orientation[1 * 4 + 1], rising ? 0.0106f : 3.1310f, 2e-4f);
  }
  // The rising step lands in bin 0 and, with a small weight, bin 1; the
  // falling one wraps from the last bin into bin 0.
  for (bool rising : {true, false}) {
    const auto step = GrayArgb(32, 32, [rising](int x, int) { return (x >= 16) == rising ? 200 : 50; });
    std::vector<uint8_t> work(step.size());
    TransposeArgb(step.data(), 32, 32, work.data());
    std::vector<float> magnitude(1024), orientation(1024), histogram(4 * 4 * 8, 0.0f);
    ComputeGradients(work.data(), magnitude.data(), orientation.data(), 32, 32, 4);
    AccumulateCellHistograms(magnitude.data(), orientation.data(), histogram.data(), 32, 32, 8, 8);
    // Cell (1, 1) (left of the step): bins by (o * 4 + 1) * 4 + 1.
    float bins[8];
    for (int o = 0; o < 8; ++o) bins[o] = histogram[(o * 4 + 1) * 4 + 1];
    EXPECT_GT(bins[0], 0.9f * (bins[0] + bins[1] + bins[7]));
    EXPECT_GT(rising ? bins[1] : bins[7], 0.0f);
    EXPECT_EQ(rising ? bins[7] : bins[1], 0.0f);
    for (int o = 2; o < 7; ++o) EXPECT_EQ(bins[o], 0.0f);
  }
}

TEST(HandFeatureMap, PartialCellsTransposedTwinAndRefusal) {
  auto extractor = SoftExtractor();
  auto* soft = static_cast<SoftHogExtractor*>(extractor.get());
  auto a = NoiseArgb(45, 37, 3);
  auto b = a;
  // Only what lies more than one pixel past the last whole cells (the
  // central difference of the last counted pixel reads one beyond).
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 45; ++x)
      if (x >= 41 || y >= 33) b[(y * 45 + x) * 4] ^= 0x55;
  HogImage image_a(37, 45, 4, a.data()), image_b(37, 45, 4, b.data());
  ASSERT_TRUE(soft->SetImage(&image_a));
  const std::vector<float> map_a = soft->features();
  ASSERT_TRUE(soft->SetImage(&image_b));
  EXPECT_EQ(soft->features(), map_a);

  std::vector<uint8_t> work(a.size());
  TransposeArgb(a.data(), 45, 37, work.data());
  HogImage transposed(37, 45, 4, work.data());
  transposed.transposed = true;
  ASSERT_TRUE(soft->SetImage(&transposed));
  EXPECT_EQ(soft->features(), map_a);

  TestLog log;
  HogImage gray(37, 45, 1, a.data());
  EXPECT_FALSE(soft->SetImage(&gray));
  EXPECT_TRUE(soft->features().empty());
  EXPECT_EQ(log.Count("four bytes a pixel"), 1);
  EXPECT_FALSE(soft->SetImage(nullptr));
  // Rows whose four-byte stride passes int are refused before a pixel is read.
  ASSERT_TRUE(soft->SetImage(&image_a));
  HogImage wide(8, INT_MAX / 4 + 1, 4, a.data());
  EXPECT_FALSE(soft->SetImage(&wide));
  EXPECT_TRUE(soft->features().empty());
}

TEST(HandSoftExtractor, ClassifierScoresAndTemplates) {
  auto extractor = SoftExtractor();
  EXPECT_EQ(extractor->FeatureLength(42, 56), 1536);
  auto noise = NoiseArgb(120, 96, 11);
  const HogImage image(96, 120, 4, noise.data());
  ASSERT_TRUE(extractor->SetImage(&image));

  std::vector<float> weights(1537);
  for (size_t i = 0; i < weights.size(); ++i) weights[i] = float((i * 37) % 11) * 0.1f - 0.5f;
  weights[5] = 0.0000005f;  // dropped
  auto classifier = extractor->AddClassifier(weights, 42, 56, true);
  ASSERT_NE(classifier, nullptr);
  EXPECT_EQ(extractor->AddClassifier(std::vector<float>(1536), 42, 56, false), nullptr);

  // Score = template . weights + bias, at several places, one partly outside.
  for (auto [x, y] : {std::pair{16, 8}, std::pair{8, 24}, std::pair{96, 64}}) {
    std::vector<float> features;
    ASSERT_EQ(extractor->ExtractFeatures(x, y, 42, 56, &features), 1536);
    double dot = weights.back();
    for (size_t i = 0; i < features.size(); ++i) dot += double(features[i]) * weights[i];
    HogCandidate c;
    extractor->EvaluateAt(classifier.get(), x, y, 0.0f, &c);
    EXPECT_NEAR(c.score, dot, 1e-4) << x << "," << y;
    EXPECT_EQ(c.w, 40);
    EXPECT_EQ(c.h, 56);
    EXPECT_TRUE(c.mirrored);
  }
  // Without a list there is nothing to append to.
  EXPECT_EQ(extractor->ExtractFeatures(16, 8, 42, 56, nullptr), 0);
  std::vector<float> padded;
  extractor->ExtractFeatures(96, 64, 42, 56, &padded);
  EXPECT_EQ(padded[(0 * 6 + 5) * 8 + 7], 0.0f);  // template cell (5, 7) is off the map

  // x = 5, 0 and -5 address the same cells and report x = 0.
  HogCandidate c0, c5, cm5;
  extractor->EvaluateAt(classifier.get(), 0, 8, 0.0f, &c0);
  extractor->EvaluateAt(classifier.get(), 5, 8, 0.0f, &c5);
  extractor->EvaluateAt(classifier.get(), -5, 8, 0.0f, &cm5);
  EXPECT_EQ(c0.score, c5.score);
  EXPECT_EQ(c0.score, cm5.score);
  EXPECT_EQ(c5.x, 0);
  // A score equal to the threshold is rejected.
  EXPECT_FALSE(extractor->EvaluateAt(classifier.get(), 0, 8, c0.score, nullptr));

  // Bias only: the bias everywhere; positions 1 .. W - nx by 1 .. H - ny.
  std::vector<float> bias_only(1537, 0.0f);
  bias_only.back() = 0.25f;
  auto flat = extractor->AddClassifier(bias_only, 42, 56, false);
  std::vector<HogCandidate> all;
  extractor->Evaluate(flat.get(), &all, 0.25f);
  EXPECT_TRUE(all.empty());
  extractor->Evaluate(flat.get(), &all, 0.2f);
  // Map 13 x 10 cells, template 6 x 8: columns 1..7, rows 1..2.
  ASSERT_EQ(all.size(), 14u);
  EXPECT_EQ(all.front().x, 8);
  EXPECT_EQ(all.front().y, 8);
  EXPECT_EQ(all.back().x, 56);
  EXPECT_EQ(all.back().y, 16);
  for (const auto& c : all) EXPECT_EQ(c.score, 0.25f);
}

// Colour noise in every byte (alpha too), with runs of equal channels so
// that the strongest-byte choice meets ties.
std::vector<uint8_t> ColourNoiseArgb(int cols, int rows, uint32_t seed) {
  std::vector<uint8_t> image(static_cast<size_t>(cols) * rows * 4);
  for (size_t i = 0; i < image.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    image[i] = static_cast<uint8_t>(seed >> 24);
    if ((i / 4) % 7 == 3) image[i] = image[i - i % 4];
  }
  return image;
}

// The score as written: the bias, then every kept weight in the order of the
// dense vector (channel, column, row), skipping cells off the map.
float ListOrderScore(const SoftHogExtractor& e, const std::vector<float>& weights, int w, int h,
                     int x, int y) {
  const int nx = w / 8 + 1, ny = h / 8 + 1, W = e.map_cols(), H = e.map_rows();
  float score = weights.back();
  for (int k = 0; k < 32; ++k) {
    for (int i = 0; i < nx; ++i) {
      for (int j = 0; j < ny; ++j) {
        const float v = weights[(static_cast<size_t>(k) * nx + i) * ny + j];
        const int cx = x / 8 - 1 + i, cy = y / 8 - 1 + j;
        if (std::fabs(v) <= 0.000001f || cx < 0 || cx >= W || cy < 0 || cy >= H) continue;
        score += e.features()[(static_cast<size_t>(k) * W + cx) * H + cy] * v;
      }
    }
  }
  return score;
}

// The vector rows of every tier give the portable rows' bits: maps of odd sizes and the
// scores of windows on, across and off the map's edges, a column or several columns at a
// time, summed in list order.
TEST(HandFeatureMap, VectorRowsMatchPortableAndListOrder) {
  const int sizes[][2] = {{24, 24}, {31, 29}, {45, 37}, {57, 90}, {176, 128}};
  for (const auto& size : sizes) {
    const int cols = size[0], rows = size[1];
    SCOPED_TRACE(testing::Message() << cols << "x" << rows);
    const auto pixels = ColourNoiseArgb(cols, rows, static_cast<uint32_t>(cols * rows));
    const HogImage image(rows, cols, 4, const_cast<uint8_t*>(pixels.data()));
    std::vector<float> weights(32 * 3 * 4 + 1);  // 20 x 28: 3 x 4 cells
    for (size_t i = 0; i < weights.size(); ++i) {
      weights[i] = static_cast<float>(static_cast<int>((i * 2654435761u) >> 20) % 201 - 100) * 0.01f;
    }
    // Portable rows, SSE2 rows, and whatever the processor has (AVX2).
    const int tiers[3] = {0, yuv::kCpuHasX86 | yuv::kCpuHasSSE2, -1};
    std::vector<float> maps[3];
    std::vector<float> scores[3];
    for (int tier = 0; tier < 3; ++tier) {
      yuv::RestrictCpuFlags(tiers[tier]);
      SoftHogExtractor e{HogExtractorParams()};
      EXPECT_TRUE(e.SetImage(&image));
      auto classifier = e.AddClassifier(weights, 20, 28, false);
      ASSERT_NE(classifier, nullptr);
      // A column from the top (scored together), one from above it (13 cell rows each)
      // and a shorter one (10 cell rows: the vector rows group windows by these counts).
      const int32_t columns[3][8] = {{0, 8, 16, 24, 40, 64, 88, 96},
                                     {-8, 0, 8, 16, 24, 40, 64, 88},
                                     {8, 16, 24, 32, 40, 48, 64, 80}};
      for (const auto& ys : columns) {
        for (int32_t x : {-8, 0, 8, 24, 48, 160}) {
          std::vector<float> column(8);
          e.ScoreWindows(classifier.get(), x, ys, 8, column.data());
          for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(column[i], ListOrderScore(e, weights, 20, 28, x, ys[i])) << x << "," << ys[i];
          }
          scores[tier].insert(scores[tier].end(), column.begin(), column.end());
        }
      }
      // Several columns at once, as the multi-scale scan asks: neighbouring and
      // repeated cells (summed side by side), cells far apart (one by one),
      // columns off the map; columns of 3, 6, 11 and 13 cell rows (the
      // vector rows group them by these counts).
      const std::vector<int32_t> column_sets[] = {
          {0, 8, 16, 24, 32, 40, 48, 56, 64},
          {0, 5, 11, 16, 22, 28, 33, 39},
          {-8, 0, 8, 16, 24},
          {8, 96, 24, 160}};
      const std::vector<int32_t> row_sets[] = {
          {0, 8, 16},
          {0, 5, 11, 16, 22, 28, 33, 39, 45},
          {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80},
          {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}};
      for (const auto& xs : column_sets) {
        for (const auto& ys : row_sets) {
          const int n = static_cast<int>(ys.size());
          std::vector<float> grid(xs.size() * ys.size());
          e.ScoreWindowColumns(classifier.get(), xs.data(), static_cast<int>(xs.size()), ys.data(),
                               n, grid.data());
          for (size_t k = 0; k < xs.size(); ++k) {
            for (int i = 0; i < n; ++i) {
              EXPECT_EQ(grid[k * n + i], ListOrderScore(e, weights, 20, 28, xs[k], ys[i]))
                  << xs[k] << "," << ys[i];
            }
          }
          scores[tier].insert(scores[tier].end(), grid.begin(), grid.end());
        }
      }
      maps[tier] = e.features();
      yuv::InitCpuFlags();
    }
    for (int tier = 1; tier < 3; ++tier) {
      EXPECT_EQ(maps[0], maps[tier]) << tier;
      EXPECT_EQ(scores[0], scores[tier]) << tier;
    }
  }
}

TEST(HandMultiScaleExtractor, ScalesLevelsAndLengths) {
  auto extractor = MultiExtractor();
  ASSERT_NE(extractor, nullptr);
  const auto& s = extractor->scales();
  EXPECT_EQ(s[0], 1.0f);
  EXPECT_EQ(s[1], 0.70710677f);
  EXPECT_EQ(s[2], 0.49999997f);
  EXPECT_EQ(s[3], 0.35355335f);
  auto noise = NoiseArgb(176, 128, 5);
  const HogImage image(128, 176, 4, noise.data());
  ASSERT_TRUE(extractor->SetImage(&image));
  const int expected[4][2] = {{176, 128}, {120, 88}, {80, 56}, {56, 40}};
  const uint8_t* level_data[4];
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(extractor->level(i).cols, expected[i][0]);
    EXPECT_EQ(extractor->level(i).rows, expected[i][1]);
    level_data[i] = extractor->level(i).data;
  }
  ASSERT_TRUE(extractor->SetImage(&image));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(extractor->level(i).data, level_data[i]);
  const int lengths[4] = {4928, 2560, 1344, 640};
  const int windows[4][2] = {{82, 110}, {57, 77}, {40, 54}, {28, 38}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(extractor->sub(i)->FeatureLength(windows[i][0], windows[i][1]), lengths[i]);
    EXPECT_EQ(int(82 * s[i]), windows[i][0]);
    EXPECT_EQ(int(110 * s[i]), windows[i][1]);
  }
  EXPECT_EQ(extractor->FeatureLength(82, 110), 9472);
  EXPECT_EQ(int(8 * double(s[3])), 2);

  TestLog log;
  const HogImage gray(128, 176, 1, noise.data());
  EXPECT_FALSE(extractor->SetImage(&gray));
  std::vector<float> features;
  EXPECT_EQ(extractor->ExtractFeatures(0, 0, 82, 110, &features), 9472);
  EXPECT_EQ(std::accumulate(features.begin(), features.end(), 0.0f), 0.0f);
  EXPECT_EQ(extractor->ExtractFeatures(0, 0, 82, 110, nullptr), 0);
}

// An image that is one of the extractor's own levels (or a view of one) is
// resampled into the levels, one of which is that very buffer. Unmended, the
// level was freed for its new size and then read as the source.
TEST(HandMultiScaleExtractor, ImageOfItsOwnLevels) {
  struct Row {
    const char* name;
    int level;
    int32_t first_row;  // a view starting this many rows into the level
  };
  const Row rows[] = {{"level 1", 1, 0}, {"level 3", 3, 0}, {"rows of level 2", 2, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The code a child exits with: 0 when the levels match a copy's.
    auto run = [&row]() -> int {
          auto extractor = MultiExtractor();
          auto noise = NoiseArgb(176, 128, 5);
          const HogImage image(128, 176, 4, noise.data());
          if (!extractor->SetImage(&image)) return 2;
          const HogImage& level = extractor->level(row.level);
          const int32_t rows = level.rows - row.first_row;
          std::vector<uint8_t> pixels(level.data + static_cast<size_t>(row.first_row) * level.cols * 4,
                                      level.data + static_cast<size_t>(level.rows) * level.cols * 4);
          const HogImage copy(rows, level.cols, 4, pixels.data());
          auto twin = MultiExtractor();
          if (!twin->SetImage(&copy)) return 3;
          const HogImage view(rows, level.cols, 4,
                              level.data + static_cast<size_t>(row.first_row) * level.cols * 4);
          const HogImage* given = row.first_row == 0 ? &level : &view;
          if (!extractor->SetImage(given)) return 4;
          for (int i = 1; i < 4; ++i) {
            const HogImage& a = extractor->level(i);
            const HogImage& b = twin->level(i);
            const size_t n = static_cast<size_t>(b.rows) * b.cols * 4;
            if (a.rows != b.rows || a.cols != b.cols ||
                (n > 0 && std::vector<uint8_t>(a.data, a.data + n) !=
                              std::vector<uint8_t>(b.data, b.data + n))) {
              return 10 + i;
            }
          }
          std::vector<float> got, want;
          extractor->ExtractFeatures(0, 0, 40, 40, &got);
          twin->ExtractFeatures(0, 0, 40, 40, &want);
          return got == want ? 0 : 1;
    };
    EXPECT_EXIT(exit(run()), ::testing::ExitedWithCode(0), "");
  }
}

TEST(HandMultiScaleExtractor, ScansAndGatedScans) {
  auto extractor = MultiExtractor();
  auto noise = NoiseArgb(176, 128, 9);
  const HogImage image(128, 176, 4, noise.data());
  ASSERT_TRUE(extractor->SetImage(&image));
  std::vector<float> weights(9473);
  for (size_t i = 0; i < weights.size(); ++i) weights[i] = float((i * 13) % 7) * 0.05f - 0.15f;
  HogClassifierList classifiers;
  classifiers.push_back(extractor->AddClassifier(weights, 82, 110, false));
  ASSERT_NE(classifiers[0], nullptr);
  EXPECT_EQ(extractor->AddClassifier(std::vector<float>(9472), 82, 110, false), nullptr);
  {
    // Sides whose float rounds to 2^31 are refused, not cast out of range,
    // though coarse cells leave the weights enough (in a child: they are
    // about 86 MB).
    HogExtractorParams coarse;
    coarse.multi_scale = true;
    coarse.cell_size = 1024;
    coarse.orientation_bins = 1;
    auto wide = MakeHogExtractor(coarse);
    TestLog refused;
    for (const int32_t side : {2147483584, INT32_MAX}) {
      auto add = [&] {
        const std::vector<float> enough(static_cast<size_t>(wide->FeatureLength(side, 0)) + 1);
        return wide->AddClassifier(enough, side, 0, false) == nullptr;
      };
      EXPECT_EXIT(exit(add() ? 0 : 1), ::testing::ExitedWithCode(0), "") << side;
    }
  }

  std::vector<HogCandidate> plain;
  extractor->Evaluate(classifiers[0].get(), &plain, -1e9f);
  ASSERT_EQ(plain.size(), 36u);  // x 0..88, y 0, 8, 16
  EXPECT_EQ(plain[1].x, 0);
  EXPECT_EQ(plain[1].y, 8);
  EXPECT_EQ(plain.back().x, 88);
  EXPECT_EQ(plain.back().y, 16);
  // The column-wise scan gives each window exactly its single score.
  for (const HogCandidate& p : plain) {
    HogCandidate single;
    extractor->EvaluateAt(classifiers[0].get(), p.x, p.y, -1e9f, &single);
    EXPECT_EQ(p.score, single.score) << p.x << "," << p.y;
  }
  // The total is the sum of the four per-scale scores; the threshold strict.
  HogCandidate c;
  EXPECT_TRUE(extractor->EvaluateAt(classifiers[0].get(), 8, 8, -1e9f, &c));
  EXPECT_FALSE(extractor->EvaluateAt(classifiers[0].get(), 8, 8, c.score, &c));
  EXPECT_FALSE(extractor->EvaluateAt(classifiers[0].get(), 8, 8, -1e9f, nullptr));
  std::vector<float> features;
  extractor->ExtractFeatures(8, 8, 82, 110, &features);
  double dot = weights.back();
  for (size_t i = 0; i < features.size(); ++i) dot += double(features[i]) * weights[i];
  EXPECT_NEAR(c.score, dot, 1e-3);

  // Gated scans: a map confirming every size finds what the plain scan
  // finds; an empty or missing map nothing, without reading past it.
  std::vector<HogCandidate> gated;
  extractor->EvaluateAll(classifiers, &gated, nullptr, -1e9f);
  EXPECT_TRUE(gated.empty());
  HogSizeMap empty_map;
  extractor->EvaluateAll(classifiers, &gated, &empty_map, -1e9f);
  extractor->EvaluateAllWithImageSizeMap(classifiers, &gated, &empty_map, -1e9f);
  EXPECT_TRUE(gated.empty());
  HogSizeMap frame_map;
  frame_map.values.assign(320 * 120, int32_t(110 * 1.3333334f));
  extractor->EvaluateAll(classifiers, &gated, &frame_map, -1e9f);
  EXPECT_EQ(gated.size(), plain.size());
  TestLog log;
  HogSizeMap image_map;
  image_map.values.assign(88 * 64, 82 * 3 / 4);
  gated.clear();
  extractor->EvaluateAllWithImageSizeMap(classifiers, &gated, &image_map, -1e9f);
  EXPECT_EQ(gated.size(), plain.size());
  EXPECT_EQ(log.Count("num evaluated: 36"), 1);
  image_map.values.resize(40);  // most indices now lie outside
  gated.clear();
  extractor->EvaluateAllWithImageSizeMap(classifiers, &gated, &image_map, -1e9f);
  EXPECT_LT(gated.size(), plain.size());

  // An image without pixels, however large it says it is, leaves nothing
  // to scan: no candidate and no grid of its stated size (in a child: the
  // grid of the largest asks for more memory than there is).
  for (const int32_t side : {176, INT32_MAX}) {
    auto scan = [&] {
      const HogImage no_pixels(side, side, 4, nullptr);
      if (!extractor->SetImage(&no_pixels)) return false;
      gated.clear();
      extractor->Evaluate(classifiers[0].get(), &gated, -1e9f);
      extractor->EvaluateAll(classifiers, &gated, &frame_map, -1e9f);
      extractor->EvaluateAllWithImageSizeMap(classifiers, &gated, &image_map, -1e9f);
      return gated.empty();
    };
    EXPECT_EXIT(exit(scan() ? 0 : 1), ::testing::ExitedWithCode(0), "") << side;
  }

  // An image with pixels whose stated side is negative, or near INT32_MAX
  // (its pixels never read: a side of one cell has no inner cells), has no
  // window to score: the plain scan took the window from INT32_MIN, the
  // gated ones stepped past INT32_MAX. The largest sides go through one
  // gated scan each (the rows of one, the columns of the other) with no
  // classifier, which walks the same grid at the least cost (the plain
  // scan's grid of 2^28 rows costs a gigabyte, and steps past nothing for
  // these windows). In a child each.
  enum Scans { kAll, kFrameMap, kImageMap };
  struct Side {
    const char* name;
    int32_t rows, cols;
    Scans scans;
  } sides[] = {
      {"negative rows", INT32_MIN, 176, kAll},
      {"negative columns", 128, INT32_MIN, kAll},
      {"rows near INT32_MAX", INT32_MAX, 8, kFrameMap},
      {"columns near INT32_MAX", 8, INT32_MAX, kImageMap},
  };
  const HogClassifierList none;
  for (const Side& side : sides) {
    SCOPED_TRACE(side.name);
    auto scan = [&] {
      const HogImage stated(side.rows, side.cols, 4, noise.data());
      (void)extractor->SetImage(&stated);
      gated.clear();
      if (side.scans == kAll) extractor->Evaluate(classifiers[0].get(), &gated, -1e9f);
      const HogClassifierList& scanned = side.scans == kAll ? classifiers : none;
      if (side.scans != kImageMap) extractor->EvaluateAll(scanned, &gated, &frame_map, -1e9f);
      if (side.scans != kFrameMap) {
        extractor->EvaluateAllWithImageSizeMap(scanned, &gated, &image_map, -1e9f);
      }
      return gated.empty();
    };
    EXPECT_EXIT(exit(scan() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace

// Callers built elsewhere reach the extractors through these slots: the
// seven operations, the destructor's two, then this library's two window
// scorers; the multi-scale extractor appends its two size-map evaluations.
TEST(HogExtractorSlots, VirtualOperationsKeepTheirOrder) {
  EXPECT_EQ(VtableSlotOf(&HogExtractor::SetImage), 0);
  EXPECT_EQ(VtableSlotOf(&HogExtractor::AddClassifier), 1);
  EXPECT_EQ(VtableSlotOf(&HogExtractor::Evaluate), 2);
  EXPECT_EQ(VtableSlotOf(&HogExtractor::EvaluateAll), 3);
  EXPECT_EQ(VtableSlotOf(&HogExtractor::EvaluateAt), 4);
  EXPECT_EQ(VtableSlotOf(&HogExtractor::ExtractFeatures), 5);
  EXPECT_EQ(VtableSlotOf(&HogExtractor::FeatureLength), 6);
  EXPECT_EQ(VtableSlotOf(&HogExtractor::ScoreWindows), 9);
  EXPECT_EQ(VtableSlotOf(&HogExtractor::ScoreWindowColumns), 10);
  EXPECT_EQ(VtableSlotOf(&MultiScaleHogExtractor::EvaluateAllWithFrameSizeMap), 11);
  EXPECT_EQ(VtableSlotOf(&MultiScaleHogExtractor::EvaluateAllWithImageSizeMap), 12);
}

}  // namespace effects
