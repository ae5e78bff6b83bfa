// The bit-feature scanning on one thread: the bit images of the whole scale
// ladder of a 640 x 480 frame (step 1.07177, radii 1/0 and 2/1) beside what
// OpenCV does for the same ladder (linear resize, two unnormalised box
// filters, a compare per scale); frames of a scan detector with a 3-stage
// cascade without and with a pre-scan of stride 2; and local searches of a
// 20-node local scan detector. Items are frames (ladders) or searches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/localscandetector.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/scanner.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/Graph/spatialnode.h"

int BitBenchOpenCvBits(const uint8_t* srcA, int wA, int hA, int dwA, int dhA, int outerA, int innerA);

namespace {

const int32 kWidth = 640;
const int32 kHeight = 480;
const float kStep = 1.07177f;

// A frame of smooth blobs and noise: bits of both values everywhere.
const eim_ByteImage& frame() {
  static const eim_ByteImage image = [] {
    eim_ByteImage out(kWidth, kHeight);
    std::mt19937 rng(5);
    for (int32 y = 0; y < kHeight; ++y) {
      for (int32 x = 0; x < kWidth; ++x) {
        out.row(y)[x] = static_cast<uint8>(((x / 7) * 29 + (y / 5) * 53 + static_cast<int32>(rng() % 40)) & 255);
      }
    }
    return out;
  }();
  return image;
}

vbf_BitParam radii(int32 outerA, int32 innerA) {
  vbf_BitParam p;
  p.outerRadiusE = outerA;
  p.innerRadiusE = innerA;
  return p;
}

void BM_BitImageLadder(benchmark::State& stateA) {
  vbf_init();
  const vbf_BitParam param = radii(static_cast<int32>(stateA.range(0)), static_cast<int32>(stateA.range(1)));
  vbf_Scanner scanner;
  scanner.maxScaleE = -1.0f;
  scanner.scaleStepE = kStep;
  int64_t scales = 0;
  for (auto _ : stateA) {
    scanner.assign(frame(), param);
    ++scales;
    while (scanner.nextScale()) ++scales;
    benchmark::DoNotOptimize(scanner.bandWord(0, 0));
  }
  stateA.counters["scales/frame"] = static_cast<double>(scales) / static_cast<double>(stateA.iterations());
  stateA.SetItemsProcessed(stateA.iterations());
}
BENCHMARK(BM_BitImageLadder)->Args({1, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_BitImageLadderOpenCv(benchmark::State& stateA) {
  const int outer = static_cast<int>(stateA.range(0)), inner = static_cast<int>(stateA.range(1));
  // The library's ladder: scales up to the limit 480 / 25.
  std::vector<float> scales;
  for (float s = 1.0f; s < static_cast<float>(kHeight) / 25.0f; s = kStep * s) scales.push_back(s);
  for (auto _ : stateA) {
    int bits = 0;
    for (float s : scales) {
      bits += BitBenchOpenCvBits(frame().row(0), kWidth, kHeight, static_cast<int>(static_cast<float>(kWidth) / s),
                                 static_cast<int>(static_cast<float>(kHeight) / s), outer, inner);
    }
    benchmark::DoNotOptimize(bits);
  }
  stateA.SetItemsProcessed(stateA.iterations());
}
BENCHMARK(BM_BitImageLadderOpenCv)->Args({1, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

vbf_CoverFeature cover(uint32 seedA, float weightA) {
  std::mt19937 rng(seedA);
  ebs_IntArr patterns;
  patterns.size(4 * 24);
  for (int32 i = 0; i < patterns.size(); ++i) patterns[i] = static_cast<int32>(rng());
  ebs_ShortArr thresholds;
  thresholds.size(4);
  ebs_FloatArr weights;
  weights.size(4);
  for (int32 i = 0; i < 4; ++i) {
    thresholds[i] = static_cast<int16>(270 + 10 * i);
    weights[i] = (i % 2 == 0 ? 1.0f : -0.5f) * weightA;
  }
  vbf_CoverFeature f;
  f.create(24, 32, patterns, thresholds, weights);
  return f;
}

void BM_ScanDetectorFrame(benchmark::State& stateA) {
  vbf_init();
  vbf_Cascade cascade;
  // Most windows fail the first stage, as in a real frame.
  for (uint32 s = 0; s < 3; ++s) cascade.add(cover(s + 1, 1.0f), 0.0f);
  vbf_ScanDetector detector;
  detector.add(vbf_BitParam(), cascade);
  detector.add(radii(2, 1), cover(9, 1.0f));
  detector.preScanStrideE = static_cast<int32>(stateA.range(0));
  detector.preScanLevelE = 1;
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  for (auto _ : stateA) benchmark::DoNotOptimize(detector.process(frame(), uls, act));
  stateA.SetItemsProcessed(stateA.iterations());
}
BENCHMARK(BM_ScanDetectorFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LocalSearch(benchmark::State& stateA) {
  vbf_init();
  vbf_LocalScanDetector detector;
  detector.patchWidthE = 24;
  detector.patchHeightE = 32;
  detector.scanWidthE = detector.scanHeightE = 10;
  egp_SpatialGraph model;
  ebs_ObjectArr features;
  detector.scanNodesE.size(20);
  for (int32 i = 0; i < 20; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(model.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(200.0f + 30.0f * static_cast<float>(i % 5), 150.0f + 35.0f * static_cast<float>(i / 5), 0);
    detector.scanNodesE[i] = ets_Float2DVec(node.position.x, node.position.y);
    features.pushBack(cover(100 + static_cast<uint32>(i), 1.0f));
  }
  detector.refGraphE.assign(model);
  detector.featureArrE.assign(features);
  detector.bitParamE.assign(vbf_BitParam());
  egp_SpatialGraph graph = model;
  graph.translateXY(ets_Float2DVec(3.0f, -2.0f), ebs_BitField(0xFFFFFFFFu));
  for (auto _ : stateA) {
    egp_SpatialGraph out;
    benchmark::DoNotOptimize(detector.process(frame(), graph, out));
  }
  stateA.SetItemsProcessed(stateA.iterations());
}
BENCHMARK(BM_LocalSearch)->Unit(benchmark::kMillisecond);

}  // namespace
