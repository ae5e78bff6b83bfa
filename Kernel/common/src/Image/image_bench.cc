// The Image library's pixel work beside OpenCV's imgproc in one run: the byte
// image's rescale (halving passes, then bilinear steps) against cv::resize
// with INTER_AREA and INTER_LINEAR at the sizes the detectors use. Each
// iteration times ours and the peer back to back; the counters give the
// ratios (ours / peer). Compiled with the library's own floating-point flags.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"

void ImageBenchResize(const uint8_t* srcA, int swA, int shA, uint8_t* dstA, int dwA, int dhA, bool areaA);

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
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>((i * 7 + (i / widthA) * 13) & 0xff);
  return image;
}

// Args: source width, source height, target width, target height.
void BM_ByteRescale(benchmark::State& state) {
  eim_init();
  const int32 sw = static_cast<int32>(state.range(0)), sh = static_cast<int32>(state.range(1));
  const int32 dw = static_cast<int32>(state.range(2)), dh = static_cast<int32>(state.range(3));
  eim_ByteImage source = Picture(sw, sh);
  eim_ByteImage target;
  target.rescale(source, dw, dh);  // the work image and the buffers exist from here on
  std::vector<uint8_t> peer(static_cast<size_t>(dw) * dh);
  double ours = 0, area = 0, linear = 0;
  for (auto _ : state) {
    ours += Micros([&] { benchmark::DoNotOptimize(target.rescale(source, dw, dh)); });
    area += Micros([&] { ImageBenchResize(source.data, sw, sh, peer.data(), dw, dh, true); });
    linear += Micros([&] { ImageBenchResize(source.data, sw, sh, peer.data(), dw, dh, false); });
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["opencv_area_us"] = area / n;
  state.counters["opencv_linear_us"] = linear / n;
  state.counters["vs_area"] = ours / area;
  state.counters["vs_linear"] = ours / linear;
}

BENCHMARK(BM_ByteRescale)
    ->Args({1280, 720, 320, 240})
    ->Args({640, 480, 200, 150})
    ->ArgNames({"sw", "sh", "dw", "dh"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
