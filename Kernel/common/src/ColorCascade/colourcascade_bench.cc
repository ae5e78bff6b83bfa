// colourcascade_bench: the colour cascade library's costs.
// - TileAndIntegrals/<scale x 100>: the colour image of a whole 640 x 480
//   frame at scale 0.75, 1.5 or 3 and both its integral images, as the scan
//   makes them for every tile; beside it (when built with OpenCV) cv::resize
//   of the 3-channel frame (linear up to scale 1, area above) plus
//   cv::integral with squared sums. Goal: within 2x of OpenCV.
// - Evaluate/<quad|rect|wave>: evaluations a second of a synthetic 3-stage
//   cascade of 10 atoms a stage on 24 x 24 windows whose thresholds never
//   reject (every atom runs). Reported, no peer.
// - EvaluateSequence: the same with a sequence of three one-stage quad
//   cascades of 10 atoms each (the sequence's own cost over the quad's:
//   every member looked up and run on every window). Reported, no peer.
// - Process/<without|with pre channels|sequence>: a whole-frame scan of a
//   640 x 480 frame with a synthetic model; the third holds the model as a
//   sequence of its one-stage front and the whole model. Reported, no peer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/ColorCascade/precisiondetector.h"
#include "Kernel/common/src/ColorCascade/quadfeature.h"
#include "Kernel/common/src/ColorCascade/rectfeature.h"
#include "Kernel/common/src/ColorCascade/sequence.h"
#include "Kernel/common/src/ColorCascade/wavefeature.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

#ifdef COLOURCASCADE_BENCH_OPENCV
void ColourBenchResizeIntegral(const uint8_t* srcA, int wA, int hA, int outWA, int outHA, bool areaA);
#endif

namespace {

const int32 kWidth = 640;
const int32 kHeight = 480;

uint8 pixel(uint32 iA, uint32 saltA) { return static_cast<uint8>(((iA * 2654435761u) ^ saltA) >> 24); }

const eim_SegmLCByteImage& frame() {
  static const eim_SegmLCByteImage image = [] {
    vcf_init();
    eim_SegmLCByteImage out(kWidth, kHeight, 0, false);
    for (uint32 i = 0; i < static_cast<uint32>(kWidth * kHeight); ++i) {
      out.yImage().data[i] = pixel(i, 0);
      out.uvImage().data[i] = ebs_UV(pixel(i, 0x5a5a5a5a), pixel(i, 0x12345678));
    }
    return out;
  }();
  return image;
}

void TileAndIntegrals(benchmark::State& stateA) {
  const float scale = static_cast<float>(stateA.range(0)) / 100.0f;
  const eim_SegmLCByteImage& image = frame();
  vcf_Image3C tile;
  ebs_IntArr work;
  eim_IntImage lin, sqr;
  for (auto _ : stateA) {
    tile.create(image, 0, scale, 0, 0, 0.0f, ets_IntRect(0, 0, kWidth, kHeight), vcf_YUV0, work);
    tile.integralImages(lin, sqr);
    benchmark::DoNotOptimize(lin.data);
  }
  stateA.counters["out_px"] = static_cast<double>(tile.widthE) * tile.heightE;
}
BENCHMARK(TileAndIntegrals)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

#ifdef COLOURCASCADE_BENCH_OPENCV
void OpenCVResizeIntegral(benchmark::State& stateA) {
  const float scale = static_cast<float>(stateA.range(0)) / 100.0f;
  std::vector<uint8_t> rgb(static_cast<size_t>(3 * kWidth * kHeight));
  for (uint32 i = 0; i < static_cast<uint32>(kWidth * kHeight); ++i) {
    rgb[3 * i] = pixel(i, 0);
    rgb[3 * i + 1] = pixel(i, 0x5a5a5a5a);
    rgb[3 * i + 2] = pixel(i, 0x12345678);
  }
  const int outW = static_cast<int>(kWidth / scale), outH = static_cast<int>(kHeight / scale);
  for (auto _ : stateA) ColourBenchResizeIntegral(rgb.data(), kWidth, kHeight, outW, outH, scale > 1.0f);
}
BENCHMARK(OpenCVResizeIntegral)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
#endif

ebs_FloatArr ramp(int32 nA, float startA, float stepA) {
  ebs_FloatArr arr;
  for (int32 i = 0; i < nA; ++i) arr.pushBack(startA + stepA * static_cast<float>(i));
  return arr;
}

const int32 kPatch = 24;
const int32 kStages = 3;
const int32 kAtomsPerStage = 10;

template <class Feature>
void stageLayout(Feature& fA, int32 stagesA = kStages) {
  fA.patchWidthE = fA.patchHeightE = kPatch;
  for (int32 s = 0; s < stagesA; ++s) {
    fA.stageSizeArrE.pushBack(kAtomsPerStage);
    fA.rejThrArrE.pushBack(-1.0e30f);
  }
  fA.specsE.transDevE = 1.0f;
  fA.specsE.rollDevE = 30.0f;
  fA.specsE.colorFormatE = vcf_YUV0;
}

vcf_QuadFeature quadFeature(int32 stagesA = kStages) {
  vcf_QuadFeature f;
  stageLayout(f, stagesA);
  f.quadDataArrE.size(stagesA * kAtomsPerStage);
  for (int32 i = 0; i < f.quadDataArrE.size(); ++i) {
    vcf_QuadData& q = f.quadDataArrE[i];
    q.create(kPatch, kPatch, static_cast<uint8>(i % 9), static_cast<uint8>((i * 5) % 9), 4, 4,
             static_cast<uint16>(0x9e37 * (i + 1)), static_cast<uint8>(i % 3));
    q.thrArr(ramp(15, -0.5f, 0.07f));
    q.actArr(ramp(16, -0.4f, 0.05f));
  }
  f.resetActiveStages();
  return f;
}

vcf_RectFeature rectFeature() {
  vcf_RectFeature f;
  stageLayout(f);
  f.invAreaE = 1.0f / static_cast<float>(kPatch * kPatch);
  f.rectDataArrE.size(kStages * kAtomsPerStage);
  for (int32 i = 0; i < f.rectDataArrE.size(); ++i) {
    vcf_RectData& r = f.rectDataArrE[i];
    r.create(kPatch, kPatch, static_cast<uint8>(i % 6), static_cast<uint8>((i * 7) % 6), 3, 3, 4 * (i % 19) + i % 3);
    r.setWgtOffs(1.0f, 0.5f);
    r.actArr(ramp(16, -0.3f, 0.04f));
  }
  f.resetActiveStages();
  return f;
}

vcf_WaveFeature waveFeature() {
  vcf_WaveFeature f;
  stageLayout(f);
  f.colsE = 4;
  for (int32 s = 0; s < kStages; ++s) f.accThrArrE.pushBack(1.0e30f);
  f.waveDataArrE.size(kStages * kAtomsPerStage);
  for (int32 i = 0; i < f.waveDataArrE.size(); ++i) {
    vcf_WaveData& w = f.waveDataArrE[i];
    w.create(kPatch, kPatch, static_cast<uint8>(i % 5), static_cast<uint8>((i * 3) % 5), 4, 4, 4,
             static_cast<uint32>(i % 3), 0.8f + 0.05f * static_cast<float>(i % 7), 0.3f * static_cast<float>(i), 2.0f);
    w.thrArr(ramp(15, 0.0f, 0.05f));
    w.actArr(ramp(16, -0.5f, 0.07f));
  }
  f.resetActiveStages();
  return f;
}

// Windows over a 200 x 200 part of the frame, row by row.
template <class Feature>
void evaluateAll(benchmark::State& stateA, const Feature& featureA) {
  vcf_Image3C tile;
  ebs_IntArr work;
  tile.create(frame(), 0, 1.0f, 0, 0, 0.0f, ets_IntRect(0, 0, 200, 200), vcf_YUV0, work);
  vcf_PatchBuf buf;
  vcf_Patch whole;
  tile.toPatch(whole, buf);
  vcf_Patch window(whole);
  window.widthE = window.heightE = kPatch;
  const int32 span = 200 - kPatch;
  int64 evaluations = 0;
  for (auto _ : stateA) {
    for (int32 y = 0; y < span; y += 4) {
      for (int32 x = 0; x < span; ++x) {
        window.linE = whole.linE + static_cast<int64>(y) * whole.intWidthE + 4 * x;
        window.sqrE = whole.sqrE + static_cast<int64>(y) * whole.intWidthE + 4 * x;
        vcf_Opinion opinion;
        benchmark::DoNotOptimize(featureA.evaluate(window, opinion));
        ++evaluations;
      }
    }
  }
  stateA.SetItemsProcessed(evaluations);
}

void EvaluateQuad(benchmark::State& stateA) { evaluateAll(stateA, quadFeature()); }
void EvaluateRect(benchmark::State& stateA) { evaluateAll(stateA, rectFeature()); }
void EvaluateWave(benchmark::State& stateA) { evaluateAll(stateA, waveFeature()); }
void EvaluateSequence(benchmark::State& stateA) {
  frame();  // sets the library up: adding checks each member's class
  vcf_Sequence s;
  for (int32 i = 0; i < kStages; ++i) s.add(quadFeature(1));
  evaluateAll(stateA, s);
}
BENCHMARK(EvaluateQuad)->Unit(benchmark::kMillisecond);
BENCHMARK(EvaluateRect)->Unit(benchmark::kMillisecond);
BENCHMARK(EvaluateWave)->Unit(benchmark::kMillisecond);
BENCHMARK(EvaluateSequence)->Unit(benchmark::kMillisecond);

// A two-stage quad cascade that passes about one window in a few as the
// model; the pre channels, when used, are its first stage.
void Process(benchmark::State& stateA) {
  frame();
  vcf_QuadFeature main = quadFeature();
  main.rejThrArrE[0] = 0.0f;
  main.rejThrArrE[1] = 0.2f;
  vcf_PrecisionDetector detector;
  detector.patchSizeE = vcf_PatchSize(kPatch, kPatch);
  if (stateA.range(0) == 2) {
    vcf_QuadFeature front = main;
    front.activeStages(1);
    vcf_Sequence sequence;
    sequence.add(front);
    sequence.add(main);
    detector.mainChannelsE.featureListE.pushBack(sequence);
  } else {
    detector.mainChannelsE.featureListE.pushBack(main);
  }
  if (stateA.range(0) == 1) {
    vcf_QuadFeature pre = main;
    pre.activeStages(1);
    detector.preChannelsE.featureListE.pushBack(pre);
    detector.minVarianceE = 100.0f;
  }
  detector.refDistanceE = 24.0f;
  detector.minDistanceE = 48.0f;
  detector.maxDistanceE = 480.0f;
  detector.scaleStepE = 1.25f;
  detector.splitSizeE = 128;
  detector.overlapThrE = 0.3f;
  detector.outlierRollDevE = 180.0f;
  detector.outlierLogScaleDevE = 1.0f;
  detector.outlierCenterDevE = 1.0f;
  vde_DetInfoArr out;
  for (auto _ : stateA) benchmark::DoNotOptimize(detector.process(frame(), ets_IntRect(), out));
  stateA.counters["detections"] = out.size();
}
BENCHMARK(Process)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
