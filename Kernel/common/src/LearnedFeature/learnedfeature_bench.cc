// The learned-feature library's inner loops beside their peers in one run,
// one thread: vlf_createIntImages (sums and squared sums) against OpenCV's
// cv::integral with both tables at 640x480 and 1280x720. Each iteration
// times ours and the peer back to back; the counters give the ratio (ours /
// peer). Then windows per second of the compact features at the
// landmarker's sizes (32x32: rectangle 9 stages of 201 atoms, quad 2 stages
// 10/20, wave 1 stage of 15 at 6 cols) over the windows of a noise frame,
// rejected at the first stage or passing every stage (no peer). Compiled
// with the library's own floating-point flags.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"

void LfBenchIntegral(const uint8_t* srcA, int wA, int hA, int32_t* sumA, double* sqrA);

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double Micros(F&& fA) {
  const auto start = Clock::now();
  fA();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

eim_ByteImage Picture(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  std::mt19937 rng(7);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(rng() & 0xff);
  return image;
}

// Args: width, height.
void BM_IntImages(benchmark::State& state) {
  const int32 w = static_cast<int32>(state.range(0)), h = static_cast<int32>(state.range(1));
  const eim_ByteImage source = Picture(w, h);
  eim_IntImage sums, squares;
  vlf_createIntImages(source, sums, squares);
  std::vector<int32_t> peerSums(static_cast<size_t>(w + 1) * (h + 1));
  std::vector<double> peerSquares(peerSums.size());
  double ours = 0, opencv = 0;
  for (auto _ : state) {
    ours += Micros([&] { vlf_createIntImages(source, sums, squares); });
    opencv += Micros([&] { LfBenchIntegral(source.data, w, h, peerSums.data(), peerSquares.data()); });
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["opencv_us"] = opencv / n;
  state.counters["vs_opencv"] = ours / opencv;
}

BENCHMARK(BM_IntImages)->Args({640, 480})->Args({1280, 720});

// Args: feature (0 rectangle, 1 quad, 2 wave), 1 when every stage passes
// (thresholds far below), 0 when the first stage rejects (far above).
void BM_CompactFeature(benchmark::State& state) {
  const bool pass = state.range(1) != 0;
  const float rej = pass ? -1e30f : 1e30f;
  vlf_CompactRectFeature rect = vlf_test::rectFeature(
      32, 32, {3, 4, 6, 9, 13, 20, 30, 46, 70}, std::vector<float>(9, rej), 1);
  vlf_CompactQuadFeature quad = vlf_test::quadFeature(32, 32, {10, 20}, {rej, rej}, 2);
  vlf_CompactWaveFeature wave = vlf_test::waveFeature(32, 32, 6, {15}, {rej}, 3);
  const vlf_Feature* features[] = {&rect, &quad, &wave};
  const vlf_Feature& feature = *features[state.range(0)];
  const eim_ByteImage frame = Picture(320, 240);
  ebs_IntArr sums, squares;
  vlf_Patch whole;
  whole.integralImages(frame, sums, squares);
  vlf_Patch window = whole;
  window.widthE = 32;
  window.heightE = 32;
  int64_t windows = 0;
  vlf_Opinion opinion;
  for (auto _ : state) {
    for (int32 y = 0; y + 32 <= 240; y += 2) {
      window.moveTo(0, y);
      do {
        opinion.reset();
        feature.evaluate(window, opinion);
        ++windows;
      } while (window.next());
    }
    benchmark::DoNotOptimize(opinion);
  }
  state.counters["windows_per_s"] = benchmark::Counter(static_cast<double>(windows), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_CompactFeature)
    ->ArgNames({"feature", "pass"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1});

}  // namespace

BENCHMARK_MAIN();
