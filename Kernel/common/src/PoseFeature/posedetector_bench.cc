// The pose detectors' hot paths beside plain references, in one run:
// - vpf_SatDetector::process with a 20-stage compact cascade (24 x 24,
//   scale step 1.1, minimum contrast 1, no suppression) on 640 x 480 and
//   1280 x 720 frames,
//   beside a reference that builds the same scales with cv::resize and
//   cv::integral and evaluates the same rectangles with plain integer code
//   on the same windows (with OpenCV's imgproc at hand); frames per second;
// - the bit-image scanner's bits of every scale of a 640 x 480 frame beside
//   a box-mean reference on cv::integral at the same work sizes;
// - one local pose detector search (40 scan nodes with the 20-stage compact
//   cascade, 16 x 16 search range each) on a 640 x 480 frame: time only.
// The goal is each pair within 1.5x; read the ratio from the two times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/scanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_bench_cascade.h"

#ifdef POSEDETECTOR_BENCH_OPENCV
void PoseDetectorBenchTables(const uint8_t* srcA, int wA, int hA, int outWA, int outHA, const int32_t** sumsA,
                             const double** squaresA);
void PoseDetectorBenchIntegral(const uint8_t* srcA, int wA, int hA, int32_t* sumsA);
#endif

namespace {

using vpf_bench::compactCascade;
using vpf_bench::frame;
using vpf_bench::kPatch;

vpf_SatDetector detector() {
  vpf_SatDetector d;
  d.featureE.assign(compactCascade());
  d.scaleStepE = 1.1f;
  d.minContrastE = 1.0f;
  d.borderWidthE = d.borderHeightE = 0;
  // Every window passes this cascade (both sides do the full work), which
  // no trained cascade does: greedy suppression over hundreds of thousands
  // of finds would dominate, so it is left out here.
  d.overlapThrE = 1.0f;
  return d;
}

int heightOf(int wA) { return wA == 1280 ? 720 : 480; }

void SatDetectorProcess(benchmark::State& stateA) {
  const int w = static_cast<int>(stateA.range(0));
  const eim_ByteImage image = frame(w, heightOf(w));
  const vpf_SatDetector d = detector();
  vde_DetInfoArr found;
  for (auto _ : stateA) {
    d.process(image, ets_IntRect(), found);
    benchmark::DoNotOptimize(found.size());
  }
  stateA.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SatDetectorProcess)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);

#ifdef POSEDETECTOR_BENCH_OPENCV
void OpenCVReferenceDetector(benchmark::State& stateA) {
  const int w = static_cast<int>(stateA.range(0)), h = heightOf(w);
  const eim_ByteImage image = frame(w, h);
  // The detector's own scales and work sizes.
  const vpf_SatDetector d = detector();
  vde_DetInfoArr found;
  d.process(image, ets_IntRect(), found);
  std::vector<std::pair<int, int>> sizes;
  d.scannerE.assign(image, ets_IntRect());
  do {
    sizes.emplace_back(d.scannerE.workWidth(), d.scannerE.workHeight());
  } while (d.scannerE.nextScale());
  const double minVar = static_cast<double>(kPatch * kPatch) * (kPatch * kPatch);
  for (auto _ : stateA) {
    int64_t total = 0;
    for (const auto& [sw, sh] : sizes) {
      const int32_t* sums = nullptr;
      const double* squares = nullptr;
      PoseDetectorBenchTables(image.data, w, h, sw, sh, &sums, &squares);
      const int row = sw + 1;
      const vpf_bench::PlainCascade cascade(row);
      const int corner = kPatch * row + kPatch;
      for (int y = 0; y < sh - kPatch; ++y) {
        for (int x = 0; x < sw - kPatch; ++x) {
          const int k = y * row + x;
          const double s = sums[k] - sums[k + kPatch] - sums[k + kPatch * row] + sums[k + corner];
          const double q = squares[k] - squares[k + kPatch] - squares[k + kPatch * row] + squares[k + corner];
          if (!(kPatch * kPatch * q - s * s > minVar)) continue;
          total += cascade.score(sums + k);
        }
      }
    }
    benchmark::DoNotOptimize(total);
  }
  stateA.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  stateA.counters["scales"] = static_cast<double>(sizes.size());
}
BENCHMARK(OpenCVReferenceDetector)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);
#endif

vpf_Scanner bitScanner() {
  vpf_Scanner s;
  s.maxScaleE = -1.0f;
  s.scaleStepE = 1.1f;
  return s;
}

void BitImageLadder(benchmark::State& stateA) {
  const eim_ByteImage image = frame(640, 480);
  const vpf_Scanner s = bitScanner();
  vbf_BitParam radii;
  radii.outerRadiusE = 2;
  radii.innerRadiusE = 0;
  for (auto _ : stateA) {
    s.assign(image, radii);
    while (s.nextScale()) benchmark::DoNotOptimize(s.columns());
  }
}
BENCHMARK(BitImageLadder)->Unit(benchmark::kMillisecond);

#ifdef POSEDETECTOR_BENCH_OPENCV
// The same scales: resize and integral, then the outer and inner box sums
// per pixel compared as O e^2 < I d^2, the bits packed 32 rows a word.
void OpenCVBitImageLadder(benchmark::State& stateA) {
  const eim_ByteImage image = frame(640, 480);
  const vpf_Scanner s = bitScanner();
  vbf_BitParam radii;
  radii.outerRadiusE = 2;
  radii.innerRadiusE = 0;
  std::vector<std::pair<int, int>> sizes;
  s.assign(image, radii);
  do {
    sizes.emplace_back(s.workWidth(), s.workHeight());
  } while (s.nextScale());
  std::vector<uint32_t> words;
  for (auto _ : stateA) {
    for (const auto& [sw, sh] : sizes) {
      const int32_t* sums = nullptr;
      const double* squares = nullptr;
      PoseDetectorBenchTables(image.data, 640, 480, sw, sh, &sums, &squares);
      const int row = sw + 1;
      words.assign(static_cast<size_t>(sw) * ((sh + 31) / 32), 0u);
      for (int y = 2; y < sh - 2; ++y) {
        for (int x = 2; x < sw - 2; ++x) {
          const uint32_t outer = static_cast<uint32_t>(sums[(y + 3) * row + x + 3] - sums[(y - 2) * row + x + 3] -
                                                       sums[(y + 3) * row + x - 2] + sums[(y - 2) * row + x - 2]);
          const uint32_t inner = static_cast<uint32_t>(sums[(y + 1) * row + x + 1] - sums[y * row + x + 1] -
                                                       sums[(y + 1) * row + x] + sums[y * row + x]);
          if (outer < inner * 25u) words[static_cast<size_t>(y / 32) * sw + x] |= 1u << (y & 31);
        }
      }
      benchmark::DoNotOptimize(words.data());
    }
  }
}
BENCHMARK(OpenCVBitImageLadder)->Unit(benchmark::kMillisecond);
#endif

// 40 nodes on a circle of radius 120 about the frame's centre, each also a
// scan node; the input graph is the reference moved by (3, -2).
egp_SpatialGraph circle(float dxA, float dyA) {
  egp_SpatialGraph g;
  g.numberOfNodes(40);
  for (int32 i = 0; i < 40; ++i) {
    const double a = 2.0 * M_PI * i / 40.0;
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(static_cast<float>(320.0 + 120.0 * std::cos(a)) + dxA,
                                        static_cast<float>(240.0 + 120.0 * std::sin(a)) + dyA, 0.0f);
  }
  return g;
}

void LocalDetectorSearch(benchmark::State& stateA) {
  const eim_ByteImage image = frame(640, 480);
  vpf_LocalDetector d;
  d.patchWidthE = d.patchHeightE = kPatch;
  d.scanWidthE = d.scanHeightE = 16;
  d.minContrastE = 1.0f;
  const egp_SpatialGraph ref = circle(0.0f, 0.0f);
  d.refGraphE.assign(ref);
  ebs_ObjectArr features;
  const vpf_CompactRectFeature cascade = compactCascade();
  for (int32 i = 0; i < 40; ++i) {
    d.nodePosArrE.add(ets_Float2DVec(ref.node(i).position.x, ref.node(i).position.y));
    d.statusListE.append(ebs_String("finished"));
    d.labelListE.append(ebs_String(""));
    d.remarkListE.append(ebs_String(""));
    features.pushBack(cascade);
  }
  d.featureArrE.assign(features);
  const egp_SpatialGraph in = circle(3.0f, -2.0f);
  egp_SpatialGraph out;
  for (auto _ : stateA) benchmark::DoNotOptimize(d.process(image, in, out));
}
BENCHMARK(LocalDetectorSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  vpf_init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
