// The pose-feature library's hot paths beside their peers, in one run:
// - the summed-area-table scanner's whole scale ladder (halving, 16.16
//   resampling with border, pixel and squared-pixel tables) of a 640 x 480
//   and a 1280 x 720 frame, beside cv::resize (bilinear) plus cv::integral
//   with squared sums at the same scales (with OpenCV's imgproc at hand);
// - a 20-stage compact rectangle cascade on every window of a 640 x 480
//   table (window by window, and prepared for the table's row width as the
//   detectors use it), beside a plain integer loop evaluating the same
//   rectangles on cv::integral's output.
// The goal is each pair within 1.5x; read the ratio from the two times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_bench_cascade.h"

#ifdef POSEFEATURE_BENCH_OPENCV
void PoseBenchResizeIntegral(const uint8_t* srcA, int wA, int hA, int outWA, int outHA);
void PoseBenchIntegral(const uint8_t* srcA, int wA, int hA, int32_t* sumsA);
#endif

namespace {

using vpf_bench::compactCascade;
using vpf_bench::frame;
using vpf_bench::kPatch;

vpf_SatScanner ladderScanner() {
  vpf_SatScanner s;
  s.patchWidthE = s.patchHeightE = kPatch;
  s.maxScaleE = -1.0f;
  s.scaleStepE = 1.1f;
  return s;
}

void ScannerLadder(benchmark::State& stateA) {
  const int w = static_cast<int>(stateA.range(0));
  const int h = w * 9 / 16 == 720 ? 720 : 480;
  const eim_ByteImage image = frame(w, h);
  const vpf_SatScanner scanner = ladderScanner();
  int scales = 0;
  for (auto _ : stateA) {
    scanner.assign(image, ets_IntRect());
    scales = 1;
    while (scanner.nextScale()) ++scales;
    benchmark::DoNotOptimize(scanner.sat().data);
  }
  stateA.counters["scales"] = scales;
}
BENCHMARK(ScannerLadder)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);

#ifdef POSEFEATURE_BENCH_OPENCV
void OpenCVLadder(benchmark::State& stateA) {
  const int w = static_cast<int>(stateA.range(0));
  const int h = w * 9 / 16 == 720 ? 720 : 480;
  const eim_ByteImage image = frame(w, h);
  // The scanner's own schedule of scales and work sizes.
  const vpf_SatScanner scanner = ladderScanner();
  std::vector<std::pair<int, int>> sizes;
  scanner.assign(image, ets_IntRect());
  do {
    sizes.emplace_back(scanner.workWidth(), scanner.workHeight());
  } while (scanner.nextScale());
  for (auto _ : stateA) {
    for (const auto& [sw, sh] : sizes) PoseBenchResizeIntegral(image.data, w, h, sw, sh);
  }
  stateA.counters["scales"] = static_cast<double>(sizes.size());
}
BENCHMARK(OpenCVLadder)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);
#endif

void CompactCascade(benchmark::State& stateA) {
  const eim_ByteImage image = frame(640, 480);
  vpf_SatScanner scanner = ladderScanner();
  scanner.assign(image, ets_IntRect());
  const vpf_CompactRectFeature feature = compactCascade();
  const uint32* table = reinterpret_cast<const uint32*>(scanner.sat().data);
  const int32 row = scanner.sat().widthE;
  const int32 lastX = scanner.workWidth() - kPatch, lastY = scanner.workHeight() - kPatch;
  for (auto _ : stateA) {
    float sum = 0.0f;
    for (int32 y = 0; y < lastY; ++y) {
      for (int32 x = 0; x < lastX; ++x) sum += feature.activity(table + y * row + x, row, 0.02f);
    }
    benchmark::DoNotOptimize(sum);
  }
  stateA.counters["windows/s"] =
      benchmark::Counter(static_cast<double>(lastX) * lastY, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CompactCascade)->Unit(benchmark::kMillisecond);

// The same windows through the cascade prepared for the table's row width,
// as the detectors score a scale.
void CompactCascadePrepared(benchmark::State& stateA) {
  const eim_ByteImage image = frame(640, 480);
  vpf_SatScanner scanner = ladderScanner();
  scanner.assign(image, ets_IntRect());
  const vpf_CompactRectFeature feature = compactCascade();
  const uint32* table = reinterpret_cast<const uint32*>(scanner.sat().data);
  const int32 row = scanner.sat().widthE;
  const int32 lastX = scanner.workWidth() - kPatch, lastY = scanner.workHeight() - kPatch;
  for (auto _ : stateA) {
    const vpf_CompactRectFeature::Prepared cascade(feature, row);
    float sum = 0.0f;
    for (int32 y = 0; y < lastY; ++y) {
      for (int32 x = 0; x < lastX; ++x) sum += cascade.activity(table + y * row + x, 0.02f);
    }
    benchmark::DoNotOptimize(sum);
  }
  stateA.counters["windows/s"] =
      benchmark::Counter(static_cast<double>(lastX) * lastY, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CompactCascadePrepared)->Unit(benchmark::kMillisecond);

#ifdef POSEFEATURE_BENCH_OPENCV
void PlainCascadeOnOpenCV(benchmark::State& stateA) {
  const eim_ByteImage image = frame(640, 480);
  const int w = 640 - 1, h = 480 - 1;  // the scanner's work size at scale 1
  std::vector<int32_t> sums(static_cast<size_t>(w + 1) * (h + 1));
  PoseBenchIntegral(image.data, w, h, sums.data());
  const int row = w + 1;
  const vpf_bench::PlainCascade cascade(row);
  const int lastX = w - kPatch, lastY = h - kPatch;
  for (auto _ : stateA) {
    int64_t total = 0;
    for (int y = 0; y < lastY; ++y) {
      for (int x = 0; x < lastX; ++x) total += cascade.score(sums.data() + y * row + x);
    }
    benchmark::DoNotOptimize(total);
  }
  stateA.counters["windows/s"] =
      benchmark::Counter(static_cast<double>(lastX) * lastY, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PlainCascadeOnOpenCV)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  vpf_init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
