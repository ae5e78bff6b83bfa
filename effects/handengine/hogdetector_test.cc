#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "effects/handengine/handengine_testing.h"
#include "effects/handengine/handweights.h"
#include "effects/handengine/hogdetector.h"
#include "effects/testlog.h"
#include "testing/vtable_slot.h"

namespace effects {
namespace {

using handtest::GrayArgb;
using handtest::NoiseArgb;

// An engine over the hand windows whose classifiers have no weights but a
// bias equal to their index: on any frame a classifier scores its index.
std::unique_ptr<HogDetectorImpl> IndexBiasEngine() {
  static std::vector<HandWeight> weights;
  weights.clear();
  auto probe = MakeDefaultHogDetector();
  for (int i = 0; i < kHandClassifierCount; ++i) {
    const int h = kHandWindowHeights[i];
    weights.push_back({i, probe->extractor()->FeatureLength(int(h * 0.75), h), float(i)});
  }
  const HogDetectorTables tables{kHandWindowHeights, kHandWindowTypes, kHandClassifierCount,
                                 weights.data(), weights.size()};
  return MakeHogDetectorFromTables(tables, false, false, false);
}

TEST(HandEngineTables, WeightsFitTheWindows) {
  auto engine = MakeDefaultHogDetector();
  ASSERT_NE(engine, nullptr);
  const int bias_index[11] = {9472, 8160, 7072, 6336, 5376, 4384, 3904, 2880, 2752, 2336, 2240};
  const int widths[11] = {82, 76, 71, 66, 60, 54, 49, 45, 42, 39, 36};
  for (int i = 0; i < kHandClassifierCount; ++i) {
    const int h = kHandWindowHeights[i];
    EXPECT_EQ(int(h * 0.75), widths[i % 11]);
    EXPECT_EQ(engine->extractor()->FeatureLength(widths[i % 11], h), bias_index[i % 11]);
    EXPECT_EQ(kHandWindowTypes[i], i < 11 ? 1 : 2);
  }
  ASSERT_EQ(kHandClassifierWeightCount, 2386u);
  const HandWeight* w = kHandClassifierWeights;
  EXPECT_EQ(w[0].classifier, 0);
  EXPECT_EQ(w[0].feature, 16);
  EXPECT_EQ(w[0].weight, -0.17104930f);
  EXPECT_EQ(w[1].feature, 62);
  EXPECT_EQ(w[1].weight, 1.0586159f);
  EXPECT_EQ(w[2].feature, 96);
  EXPECT_EQ(w[2].weight, -0.73361284f);
  EXPECT_EQ(w[2385].classifier, 21);
  EXPECT_EQ(w[2385].feature, 2240);
  EXPECT_EQ(w[2385].weight, -10.588718f);
  int rows[kHandClassifierCount] = {};
  for (size_t e = 0; e < kHandClassifierWeightCount; ++e) {
    ++rows[w[e].classifier];
    if (e + 1 < kHandClassifierWeightCount && w[e + 1].classifier == w[e].classifier) {
      EXPECT_LT(w[e].feature, w[e + 1].feature);
    } else {
      EXPECT_EQ(w[e].feature, bias_index[w[e].classifier % 11]) << e;  // the bias closes it
    }
    if (e > 0) {
      EXPECT_LE(w[e - 1].classifier, w[e].classifier);
    }
  }
  for (int n : rows) {
    EXPECT_GE(n, 106);
    EXPECT_LE(n, 109);
  }
}

TEST(HandEngineTables, AnEntryOutsideItsVectorStopsTheConstruction) {
  const HandWeight bad_feature[] = {{0, 16, 1.0f}, {1, 8161, 1.0f}};
  const HandWeight bad_classifier[] = {{22, 0, 1.0f}};
  const HandWeight negative[] = {{3, -1, 1.0f}};
  for (const auto& [entries, n] : {std::pair{bad_feature, size_t(2)},
                                   std::pair{bad_classifier, size_t(1)},
                                   std::pair{negative, size_t(1)}}) {
    const HogDetectorTables tables{kHandWindowHeights, kHandWindowTypes, kHandClassifierCount,
                                   entries, n};
    EXPECT_THROW(MakeHogDetectorFromTables(tables, false, false, false), std::out_of_range);
  }
  const HandWeight at_bias[] = {{1, 8160, 1.0f}};
  const HogDetectorTables fits{kHandWindowHeights, kHandWindowTypes, kHandClassifierCount,
                               at_bias, 1};
  EXPECT_NE(MakeHogDetectorFromTables(fits, false, false, false), nullptr);
}

// A further table given to a built engine: refused or throwing, the engine
// is as it was (its largest window sets the analysed scale); taken, its
// windows are its own heights, not the first table's.
TEST(HandEngineTables, AFurtherTableOnABuiltEngine) {
  struct Row {
    const char* name;
    uint16_t height;
    int32_t type;
    HandWeight weight;
    size_t weight_count;
    enum { kRefused, kThrows, kTaken } outcome;
  };
  const Row rows[] = {
      {"a window without a feature length", 65535, 1, {}, 0, Row::kRefused},
      {"a weight outside its vector", 200, 1, {0, -1, 1.0f}, 1, Row::kThrows},
      {"a smaller left window", 60, 2, {}, 0, Row::kTaken},
  };
  const auto frame = NoiseArgb(320, 240, 3);
  // One row at a time: a failed assertion ends only its own row.
  auto check = [&frame](const Row& row) {
    std::vector<HogDetection> before, after;
    auto engine = IndexBiasEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->Detect(0, frame.data(), 320, 240, 10, &before));
    const HogDetectorTables tables{&row.height, &row.type, 1, &row.weight, row.weight_count};
    if (row.outcome == Row::kThrows) {
      EXPECT_THROW((void)engine->Build(tables), std::out_of_range);
    } else {
      EXPECT_EQ(engine->Build(tables), row.outcome == Row::kTaken);
    }
    EXPECT_EQ(engine->largest_window(), 110.0f);
    if (row.outcome == Row::kTaken) return;
    ASSERT_TRUE(engine->Detect(0, frame.data(), 320, 240, 10, &after));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].h, before[i].h);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(row);
  }
}

TEST(HandEngineTables, WeightsThatAreNoFiniteNumbersAreTaken) {
  // Weights that are no finite numbers are taken as the table gives them,
  // and frames are still analysed: a NaN bias, NaN and infinite features.
  const HandWeight not_finite[] = {{1, 8160, std::nanf("")},
                                   {2, 40, std::nanf("")},
                                   {3, 7, INFINITY},
                                   {3, 8, -INFINITY},
                                   {0, 9472, INFINITY}};
  auto taken = MakeHogDetectorFromTables(
      {kHandWindowHeights, kHandWindowTypes, kHandClassifierCount, not_finite, 5}, false, false,
      false);
  ASSERT_NE(taken, nullptr);
  const auto noise = NoiseArgb(320, 240, 3);
  std::vector<HogDetection> found;
  EXPECT_TRUE(taken->Detect(0, noise.data(), 320, 240, 10, &found));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].score, INFINITY);  // the infinite bias wins every window
}

TEST(HandEngine, ScaleAnalysedFrameAndBufferReuse) {
  auto engine = IndexBiasEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->largest_window(), 110.0f);
  EXPECT_EQ(110.0f / (480.0f * 0.85f), 0.26960784f);
  auto frame = NoiseArgb(640, 480, 1);
  std::vector<HogDetection> out;
  EXPECT_TRUE(engine->Detect(0, frame.data(), 640, 480, 10, &out));
  EXPECT_EQ(engine->scaled_frame().cols, 176);
  EXPECT_EQ(engine->scaled_frame().rows, 128);
  // Every window scores its classifier's index: the strongest group leads.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].score, 21.0f);
  EXPECT_TRUE(out[0].is_left);
  const uint8_t* buffer = engine->scaled_frame().data;
  EXPECT_TRUE(engine->Detect(1, frame.data(), 640, 480, 10, &out));
  EXPECT_EQ(engine->scaled_frame().data, buffer);
  // Three-byte frames are expanded; a 320 x 240 frame needs a new buffer.
  std::vector<uint8_t> rgb(320 * 240 * 3, 60);
  EXPECT_TRUE(engine->Detect(2, rgb.data(), 320, 240, 10, &out));
  EXPECT_EQ(engine->scaled_frame().cols, 176);
  EXPECT_EQ(engine->scaled_frame().channels, 4);
  // Gray frames are refused by the extractor, and so is every code but 0 to
  // 2, which is taken as one byte a pixel.
  TestLog log;
  std::vector<uint8_t> gray(640 * 480, 60);
  for (int format : {3, 7, -1}) {
    SCOPED_TRACE(format);
    log.Clear();
    EXPECT_FALSE(engine->Detect(format, gray.data(), 640, 480, 10, &out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(log.Count("four bytes a pixel"), 1);
  }
  // A frame 7 rows tall is enlarged to 128 rows and analysed; 7 columns
  // become 8, where no window fits; a frame without pixels is refused.
  EXPECT_TRUE(engine->Detect(0, frame.data(), 100, 7, 10, &out));
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(engine->scaled_frame().rows, 128);
  EXPECT_FALSE(engine->Detect(0, frame.data(), 7, 100, 10, &out));
  EXPECT_EQ(engine->scaled_frame().cols, 8);
  EXPECT_FALSE(engine->Detect(0, frame.data(), 0, 0, 10, &out));
  EXPECT_TRUE(out.empty());
  // Limit 0: nothing out, but windows were found.
  EXPECT_TRUE(engine->Detect(0, frame.data(), 640, 480, 0, &out));
  EXPECT_TRUE(out.empty());
}

// A frame given in the engine's own scaled buffer (which it hands out) is
// scaled into that buffer. Unmended, a new size freed the buffer before it
// was read.
TEST(HandEngine, FrameInItsOwnScaledBuffer) {
  struct Row {
    const char* name;
    float scale;
  };
  const Row rows[] = {{"a smaller size", 0.5f}, {"a larger size", 1.5f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The code a child exits with: 0 when the detections match a copy's.
    auto run = [&row]() -> int {
      auto engine = MakeDefaultHogDetector();
      auto* impl = static_cast<HogDetectorImpl*>(engine.get());
      auto frame = NoiseArgb(640, 480, 3);
      std::vector<HogDetection> out, want;
      (void)impl->Detect(0, frame.data(), 640, 480, 10, &out);
      const HogImage& scaled = impl->scaled_frame();
      const int32_t w = scaled.cols, h = scaled.rows;
      const std::vector<uint8_t> copy(scaled.data, scaled.data + static_cast<size_t>(w) * h * 4);
      auto twin = MakeDefaultHogDetector();
      auto* twin_impl = static_cast<HogDetectorImpl*>(twin.get());
      const bool want_found =
          twin_impl->DetectAtScale(0, copy.data(), w, h, 10, &want, nullptr, true, row.scale);
      const bool found =
          impl->DetectAtScale(0, scaled.data, w, h, 10, &out, nullptr, true, row.scale);
      if (found != want_found || out.size() != want.size()) return 1;
      for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].x != want[i].x || out[i].y != want[i].y || out[i].score != want[i].score) {
          return 2;
        }
      }
      return 0;
    };
    EXPECT_EXIT(exit(run()), ::testing::ExitedWithCode(0), "");
  }
}

// Engines laid out elsewhere call through these slots: the two Detect,
// ScoreDetections, the destructor's two, extractor, then the
// implementation's own two.
TEST(HandEngine, VirtualOperationsKeepTheirSlots) {
  using Detect7 = bool (HogDetector::*)(int32_t, const uint8_t*, int32_t, int32_t, int32_t,
                                        std::vector<HogDetection>*, bool);
  using Detect6 = bool (HogDetector::*)(int32_t, const uint8_t*, int32_t, int32_t, int32_t,
                                        std::vector<HogDetection>*);
  EXPECT_EQ(VtableSlotOf(static_cast<Detect7>(&HogDetector::Detect)), 0);
  EXPECT_EQ(VtableSlotOf(static_cast<Detect6>(&HogDetector::Detect)), 1);
  EXPECT_EQ(VtableSlotOf(&HogDetector::ScoreDetections), 2);
  EXPECT_EQ(VtableSlotOf(&HogDetector::extractor), 5);
  EXPECT_EQ(VtableSlotOf(&HogDetectorImpl::DetectAtScale), 6);
  EXPECT_EQ(VtableSlotOf(&HogDetectorImpl::RescoreWithBestClassifier), 7);
  EXPECT_EQ(VtableSlotOf(&HogDetectorImpl::ScoreDetectionsScaledMedian), -1);
}

// An engine that overrides the scale step sees every detection pass
// through it, the six-argument Detect included.
TEST(HandEngine, DetectReachesAnOverriddenScaleStep) {
  class Counting : public HogDetectorImpl {
   public:
    Counting() : HogDetectorImpl(false, false, false) {}
    bool DetectAtScale(int32_t format, const uint8_t* pixels, int32_t width, int32_t height,
                       int32_t limit, std::vector<HogDetection>* out, const HogSizeMap* size_map,
                       bool merge, float scale) override {
      ++calls;
      last_scale = scale;
      return HogDetectorImpl::DetectAtScale(format, pixels, width, height, limit, out, size_map,
                                            merge, scale);
    }
    int calls = 0;
    float last_scale = 0.0f;
  };
  Counting engine;
  const HogDetectorTables tables{kHandWindowHeights, kHandWindowTypes, kHandClassifierCount,
                                 kHandClassifierWeights, kHandClassifierWeightCount};
  ASSERT_TRUE(engine.Build(tables));
  HogDetector& base = engine;
  auto frame = NoiseArgb(640, 480, 1);
  std::vector<HogDetection> out;
  base.Detect(0, frame.data(), 640, 480, 10, &out);
  base.Detect(0, frame.data(), 640, 480, 10, &out, false);
  EXPECT_EQ(engine.calls, 2);
  EXPECT_EQ(engine.last_scale, 0.26960784f);
}

TEST(HandEngine, GroupingMapsBackAndMerges) {
  const float scale = 0.26960784f;
  std::vector<HogCandidate> one = {{10, 20, 36, 48, 1.0f, false}};
  std::vector<HogDetection> out;
  EXPECT_TRUE(GroupCandidates(&one, scale, 10, true, &out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].x, 37);
  EXPECT_EQ(out[0].y, 74);
  EXPECT_EQ(out[0].w, 133);
  EXPECT_EQ(out[0].h, 178);

  // The second shares only an edge with the first; the third lies inside
  // it; the fourth stands apart.
  const std::vector<HogCandidate> base = {{0, 0, 40, 40, 3.0f, false},
                                          {40, 0, 40, 40, 2.0f, true},
                                          {8, 8, 16, 16, 1.5f, false},
                                          {200, 200, 40, 40, 1.0f, false}};
  auto candidates = base;
  EXPECT_TRUE(GroupCandidates(&candidates, 1.0f, 10, true, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].merged, 2);
  EXPECT_FLOAT_EQ(out[0].average_x, (0 + 40 + 8) / 3.0f);
  EXPECT_FLOAT_EQ(out[0].average_w, (40 + 40 + 16) / 3.0f);
  EXPECT_EQ(out[0].x, 0);  // the first window's box stays
  EXPECT_EQ(out[1].x, 200);
  EXPECT_EQ(out[1].merged, 0);
  candidates = base;
  EXPECT_TRUE(GroupCandidates(&candidates, 1.0f, 10, false, &out));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(out[0].is_seed);
  EXPECT_FALSE(out[1].is_seed);
  EXPECT_TRUE(out[1].is_left);
  EXPECT_FALSE(out[2].is_seed);
  EXPECT_EQ(out[1].merged, 0);
  EXPECT_TRUE(out[3].is_seed);
  candidates = base;
  EXPECT_TRUE(GroupCandidates(&candidates, 1.0f, 0, true, &out));
  EXPECT_TRUE(out.empty());
  std::vector<HogCandidate> none;
  EXPECT_FALSE(GroupCandidates(&none, 1.0f, 10, true, &out));

  // Scales that map no window to pixels are refused; boxes at the ends of
  // int32 group without overflow, held at the ends of the type.
  for (float scale : {0.0f, -1.0f, std::nanf(""), 1e-39f}) {
    candidates = base;
    EXPECT_FALSE(GroupCandidates(&candidates, scale, 10, true, &out)) << scale;
    EXPECT_TRUE(out.empty());
  }
  const int32_t hi = std::numeric_limits<int32_t>::max();
  candidates = {{hi, hi, hi, hi, 2.0f, false}, {hi - 1, 0, hi, 8, 1.0f, false}};
  EXPECT_TRUE(GroupCandidates(&candidates, 1.0f, 10, true, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].x, hi);
  EXPECT_EQ(out[0].w, hi);
  EXPECT_EQ(out[1].y, 0);
}

TEST(HandRescoring, BestClassifierByHeightAndSide) {
  auto engine = IndexBiasEngine();
  auto frame = GrayArgb(320, 240, [](int, int) { return 80; });
  auto detection = [](int h, bool left) {
    HogDetection d;
    d.x = 40;
    d.y = 30;
    d.w = h * 3 / 4;
    d.h = h;
    d.is_left = left;
    d.score = 5.0f;
    return d;
  };
  std::vector<HogDetection> list = {detection(100, true), detection(84, false),
                                    detection(0, false), detection(48, true)};
  EXPECT_TRUE(engine->ScoreDetections(0, frame.data(), 320, 240, &list));
  EXPECT_EQ(list[0].score, 12.0f);  // left, height 102
  EXPECT_EQ(list[1].score, 3.0f);   // right, 88 before 80
  EXPECT_EQ(list[2].score, -10.0f);
  EXPECT_EQ(list[3].score, 21.0f);
  EXPECT_EQ(list[1].x, 40);  // only scores change

  // Detections at the ends of int32: their windows lie off the frame and
  // score as any window there does.
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t x, y, w;
  } far[] = {{hi, 30, 75}, {hi, 30, hi}, {lo, lo, 75}, {40, hi, 75}, {-2147483600, 30, 0}};
  for (const auto& f : far) {
    std::vector<HogDetection> one = {detection(100, true)};
    one[0].x = f.x;
    one[0].y = f.y;
    one[0].w = f.w;
    EXPECT_TRUE(engine->ScoreDetections(0, frame.data(), 320, 240, &one));
    EXPECT_EQ(one[0].score, 12.0f) << f.x << " " << f.y << " " << f.w;
  }

  std::vector<HogDetection> flat = {detection(0, false), detection(0, true)};
  EXPECT_FALSE(engine->ScoreDetections(0, frame.data(), 320, 240, &flat));
  EXPECT_EQ(flat[0].score, 5.0f);
  std::vector<HogDetection> empty;
  EXPECT_TRUE(engine->ScoreDetections(0, frame.data(), 320, 240, &empty));
  EXPECT_FALSE(engine->ScoreDetections(0, frame.data(), 320, 240, nullptr));
  // Gray frames cannot be analysed: nothing is rescored.
  std::vector<uint8_t> gray(320 * 240, 80);
  TestLog log;
  EXPECT_FALSE(engine->ScoreDetections(3, gray.data(), 320, 240, &list));
  EXPECT_EQ(list[0].score, 12.0f);
}

TEST(HandRescoring, MedianAndTheScaledMedianRefusal) {
  EXPECT_EQ(FindMedianDetection({{0, 0}, {10, 10}, {20, 20}, {30, 30}, {40, 40}}), 2u);
  EXPECT_EQ(FindMedianDetection({{0, 0}, {10, 0}, {20, 0}, {30, 0}}), 2u);
  EXPECT_EQ(FindMedianDetection({{7, 9}}), 0u);
  // Far-apart corners: the squares need 64 bits.
  EXPECT_EQ(FindMedianDetection({{-100000, 0}, {100000, 0}, {100000, 10}}), 1u);

  auto engine = MakeMedianScoringHogDetector();
  std::vector<uint8_t> gray(320 * 240, 80);
  HogDetection d;
  d.h = 60;
  std::vector<HogDetection> list = {d};
  // The refusal is written to standard output, the process goes on.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(engine->ScoreDetections(3, gray.data(), 320, 240, &list));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ScoreDetectionsScaledMedian::ERROR\n");
  EXPECT_EQ(list[0].score, 0.0f);
}

}  // namespace
}  // namespace effects
