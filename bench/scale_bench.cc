// ARGBScale and I420Scale in every filter mode beside libswscale and OpenCV's
// resize, and MJPGToARGB beside TurboJPEG's tjDecompress2, in one run. Each
// iteration times ours and the peers back to back; the counters give the
// mean microseconds of each and ours / peer (below 1 means ours is faster).
// --cpu_flags=N restricts the processor tier first (0: portable kernels).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "yuv/cpu_id.h"
#include "yuv/mjpeg_decoder.h"
#include "yuv/scale.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs fn once and returns the elapsed time as fractional microseconds. The clock is monotonic, so
// an adjustment of the system time cannot distort a sample.
template <typename Fn>
double Micros(Fn&& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Makes a repeatable picture of smooth waves with fine texture on top. Rows are packed without
// padding, so callers must pass w * channels as the stride. x counts bytes, not pixels, so the
// channels of a pixel differ.
std::vector<uint8_t> Picture(int w, int h, int channels) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * channels; ++x) {
      // The sum stays within a byte and never wraps: the wave spans 28 to 228 and the remainder
      // adds at most 16, giving 244 at most. At x = 0, y = 0 it is 128.
      v[static_cast<size_t>(y) * w * channels + x] =
          static_cast<uint8_t>(128 + 100 * std::sin(0.013 * x + 0.021 * y) + (x * y) % 17);
    }
  }
  return v;
}

// The settings that make each peer do work comparable to one of our filter modes.
struct Peer {
  int sws_flags;
  int cv_interpolation;
};

// Linear and bilinear share INTER_LINEAR, so OpenCV does the same work in both and only the
// swscale setting tells them apart.
Peer PeerFor(yuv::FilterMode f) {
  switch (f) {
    case yuv::kFilterNone: return {SWS_POINT, cv::INTER_NEAREST};
    case yuv::kFilterLinear: return {SWS_FAST_BILINEAR, cv::INTER_LINEAR};
    case yuv::kFilterBilinear: return {SWS_BILINEAR, cv::INTER_LINEAR};
    case yuv::kFilterBox: return {SWS_AREA, cv::INTER_AREA};
  }
  // Reached only by a value outside the four enumerators; it falls back to the nearest-neighbour
  // pair.
  return {SWS_POINT, cv::INTER_NEAREST};
}

// Takes summed microseconds, not means. The ratios need no division by n because it cancels:
// totals of 300 and 600 over 3 iterations give means of 100 and 200, and a ratio of 0.5.
void Report(benchmark::State& state, double ours, double sws, double cv_us) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["swscale_us"] = sws / n;
  state.counters["opencv_us"] = cv_us / n;
  state.counters["vs_swscale"] = ours / sws;
  state.counters["vs_opencv"] = ours / cv_us;
}

// Args: src w, src h, dst w, dst h, filter mode.
void BM_ARGBScale(benchmark::State& state) {
  const int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
  const int dw = static_cast<int>(state.range(2)), dh = static_cast<int>(state.range(3));
  const auto filter = static_cast<yuv::FilterMode>(state.range(4));
  const Peer peer = PeerFor(filter);
  std::vector<uint8_t> src = Picture(sw, sh, 4);
  std::vector<uint8_t> dst(static_cast<size_t>(dw) * dh * 4);
  // Built once outside the timed loop, so swscale's set-up is not in its figure, while whatever
  // our function and cv::resize prepare inside a call is counted each time.
  SwsContext* sws = sws_getContext(sw, sh, AV_PIX_FMT_BGRA, dw, dh, AV_PIX_FMT_BGRA,
                                   peer.sws_flags, nullptr, nullptr, nullptr);
  // The Mat borrows src's memory without copying, so src must outlive it and must not be resized.
  const cv::Mat cv_src(sh, sw, CV_8UC4, src.data());
  cv::Mat cv_dst(dh, dw, CV_8UC4);
  double ours = 0, sws_us = 0, cv_us = 0;
  // The framework's own time column covers all three scalers together; only the counters separate
  // them.
  for (auto _ : state) {
    ours += Micros([&] {
      benchmark::DoNotOptimize(
          yuv::ARGBScale(src.data(), sw * 4, sw, sh, dst.data(), dw * 4, dw, dh, filter));
    });
    sws_us += Micros([&] {
      const uint8_t* s[1] = {src.data()};
      const int ss[1] = {sw * 4};
      uint8_t* d[1] = {dst.data()};
      const int ds[1] = {dw * 4};
      sws_scale(sws, s, ss, 0, sh, d, ds);
    });
    // cv_dst already has the requested size and type, so resize reuses its buffer and no
    // allocation enters the timing.
    cv_us += Micros([&] { cv::resize(cv_src, cv_dst, cv::Size(dw, dh), 0, 0, peer.cv_interpolation); });
    benchmark::ClobberMemory();
  }
  sws_freeContext(sws);
  Report(state, ours, sws_us, cv_us);
}

void BM_I420Scale(benchmark::State& state) {
  const int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
  const int dw = static_cast<int>(state.range(2)), dh = static_cast<int>(state.range(3));
  const auto filter = static_cast<yuv::FilterMode>(state.range(4));
  const Peer peer = PeerFor(filter);
  // Chroma sides round up so that an odd luma edge keeps its sample: a width of 5 gives 3, and 640
  // gives 320.
  const int shw = (sw + 1) / 2, shh = (sh + 1) / 2, dhw = (dw + 1) / 2, dhh = (dh + 1) / 2;
  std::vector<uint8_t> sy = Picture(sw, sh, 1), su = Picture(shw, shh, 1), sv = su;
  // dv takes its size from du, so du must be declared first.
  std::vector<uint8_t> dy(static_cast<size_t>(dw) * dh), du(static_cast<size_t>(dhw) * dhh),
      dv(du.size());
  SwsContext* sws = sws_getContext(sw, sh, AV_PIX_FMT_YUV420P, dw, dh, AV_PIX_FMT_YUV420P,
                                   peer.sws_flags, nullptr, nullptr, nullptr);
  const cv::Mat cy(sh, sw, CV_8UC1, sy.data()), cu(shh, shw, CV_8UC1, su.data()),
      cvv(shh, shw, CV_8UC1, sv.data());
  cv::Mat oy(dh, dw, CV_8UC1), ou(dhh, dhw, CV_8UC1), ov(dhh, dhw, CV_8UC1);
  double ours = 0, sws_us = 0, cv_us = 0;
  for (auto _ : state) {
    ours += Micros([&] {
      benchmark::DoNotOptimize(yuv::I420Scale(sy.data(), sw, su.data(), shw, sv.data(), shw, sw,
                                              sh, dy.data(), dw, du.data(), dhw, dv.data(), dhw,
                                              dw, dh, filter));
    });
    sws_us += Micros([&] {
      const uint8_t* s[3] = {sy.data(), su.data(), sv.data()};
      const int ss[3] = {sw, shw, shw};
      uint8_t* d[3] = {dy.data(), du.data(), dv.data()};
      const int ds[3] = {dw, dhw, dhw};
      sws_scale(sws, s, ss, 0, sh, d, ds);
    });
    // OpenCV gets the planes as three separate single-channel resizes, timed as one sample to
    // match a whole I420 frame.
    cv_us += Micros([&] {
      cv::resize(cy, oy, cv::Size(dw, dh), 0, 0, peer.cv_interpolation);
      cv::resize(cu, ou, cv::Size(dhw, dhh), 0, 0, peer.cv_interpolation);
      cv::resize(cvv, ov, cv::Size(dhw, dhh), 0, 0, peer.cv_interpolation);
    });
    benchmark::ClobberMemory();
  }
  sws_freeContext(sws);
  Report(state, ours, sws_us, cv_us);
}

// Relies on the filter enumerators being contiguous from kFilterNone to kFilterBox. The sizes
// cover halving, an uneven enlargement (2 by 1.5) and a larger one (4 by 3).
void ScaleArgs(benchmark::internal::Benchmark* b) {
  for (int f = yuv::kFilterNone; f <= yuv::kFilterBox; ++f) {
    b->Args({1280, 720, 640, 360, f});
    b->Args({640, 480, 1280, 720, f});
    b->Args({320, 240, 1280, 720, f});
  }
  // The names follow the order of the values in Args, which is also the order the benchmarks read
  // by index.
  b->ArgNames({"sw", "sh", "dw", "dh", "filter"});
}

BENCHMARK(BM_ARGBScale)->Apply(ScaleArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_I420Scale)->Apply(ScaleArgs)->Unit(benchmark::kMicrosecond);

// Args: TurboJPEG subsampling of the 1280 x 720 test frame.
void BM_MJPGToARGB(benchmark::State& state) {
  const int w = 1280, h = 720;
  const int subsamp = static_cast<int>(state.range(0));
  std::vector<uint8_t> rgb = Picture(w, h, 3);
  tjhandle enc = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // With a null buffer and zero size TurboJPEG allocates the output itself, hence tjFree below. A
  // pitch of 0 means packed rows, as Picture makes them; 85 is the quality.
  if (tjCompress2(enc, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, subsamp, 85, 0) != 0) {
    state.SkipWithError("tjCompress2 failed");
    tjDestroy(enc);
    return;
  }
  // Copied so that the library's buffer and the encoder can go before timing starts; both decoders
  // then read the same bytes.
  std::vector<uint8_t> file(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(enc);
  std::vector<uint8_t> argb(static_cast<size_t>(w) * h * 4);
  // One decompressor serves all iterations, so its creation stays out of TurboJPEG's time.
  tjhandle dec = tjInitDecompress();
  double ours = 0, tj_us = 0;
  for (auto _ : state) {
    ours += Micros([&] {
      benchmark::DoNotOptimize(
          yuv::MJPGToARGB(file.data(), file.size(), argb.data(), w * 4, w, h, w, h));
    });
    tj_us += Micros([&] {
      benchmark::DoNotOptimize(
          tjDecompress2(dec, file.data(), file.size(), argb.data(), w, w * 4, h, TJPF_BGRA, 0));
    });
    benchmark::ClobberMemory();
  }
  tjDestroy(dec);
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["turbojpeg_us"] = tj_us / n;
  state.counters["vs_turbojpeg"] = ours / tj_us;
}

BENCHMARK(BM_MJPGToARGB)->Arg(TJSAMP_420)->Arg(TJSAMP_422)->Arg(TJSAMP_444)->ArgName("subsamp")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // 12 is the length of "--cpu_flags=", so argv[i] + 12 is the value. Base 0 also accepts
    // hexadecimal: 0x10 gives 16.
    if (std::strncmp(argv[i], "--cpu_flags=", 12) == 0) {
      yuv::RestrictCpuFlags(static_cast<int>(std::strtol(argv[i] + 12, nullptr, 0)));
      // The flag is taken out of argv because the benchmark library would report it as
      // unrecognized. Only the first one is removed; a second would end the run with status 1.
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  cv::setNumThreads(1);  // the peers run on one thread, as ours do
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
