// The Image library's pixel work beside OpenCV's imgproc in one run: the byte
// and colour images' rescale (halving passes, then bilinear steps) against cv::resize
// with INTER_AREA and INTER_LINEAR at the sizes the detectors use, the
// separable convolution against cv::sepFilter2D and the pyramid's levels
// against as many cv::pyrDown steps (a wider filter: compared for cost). Each
// iteration times ours and the peer back to back; the counters give the
// ratios (ours / peer). Compiled with the library's own floating-point flags.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pyramidalimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"

void ImageBenchResize(const uint8_t* srcA, int swA, int shA, uint8_t* dstA, int dwA, int dhA, bool areaA);
void ImageBenchResizeColour(const uint8_t* srcA, int swA, int shA, uint8_t* dstA, int dwA, int dhA, bool areaA);
void ImageBenchSepFilter(const float* srcA, int wA, int hA, float* dstA, const float* kernelA, int tapsA);
void ImageBenchPyrDown(const uint8_t* srcA, int wA, int hA, int channelsA, uint8_t* const* levelsA, int depthA);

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

// Times rescale of sourceA into the state's target size (the work image and
// the buffers exist before the first timing) against resizeA, OpenCV's
// cv::resize with INTER_AREA (true) and INTER_LINEAR (false).
template <class Image, class Resize>
void TimeRescale(benchmark::State& state, const Image& sourceA, Resize resizeA) {
  const int32 dw = static_cast<int32>(state.range(2)), dh = static_cast<int32>(state.range(3));
  Image target;
  target.rescale(sourceA, dw, dh);
  std::vector<uint8_t> peer(sizeof(typename Image::Pixel) * static_cast<size_t>(dw) * dh);
  const uint8_t* pixels = reinterpret_cast<const uint8_t*>(sourceA.data);
  double ours = 0, area = 0, linear = 0;
  for (auto _ : state) {
    ours += Micros([&] { benchmark::DoNotOptimize(target.rescale(sourceA, dw, dh)); });
    area += Micros([&] { resizeA(pixels, sourceA.width(), sourceA.height(), peer.data(), dw, dh, true); });
    linear += Micros([&] { resizeA(pixels, sourceA.width(), sourceA.height(), peer.data(), dw, dh, false); });
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["opencv_area_us"] = area / n;
  state.counters["opencv_linear_us"] = linear / n;
  state.counters["vs_area"] = ours / area;
  state.counters["vs_linear"] = ours / linear;
}

// Args: source width, source height, target width, target height.
void BM_ByteRescale(benchmark::State& state) {
  eim_init();
  TimeRescale(state, Picture(static_cast<int32>(state.range(0)), static_cast<int32>(state.range(1))), ImageBenchResize);
}

BENCHMARK(BM_ByteRescale)
    ->Args({1280, 720, 320, 240})
    ->Args({640, 480, 200, 150})
    ->ArgNames({"sw", "sh", "dw", "dh"})
    ->Unit(benchmark::kMicrosecond);

// The same for a colour image against three-channel cv::resize.
void BM_RGBRescale(benchmark::State& state) {
  eim_init();
  eim_ByteImage gray = Picture(static_cast<int32>(state.range(0)), static_cast<int32>(state.range(1)));
  eim_RGBByteImage source(gray.width(), gray.height());
  for (int32 i = 0; i < source.size(); ++i) {
    source.data[i] = ebs_RGB(gray.data[i], static_cast<uint8>(gray.data[i] ^ 0x5a), static_cast<uint8>(i & 0xff));
  }
  TimeRescale(state, source, ImageBenchResizeColour);
}

BENCHMARK(BM_RGBRescale)
    ->Args({1280, 720, 320, 240})
    ->Args({640, 480, 200, 150})
    ->ArgNames({"sw", "sh", "dw", "dh"})
    ->Unit(benchmark::kMicrosecond);

// Args: width, height, taps (one binomial-like kernel both ways).
void BM_Sep2DConvolution(benchmark::State& state) {
  eim_init();
  const int32 w = static_cast<int32>(state.range(0)), h = static_cast<int32>(state.range(1));
  const int32 taps = static_cast<int32>(state.range(2));
  eim_FloatImage source(w, h);
  for (int32 i = 0; i < source.size(); ++i) source.data[i] = static_cast<float>((i * 7 + (i / w) * 13) & 0xff);
  ets_FloatVec kernel;
  kernel.size(taps);
  for (int32 k = 0; k < taps; ++k) kernel[k] = 1.0f / static_cast<float>(1 + (k < taps - k ? k : taps - 1 - k));
  eim_Sep2DConvolution filter;
  filter.xKernel(kernel);
  filter.yKernel(kernel);
  eim_FloatImage target;
  filter.convolve(source, target);  // the work image and the target exist from here on
  std::vector<float> peer(static_cast<size_t>(w) * h);
  double ours = 0, opencv = 0;
  for (auto _ : state) {
    ours += Micros([&] { filter.convolve(source, target); });
    opencv += Micros([&] { ImageBenchSepFilter(source.data, w, h, peer.data(), kernel.data, taps); });
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["opencv_us"] = opencv / n;
  state.counters["vs_opencv"] = ours / opencv;
}

BENCHMARK(BM_Sep2DConvolution)
    ->Args({640, 480, 7})
    ->Args({640, 480, 15})
    ->ArgNames({"w", "h", "taps"})
    ->Unit(benchmark::kMicrosecond);

// Args: width, height, depth, channels (1 gray, 3 colour). An image assigned
// to a pyramid of that depth (level 0 copied, the upper levels computed)
// against a copy and depth - 1 cv::pyrDown steps.
static_assert(sizeof(ebs_RGB) == 3, "colour pixels are read as packed bytes");

void BM_Pyramid(benchmark::State& state) {
  eim_init();
  const int32 w = static_cast<int32>(state.range(0)), h = static_cast<int32>(state.range(1));
  const int32 depth = static_cast<int32>(state.range(2)), channels = static_cast<int32>(state.range(3));
  eim_ByteImage gray = Picture(w, h);
  eim_RGBByteImage colour(w, h);
  for (int32 i = 0; i < colour.size(); ++i) {
    colour.data[i] = ebs_RGB(gray.data[i], static_cast<uint8>(gray.data[i] ^ 0x5a), static_cast<uint8>(i));
  }
  const eim_Image& source = channels == 3 ? static_cast<const eim_Image&>(colour) : gray;
  const uint8_t* sourceBytes = channels == 3 ? &colour.data[0].r : gray.data;
  const size_t sourceSize = static_cast<size_t>(w) * h * channels;
  eim_PyramidalImage pyramid;
  pyramid.depth(depth);
  pyramid = source;  // the levels exist from here on
  std::vector<std::vector<uint8_t>> peerLevels;
  std::vector<uint8_t*> peerPointers;
  for (int32 i = 0; i < depth; ++i) peerLevels.emplace_back(static_cast<size_t>(w >> i) * (h >> i) * channels);
  for (auto& level : peerLevels) peerPointers.push_back(level.data());
  double ours = 0, opencv = 0;
  for (auto _ : state) {
    ours += Micros([&] { pyramid = source; });
    opencv += Micros([&] {
      std::copy(sourceBytes, sourceBytes + sourceSize, peerPointers[0]);
      ImageBenchPyrDown(peerPointers[0], w, h, channels, peerPointers.data(), depth);
    });
    benchmark::ClobberMemory();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["opencv_us"] = opencv / n;
  state.counters["vs_opencv"] = ours / opencv;
}

BENCHMARK(BM_Pyramid)
    ->Args({640, 480, 4, 1})
    ->Args({640, 480, 4, 3})
    ->ArgNames({"w", "h", "depth", "channels"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
