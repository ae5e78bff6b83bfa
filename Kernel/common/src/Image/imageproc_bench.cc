// The image processing beside OpenCV (one thread) in one run: eim_filterWarp
// bilinear cutting 100 rotated 64 x 64 patches out of 640 x 480 and
// 1280 x 720 frames and a 1/8 shrink through the pyramid against
// cv::warpAffine; histogram equalisation at 64 x 64 and 640 x 480 against
// cv::equalizeHist; the luminance-chrominance image from a colour frame and
// its halving (downsampleBy2, fast) against cv::cvtColor and an INTER_AREA
// resize. Each iteration times ours and the peer back to back; the
// counters give the ratios (ours / peer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

void ImageProcBenchSingleThread();
void ImageProcBenchWarp(const uint8_t* srcA, int swA, int shA, uint8_t* dstA, int dwA, int dhA, const double* matA);
void ImageProcBenchEqualize(const uint8_t* srcA, int wA, int hA, uint8_t* dstA);
void ImageProcBenchYuvHalf(const uint8_t* rgbA, int wA, int hA, uint8_t* yuvA, uint8_t* halfA);

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double Micros(F&& fA) {
  const auto start = Clock::now();
  fA();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void Setup() {
  eim_init();
  ImageProcBenchSingleThread();
}

eim_ByteImage Frame(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>((i * 7 + (i / widthA) * 13) & 0xff);
  return image;
}

void Report(benchmark::State& state, double oursA, double peerA) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = oursA / n;
  state.counters["opencv_us"] = peerA / n;
  state.counters["ratio"] = oursA / peerA;
}

// Args: frame width, height. 100 patches of 64 x 64 around the frame,
// each rotated and scaled a little differently.
void BM_WarpPatches(benchmark::State& state) {
  Setup();
  const int32 w = static_cast<int32>(state.range(0)), h = static_cast<int32>(state.range(1));
  eim_ByteImage frame = Frame(w, h), patch;
  ebs_ByteArr buffer;
  std::vector<ets_Float2DAlt> maps;
  std::vector<double> peerMaps;
  for (int32 k = 0; k < 100; ++k) {
    float angle = 0.05f * static_cast<float>(k), scale = 0.5f + 0.01f * static_cast<float>(k);
    float cx = static_cast<float>((k * 97) % (w - 128) + 64), cy = static_cast<float>((k * 61) % (h - 128) + 64);
    float c = scale * std::cos(angle), s = scale * std::sin(angle);
    // Source point (cx, cy) to the patch centre (32, 32).
    ets_Float2DAlt alt(ets_Float2DVec(32 - (c * cx - s * cy), 32 - (s * cx + c * cy)), ets_Float2DMat(c, -s, s, c));
    maps.push_back(alt);
    for (float v : {alt.mat.xx, alt.mat.xy, alt.vec.x, alt.mat.yx, alt.mat.yy, alt.vec.y}) peerMaps.push_back(v);
  }
  std::vector<uint8_t> peer(64 * 64);
  double ours = 0, other = 0;
  for (auto _ : state) {
    ours += Micros([&] {
      for (const ets_Float2DAlt& alt : maps) eim_filterWarp(patch, frame, alt, 64, 64, 2.0f, buffer, true);
    });
    other += Micros([&] {
      for (size_t k = 0; k < maps.size(); ++k) ImageProcBenchWarp(frame.data, w, h, peer.data(), 64, 64, &peerMaps[6 * k]);
    });
    benchmark::ClobberMemory();
  }
  Report(state, ours, other);
}

BENCHMARK(BM_WarpPatches)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// A 1/8 shrink of a 640 x 480 frame: ours through the pyramid (step limit
// 2), OpenCV's bilinear sampling directly.
void BM_WarpShrink(benchmark::State& state) {
  Setup();
  eim_ByteImage frame = Frame(640, 480), small;
  ebs_ByteArr buffer;
  ets_Float2DAlt alt(ets_Float2DVec(0, 0), ets_Float2DMat(0.125f, 0, 0, 0.125f));
  const double peerMap[6] = {0.125, 0, 0, 0, 0.125, 0};
  std::vector<uint8_t> peer(80 * 60);
  double ours = 0, other = 0;
  for (auto _ : state) {
    ours += Micros([&] { eim_filterWarp(small, frame, alt, 80, 60, 2.0f, buffer, true); });
    other += Micros([&] { ImageProcBenchWarp(frame.data, 640, 480, peer.data(), 80, 60, peerMap); });
    benchmark::ClobberMemory();
  }
  Report(state, ours, other);
}

BENCHMARK(BM_WarpShrink)->Unit(benchmark::kMicrosecond);

// Args: width, height.
void BM_Equalize(benchmark::State& state) {
  Setup();
  const int32 w = static_cast<int32>(state.range(0)), h = static_cast<int32>(state.range(1));
  eim_ByteImage image = Frame(w, h), out(w, h);
  eim_HistEqualization eq;
  std::vector<uint8_t> peer(static_cast<size_t>(w) * h);
  double ours = 0, other = 0;
  for (auto _ : state) {
    ours += Micros([&] { eq.equalize(image, out); });
    other += Micros([&] { ImageProcBenchEqualize(image.data, w, h, peer.data()); });
    benchmark::ClobberMemory();
  }
  Report(state, ours, other);
}

BENCHMARK(BM_Equalize)->Args({64, 64})->Args({640, 480})->Unit(benchmark::kMicrosecond);

// 640 x 480 colour frame to luminance-chrominance and its half-size image.
void BM_LumaChromaFromColour(benchmark::State& state) {
  Setup();
  eim_RGBByteImage colour(640, 480);
  for (int32 i = 0; i < colour.size(); ++i) {
    colour.data[i] = ebs_RGB(static_cast<uint8>(i * 7), static_cast<uint8>(i / 640 * 3), static_cast<uint8>(i * 13 + 5));
  }
  eim_SegmLCByteImage lc, half;
  std::vector<uint8_t> yuv(640 * 480 * 3), peerHalf(320 * 240 * 3);
  double ours = 0, other = 0, convert = 0;
  for (auto _ : state) {
    const double step = Micros([&] { lc = colour; });
    convert += step;
    ours += step + Micros([&] { half.downsampleBy2(lc, eim_UV_SAMPLE_FAST); });
    other += Micros([&] {
      ImageProcBenchYuvHalf(reinterpret_cast<const uint8_t*>(colour.data), 640, 480, yuv.data(), peerHalf.data());
    });
    benchmark::ClobberMemory();
  }
  Report(state, ours, other);
  state.counters["ours_convert_us"] = convert / static_cast<double>(state.iterations());
}

BENCHMARK(BM_LumaChromaFromColour)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
