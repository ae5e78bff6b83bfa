// The learned-feature library's inner loops beside their peers in one run,
// one thread: vlf_createIntImages (sums and squared sums) against OpenCV's
// cv::integral with both tables at 640x480 and 1280x720. Each iteration
// times ours and the peer back to back; the counters give the ratio (ours /
// peer). Then windows per second of the compact features at the
// landmarker's sizes (32x32: rectangle 9 stages of 201 atoms, quad 2 stages
// 10/20, wave 1 stage of 15 at 6 cols) over the windows of a noise frame,
// rejected at the first stage or passing every stage (no peer). Then the
// layer detector's process on a 640x480 frame with a landmarker-sized model
// (17 cascades of the three features, scan 12 x 12; the time per iteration
// is the time per face), with thresholds that reject every window at the
// first stage and that pass every stage (the most work). Compiled with the
// library's own floating-point flags.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"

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

// 17 nodes on an ellipse of a face's size, isotropic pair precisions.
vtp_Topology landmarkTopology() {
  vtp_Topology t;
  const int32 n = 17;
  t.posVecE.size(3 * n);
  for (int32 k = 0; k < n; ++k) {
    t.idArrE.append(k);
    const double a = 6.2831853 * k / n;
    t.posVecE[3 * k] = static_cast<float>(45 * std::cos(a));
    t.posVecE[3 * k + 1] = static_cast<float>(55 * std::sin(a));
    t.posVecE[3 * k + 2] = static_cast<float>(20 * std::cos(2 * a));
  }
  t.precVecE.size(3 * n * (n - 1));
  for (int32 p = 0; p < n * (n - 1) / 2; ++p) {
    const float w[6] = {0.05f, 0, 0, 0.05f, 0, 0.05f};
    for (int32 e = 0; e < 6; ++e) t.precVecE[6 * p + e] = w[e];
  }
  return t;
}

// Arg: 1 when every stage passes, 0 when the first stage rejects.
void BM_LayerDetector(benchmark::State& state) {
  vlf_init();
  const float rej = state.range(0) != 0 ? -1e30f : 1e30f;
  const vtp_Topology topology = landmarkTopology();
  vlf_LocalTopologyLayer layer;
  layer.topologyFitE.assign(vtp_TopologyFit());
  layer.refDistanceE.set(0, 8, 110.0f);
  for (int32 k = 0; k < 17; ++k) {
    const uint32 seed = 10 * static_cast<uint32>(k);
    vlf_Sequence cascade;
    cascade.add(vlf_test::rectFeature(32, 32, {3, 4, 6, 9, 13, 20, 30, 46, 70}, std::vector<float>(9, rej), seed + 1));
    cascade.add(vlf_test::quadFeature(32, 32, {10, 20}, {rej, rej}, seed + 2));
    cascade.add(vlf_test::waveFeature(32, 32, 6, {15}, {rej}, seed + 3));
    layer.featureSetE.set(k).assign(cascade);
  }
  vlf_LocalTopologyLayerDetector detector;
  detector.topologyE.assign(topology);
  ebs_IntAssoc assoc;
  assoc.add("Chin", 0);
  detector.idAssocE.assign(assoc);
  detector.mirrorPanE = false;
  detector.layerArrE.pushBack(layer);
  detector.initFeatures();
  const eim_ByteImage frame = Picture(640, 480);
  egp_SpatialGraph face = topology.graph();
  for (int32 k = 0; k < face.numberOfNodes(); ++k) {
    face.node(k).position.x = face.node(k).position.x * 1.2f + 320.0f;
    face.node(k).position.y = face.node(k).position.y * 1.2f + 240.0f;
  }
  egp_SpatialGraph out;
  for (auto _ : state) benchmark::DoNotOptimize(detector.process(frame, face, out));
}

BENCHMARK(BM_LayerDetector)->ArgName("pass")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
