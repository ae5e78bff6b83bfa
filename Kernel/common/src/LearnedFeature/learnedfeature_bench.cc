// The learned-feature library's inner loops beside their peers in one run,
// one thread: vlf_createIntImages (sums and squared sums) against OpenCV's
// cv::integral with both tables at 640x480 and 1280x720. Each iteration
// times ours and the peer back to back; the counters give the ratio (ours /
// peer). Compiled with the library's own floating-point flags.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"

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

}  // namespace

BENCHMARK_MAIN();
