// The RectangleFeature library's inner loops beside plain peers in one run,
// one thread: the integral image against OpenCV's cv::integral (CV_32S) at
// 640x480, 1280x720 and 1920x1080, and a 20-stage cascade of centipedes
// scanned with fixed scan parameters over a 640x480 frame against a loop
// written here that evaluates the same boxes, votes and stage thresholds on
// cv::integral's output with plain integer code. Each iteration times ours
// and the peer back to back; the counters give the ratios (ours / peer) and
// the windows per second. Compiled with the library's own floating-point
// flags. The bit features' rows and the program's main come from
// BitFeature/bitfeature_bench.cc.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/dbfcentipede.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scan.h"

void RectBenchIntegral(const uint8_t* srcA, int wA, int hA, int32_t* sumA);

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
  for (int32 i = 0; i < image.size(); ++i) {
    image.data[i] = static_cast<uint8>(((i % widthA) * 3 + (i / widthA) * 5 + static_cast<int32>(rng() % 64)) & 0xff);
  }
  return image;
}

// Args: width, height.
void BM_IntegralImage(benchmark::State& state) {
  erf_init();
  const int32 w = static_cast<int32>(state.range(0)), h = static_cast<int32>(state.range(1));
  const eim_ByteImage source = Picture(w, h);
  eim_IntImage sums;
  erf_integralImage(source, sums);
  std::vector<int32_t> peer(static_cast<size_t>(w + 1) * (h + 1));
  double ours = 0, opencv = 0;
  for (auto _ : state) {
    ours += Micros([&] { erf_integralImage(source, sums); });
    opencv += Micros([&] { RectBenchIntegral(source.data, w, h, peer.data()); });
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["opencv_us"] = opencv / n;
  state.counters["vs_opencv"] = ours / opencv;
}

BENCHMARK(BM_IntegralImage)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMicrosecond);

const int32 kPatch = 24;

// 20 stages of 4-feature centipedes on a 24 x 24 patch, each stage passing
// at activity 0 or more (about half the windows each).
erf_CascadeFeature Cascade() {
  std::mt19937 rng(2026);
  std::uniform_int_distribution<int> corner(0, kPatch - 1);
  erf_CascadeFeature cascade;
  for (int32 s = 0; s < 20; ++s) {
    erf_DbfCentipede stage;
    stage.patchSize(kPatch, kPatch);
    for (int32 f = 0; f < 4; ++f) {
      ebs_IntArr boxes;
      for (int32 b = 0; b < 2; ++b) {
        int a = corner(rng), c = corner(rng), d = corner(rng), e = corner(rng);
        for (int v : {std::min(a, c), std::min(d, e), std::max(a, c), std::max(d, e)}) boxes.pushBack(v);
      }
      stage.add(boxes, 1.0f + static_cast<float>(f), 0.6f, -0.6f);
    }
    cascade.add(stage, 0.0f, 0.0f);
  }
  cascade.refClusterE.add(ets_Float2DVec(6, 8));
  cascade.refClusterE.add(ets_Float2DVec(18, 8));
  cascade.patchWidthE = kPatch;
  cascade.patchHeightE = kPatch;
  cascade.preferredScanParamE.minRefDistanceE = 12.0f;
  cascade.preferredScanParamE.scaleStepFactorE = 1.25f;
  return cascade;
}

// The same cascade as plain tables on a zero-bordered integral image of row
// length strideA: corner offsets and the 16777215 / area factors per scale.
struct PlainCascade {
  struct Feature {
    int32 offsets[8];
    uint32 norms[2];
    float ffc, uth, lth;
  };
  std::vector<std::vector<Feature>> stages;
  std::vector<float> thresholds;

  PlainCascade(const erf_CascadeFeature& cascadeA, int32 strideA, float scaleA) {
    for (int32 s = 0; s < cascadeA.size(); ++s) {
      const erf_DbfCentipede& c = static_cast<const erf_DbfCentipede&>(cascadeA.stage(s));
      std::vector<Feature> features;
      for (int32 f = 0; f < c.ffcArr().size(); ++f) {
        Feature feature;
        for (int32 b = 0; b < 2; ++b) {
          const int32* r = c.rctArr().data + 8 * f + 4 * b;
          int32 x0 = ebs_nearestInt16(r[0] * scaleA) + 1, y0 = ebs_nearestInt16(r[1] * scaleA) + 1;
          int32 x1 = ebs_nearestInt16(r[2] * scaleA) + 1, y1 = ebs_nearestInt16(r[3] * scaleA) + 1;
          feature.offsets[4 * b + 0] = y0 * strideA + x0;
          feature.offsets[4 * b + 1] = y0 * strideA + x1;
          feature.offsets[4 * b + 2] = y1 * strideA + x0;
          feature.offsets[4 * b + 3] = y1 * strideA + x1;
          const uint32 area = static_cast<uint32>((x1 - x0) * (y1 - y0));
          feature.norms[b] = area == 0 ? 0 : 16777215u / area;
        }
        feature.ffc = c.ffcArr()[f];
        feature.uth = c.uthArr()[f];
        feature.lth = c.lthArr()[f];
        features.push_back(feature);
      }
      stages.push_back(features);
      thresholds.push_back(cascadeA.thrArr()[s]);
    }
  }

  float Activity(const int32_t* originA) const {
    const int32 n = static_cast<int32>(stages.size());
    const float factor = static_cast<float>(1.0 / n);
    float s = -static_cast<float>(n);
    for (int32 i = 0; i < n; ++i) {
      float sum = 0.0f, a = 0.0f;
      bool stopped = false;
      for (const Feature& f : stages[i]) {
        uint32 m[2];
        for (int b = 0; b < 2; ++b) {
          const int32* o = f.offsets + 4 * b;
          const uint32 box = static_cast<uint32>(originA[o[0]]) - static_cast<uint32>(originA[o[1]]) -
                             static_cast<uint32>(originA[o[2]]) + static_cast<uint32>(originA[o[3]]);
          m[b] = (box * f.norms[b]) >> 24;
        }
        sum += m[0] > m[1] ? f.ffc : (m[0] < m[1] ? -f.ffc : 0.0f);
        if (sum > f.uth) {
          a = (sum + 0.5f) - f.uth;
          stopped = true;
          break;
        }
        if (sum < f.lth) {
          a = (sum - f.lth) - 0.5f;
          stopped = true;
          break;
        }
      }
      if (!stopped) a = 0.5f * sum;
      const float d = a - thresholds[i];
      s += d;
      if (!(d >= 0.0f)) return (factor * s) * 0.5f;
    }
    return 0.5f * factor * (static_cast<float>(n) + s);
  }
};

void BM_CascadeScan(benchmark::State& state) {
  erf_init();
  const int32 w = 640, h = 480;
  const eim_ByteImage frame = Picture(w, h);
  eim_IntImage sums;
  erf_integralImage(frame, sums);
  std::vector<int32_t> peer(static_cast<size_t>(w + 1) * (h + 1));
  RectBenchIntegral(frame.data, w, h, peer.data());
  const erf_CascadeFeature cascade = Cascade();
  // Reference distance 12: scales 1, 1.25 and 1.5625 (up to 20 pixels), a
  // grid of a quarter of the distance.
  erf_ScanParam param;
  param.refGridBaseE = 0.25f;
  param.minRefDistanceE = 12.0f;
  param.maxRefDistanceE = 20.0f;
  param.scaleStepFactorE = 1.25f;
  struct Level {
    float scale;
    int32 size, stride;
    PlainCascade plain;
  };
  std::vector<Level> levels;
  int64_t windows = 0;
  for (float s = 1.0f; s < 20.0f / 12.0f; s *= 1.25f) {
    const int32 size = ebs_nearestInt16(kPatch * s), stride = std::max<int32>(1, ebs_nearestInt16(12.0f * 0.25f * s));
    levels.push_back({s, size, stride, PlainCascade(cascade, w + 1, s)});
    windows += static_cast<int64_t>((h - size + stride - 1) / stride) * ((w - size + stride - 1) / stride);
  }
  ets_Float3DVecArr positions;
  ebs_FloatArr activities;
  double ours = 0, plain = 0;
  int32 found = 0, plainFound = 0;
  for (auto _ : state) {
    ours += Micros([&] { found = erf_scanImage(sums, cascade, param, positions, activities, false, 1.0f); });
    plain += Micros([&] {
      plainFound = 0;
      for (const Level& level : levels) {
        for (int32 y = 0; y < h - level.size; y += level.stride) {
          for (int32 x = 0; x < w - level.size; x += level.stride) {
            plainFound += level.plain.Activity(peer.data() + static_cast<size_t>(y) * (w + 1) + x) > 0.0f ? 1 : 0;
          }
        }
      }
    });
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(plainFound);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["windows"] = static_cast<double>(windows);
  state.counters["detections"] = found;
  state.counters["plain_detections"] = plainFound;
  state.counters["ours_windows_per_s"] = static_cast<double>(windows) * n / (ours * 1e-6);
  state.counters["plain_windows_per_s"] = static_cast<double>(windows) * n / (plain * 1e-6);
  state.counters["vs_plain"] = ours / plain;
}

BENCHMARK(BM_CascadeScan)->Unit(benchmark::kMillisecond);

}  // namespace
