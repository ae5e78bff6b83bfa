// The hand detection engine on one 176 x 128 frame (the size a 640 x 480
// frame is analysed at) beside OpenCV's Sobel + cartToPolar on the same
// frame: the gradient stage alone of a gradient-histogram detector. Ours is
// measured twice: the whole engine (four-scale feature maps, 22 classifiers
// scanned, grouping) and the single-scale feature map. Each iteration times
// ours and the peer back to back; the counters give the mean microseconds
// of each and ours / peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "effects/handengine/hogdetector.h"
#include "effects/handengine/hogextractor.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCols = 176;
constexpr int kRows = 128;

template <typename Fn>
double Micros(Fn&& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> v(static_cast<size_t>(kCols) * kRows * 4);
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kCols; ++x) {
      for (int c = 0; c < 4; ++c) {
        v[(static_cast<size_t>(y) * kCols + x) * 4 + c] =
            c == 3 ? 255
                   : static_cast<uint8_t>(128 + 90 * std::sin(0.11 * x * (c + 1) + 0.07 * y) +
                                          (x * y + c) % 23);
      }
    }
  }
  return v;
}

double Peer(const cv::Mat& frame, cv::Mat* dx, cv::Mat* dy, cv::Mat* mag, cv::Mat* angle) {
  return Micros([&] {
    cv::Sobel(frame, *dx, CV_32F, 1, 0);
    cv::Sobel(frame, *dy, CV_32F, 0, 1);
    cv::cartToPolar(*dx, *dy, *mag, *angle);
  });
}

void Report(benchmark::State& state, double ours, double peer) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["opencv_us"] = peer / n;
  state.counters["vs_opencv"] = ours / peer;
}

void BM_HandEngine(benchmark::State& state) {
  cv::setNumThreads(1);
  auto frame = Frame();
  const cv::Mat mat(kRows, kCols, CV_8UC4, frame.data());
  cv::Mat dx, dy, mag, angle;
  auto engine = effects::MakeDefaultHogDetector();
  auto* impl = static_cast<effects::HogDetectorImpl*>(engine.get());
  std::vector<effects::HogDetection> out;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    ours += Micros([&] {
      impl->DetectAtScale(0, frame.data(), kCols, kRows, 10, &out, nullptr, true, 1.0f);
    });
    peer += Peer(mat, &dx, &dy, &mag, &angle);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(angle.data);
  }
  Report(state, ours, peer);
}

void BM_HandFeatureMap(benchmark::State& state) {
  cv::setNumThreads(1);
  auto frame = Frame();
  const cv::Mat mat(kRows, kCols, CV_8UC4, frame.data());
  cv::Mat dx, dy, mag, angle;
  effects::SoftHogExtractor extractor{effects::HogExtractorParams()};
  const effects::HogImage image(kRows, kCols, 4, frame.data());
  double ours = 0, peer = 0;
  for (auto _ : state) {
    ours += Micros([&] { (void)extractor.SetImage(&image); });
    peer += Peer(mat, &dx, &dy, &mag, &angle);
    benchmark::DoNotOptimize(extractor.features().data());
    benchmark::DoNotOptimize(angle.data);
  }
  Report(state, ours, peer);
}

BENCHMARK(BM_HandEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandFeatureMap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
