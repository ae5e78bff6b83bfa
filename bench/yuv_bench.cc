// Pixel-format benchmarks: each operation at 640x480, 1280x720 and 1920x1080
// beside its peers in the same run: libswscale for the conversions and
// memcpy of one ARGB frame (4 * width * height bytes) for everything. After
// the usual output, a table gives each figure as a ratio to its peers
// (ours / peer: below 1 means ours is faster).
//
//   yuv_bench [--yuv_cpu=portable|sse2|ssse3|best] [benchmark flags]
//
// --yuv_cpu forces a processor tier through RestrictCpuFlags.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "yuv/argb_filters.h"
#include "yuv/argb_functions.h"
#include "yuv/convert_argb.h"
#include "yuv/convert_from_argb.h"
#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"
#include "yuv/cpu_id.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Size {
  int w, h;
  std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};
const Size kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

// The frames of one size: planar, semi-planar and packed.
struct Frames {
  int w, h, cw, ch;
  Bytes y, u, v, uv, argb, argb2, out, out_y, out_u, out_v, out_uv;
  std::vector<int32_t> cumsum;

  explicit Frames(const Size& s)
      : w(s.w), h(s.h), cw((s.w + 1) / 2), ch((s.h + 1) / 2) {
    const size_t n = static_cast<size_t>(w) * h;
    y = Random(n, 1);
    u = Random(static_cast<size_t>(cw) * ch, 2);
    v = Random(static_cast<size_t>(cw) * ch, 3);
    uv = Random(static_cast<size_t>(cw) * 2 * ch, 4);
    argb = Random(4 * n, 5);
    argb2 = Random(4 * n, 6);
    for (size_t i = 3; i < argb.size(); i += 4) argb[i] = static_cast<uint8_t>(argb[i] | 0x80);
    out.resize(4 * n);
    out_y.resize(n);
    out_u.resize(u.size());
    out_v.resize(v.size());
    out_uv.resize(uv.size());
    cumsum.resize(static_cast<size_t>(4 * w) * 12);
  }
};

void OursI420ToARGB(Frames& f) {
  benchmark::DoNotOptimize(yuv::I420ToARGB(f.y.data(), f.w, f.u.data(), f.cw,
                                           f.v.data(), f.cw, f.out.data(),
                                           4 * f.w, f.w, f.h));
}

void OursARGBToI420(Frames& f) {
  benchmark::DoNotOptimize(yuv::ARGBToI420(f.argb.data(), 4 * f.w,
                                           f.out_y.data(), f.w, f.out_u.data(),
                                           f.cw, f.out_v.data(), f.cw, f.w,
                                           f.h));
}

struct SwsRun {
  AVPixelFormat from, to;
};

// A libswscale conversion of the frame, with its context made once.
class Sws {
 public:
  Sws(const Size& s, SwsRun run)
      : ctx_(sws_getContext(s.w, s.h, run.from, s.w, s.h, run.to, SWS_BILINEAR,
                            nullptr, nullptr, nullptr)) {}
  ~Sws() { sws_freeContext(ctx_); }
  bool ok() const { return ctx_ != nullptr; }
  void Run(const uint8_t* const src[], const int src_stride[],
           uint8_t* const dst[], const int dst_stride[], int h) {
    benchmark::DoNotOptimize(sws_scale(ctx_, src, src_stride, 0, h, dst, dst_stride));
  }

 private:
  SwsContext* ctx_;
};

void SwsI420ToARGB(Sws& s, Frames& f) {
  const uint8_t* src[3] = {f.y.data(), f.u.data(), f.v.data()};
  const int ss[3] = {f.w, f.cw, f.cw};
  uint8_t* dst[1] = {f.out.data()};
  const int ds[1] = {f.w * 4};
  s.Run(src, ss, dst, ds, f.h);
}
void SwsNV12ToARGB(Sws& s, Frames& f) {
  const uint8_t* src[2] = {f.y.data(), f.uv.data()};
  const int ss[2] = {f.w, 2 * f.cw};
  uint8_t* dst[1] = {f.out.data()};
  const int ds[1] = {f.w * 4};
  s.Run(src, ss, dst, ds, f.h);
}
void SwsARGBToI420(Sws& s, Frames& f) {
  const uint8_t* src[1] = {f.argb.data()};
  const int ss[1] = {f.w * 4};
  uint8_t* dst[3] = {f.out_y.data(), f.out_u.data(), f.out_v.data()};
  const int ds[3] = {f.w, f.cw, f.cw};
  s.Run(src, ss, dst, ds, f.h);
}
void SwsARGBToNV12(Sws& s, Frames& f) {
  const uint8_t* src[1] = {f.argb.data()};
  const int ss[1] = {f.w * 4};
  uint8_t* dst[2] = {f.out_y.data(), f.out_uv.data()};
  const int ds[2] = {f.w, 2 * f.cw};
  s.Run(src, ss, dst, ds, f.h);
}

const int8_t kSepiaMatrix[16] = {17 / 2, 68 / 2, 35 / 2, 0, 22 / 2, 88 / 2, 45 / 2, 0,
                                 24 / 2, 98 / 2, 50 / 2, 0, 0,      0,      0,      64};

struct Operation {
  const char* name;
  std::function<void(Frames&)> ours;
  std::function<void(Sws&, Frames&)> sws;  // empty when libswscale has no peer
  SwsRun sws_formats;
};

std::vector<Operation> Operations() {
  using namespace yuv;
  return {
      {"I420ToARGB", OursI420ToARGB, SwsI420ToARGB,
       {AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA}},
      {"NV12ToARGB",
       [](Frames& f) {
         benchmark::DoNotOptimize(NV12ToARGB(f.y.data(), f.w, f.uv.data(),
                                             2 * f.cw, f.out.data(), 4 * f.w,
                                             f.w, f.h));
       },
       SwsNV12ToARGB, {AV_PIX_FMT_NV12, AV_PIX_FMT_BGRA}},
      {"ARGBToI420", OursARGBToI420, SwsARGBToI420,
       {AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P}},
      {"ARGBToNV12",
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBToNV12(f.argb.data(), 4 * f.w,
                                             f.out_y.data(), f.w,
                                             f.out_uv.data(), 2 * f.cw, f.w,
                                             f.h));
       },
       SwsARGBToNV12, {AV_PIX_FMT_BGRA, AV_PIX_FMT_NV12}},
      {"ARGBBlend",
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBBlend(f.argb.data(), 4 * f.w,
                                            f.argb2.data(), 4 * f.w,
                                            f.out.data(), 4 * f.w, f.w, f.h));
       },
       nullptr, {}},
      {"ARGBGray",
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBGray(f.out.data(), 4 * f.w, 0, 0, f.w, f.h));
       },
       nullptr, {}},
      {"ARGBColorMatrix",
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBColorMatrix(f.argb.data(), 4 * f.w,
                                                  f.out.data(), 4 * f.w,
                                                  kSepiaMatrix, f.w, f.h));
       },
       nullptr, {}},
      {"ARGBBlur",
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBBlur(f.argb.data(), 4 * f.w, f.out.data(),
                                           4 * f.w, f.cumsum.data(), 4 * f.w,
                                           f.w, f.h, 5));
       },
       nullptr, {}},
      {"ARGBSobel",
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBSobel(f.argb.data(), 4 * f.w,
                                            f.out.data(), 4 * f.w, f.w, f.h));
       },
       nullptr, {}},
  };
}

// Keeps each run's time per iteration for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        micros_[run.benchmark_name()] = run.GetAdjustedRealTime();  // all in us
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Get(const std::string& name) const {
    const auto it = micros_.find(name);
    return it == micros_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> micros_;
};

std::string Ratio(double ours, double peer) {
  if (ours <= 0 || peer <= 0) return "      -";
  char text[32];
  std::snprintf(text, sizeof(text), "%7.2f", ours / peer);
  return text;
}

// Strips --yuv_cpu=... from argv and restricts the processor tier.
void ApplyCpuSwitch(int* argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = argv[i];
    const std::string prefix = "--yuv_cpu=";
    if (arg.rfind(prefix, 0) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string tier = arg.substr(prefix.size());
    int mask = -1;
    if (tier == "portable") mask = 0;
    if (tier == "sse2") mask = yuv::kCpuHasX86 | yuv::kCpuHasSSE2;
    if (tier == "ssse3")
      mask = yuv::kCpuHasX86 | yuv::kCpuHasSSE2 | yuv::kCpuHasSSSE3;
    yuv::RestrictCpuFlags(mask);
    std::fprintf(stderr, "yuv_cpu=%s: cpu flags 0x%x\n", tier.c_str(),
                 yuv::cpu_flags.load());
  }
  *argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  ApplyCpuSwitch(&argc, argv);
  std::vector<std::shared_ptr<Frames>> frames;
  std::vector<std::shared_ptr<Sws>> contexts;
  const std::vector<Operation> ops = Operations();
  for (const Size& size : kSizes) {
    auto f = std::make_shared<Frames>(size);
    frames.push_back(f);
    for (const Operation& op : ops) {
      const std::string base = std::string(op.name) + "/" + size.Name();
      benchmark::RegisterBenchmark((base + "/ours").c_str(),
                                   [f, op](benchmark::State& state) {
                                     for (auto _ : state) op.ours(*f);
                                   })
          ->Unit(benchmark::kMicrosecond);
      if (op.sws) {
        auto sws = std::make_shared<Sws>(size, op.sws_formats);
        contexts.push_back(sws);
        benchmark::RegisterBenchmark((base + "/swscale").c_str(),
                                     [f, op, sws](benchmark::State& state) {
                                       if (!sws->ok()) {
                                         state.SkipWithError("no context");
                                         return;
                                       }
                                       for (auto _ : state) op.sws(*sws, *f);
                                     })
            ->Unit(benchmark::kMicrosecond);
      }
    }
    benchmark::RegisterBenchmark(("memcpy/" + size.Name()).c_str(),
                                 [f](benchmark::State& state) {
                                   for (auto _ : state) {
                                     std::memcpy(f->out.data(), f->argb.data(),
                                                 f->argb.size());
                                     benchmark::ClobberMemory();
                                   }
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-16s %-10s %12s %12s %12s  %s\n", "operation", "size",
              "ours (us)", "/ swscale", "/ memcpy", "(ratios: ours / peer)");
  for (const Size& size : kSizes) {
    const double copy = reporter.Get("memcpy/" + size.Name());
    for (const Operation& op : ops) {
      const std::string base = std::string(op.name) + "/" + size.Name();
      const double ours = reporter.Get(base + "/ours");
      if (ours <= 0) continue;
      std::printf("%-16s %-10s %12.1f %12s %12s\n", op.name, size.Name().c_str(),
                  ours, Ratio(ours, reporter.Get(base + "/swscale")).c_str(),
                  Ratio(ours, copy).c_str());
    }
  }
  benchmark::Shutdown();
  return 0;
}
