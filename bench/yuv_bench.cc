// Pixel-format benchmarks: each operation at 640x480, 1280x720 and 1920x1080
// on the portable tier and on the best vector tier, beside its peers in the
// same run: libswscale for the conversions, OpenCV (cvtColor, boxFilter,
// Sobel, transform, addWeighted; one thread) where it does comparable work,
// and memcpy of the operation's larger side (source or destination bytes)
// as the bandwidth bound. After the usual output, a table gives each figure
// with its ratios (ours / peer: below 1 means ours is faster).
//
//   yuv_bench [--yuv_cpu=portable|sse2|ssse3|best] [benchmark flags]
//
// --yuv_cpu picks the tier of the "vector" column through RestrictCpuFlags.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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
#include "yuv/planar_functions.h"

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
  Bytes i420;   // Y, U, V planes back to back (OpenCV's I420 layout)
  Bytes rgb24;  // 3 bytes a pixel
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
    i420 = y;
    i420.insert(i420.end(), u.begin(), u.end());
    i420.insert(i420.end(), v.begin(), v.end());
    rgb24 = Random(3 * n, 7);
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
alignas(16) const uint8_t kBGRAShuffle[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};

// OpenCV views of the frames (no copies).
cv::Mat Argb(Bytes& b, const Frames& f) { return cv::Mat(f.h, f.w, CV_8UC4, b.data()); }
cv::Mat Plane(Bytes& b, const Frames& f) { return cv::Mat(f.h, f.w, CV_8UC1, b.data()); }

// The colour matrix as OpenCV's 4x4 float transform (weights / 64).
cv::Mat SepiaTransform() {
  cv::Mat m(4, 4, CV_32F);
  for (int i = 0; i < 16; ++i) m.at<float>(i / 4, i % 4) = kSepiaMatrix[i] / 64.0f;
  return m;
}

struct Operation {
  const char* name;
  size_t bytes_per_pixel;  // the larger side, for the memcpy bound (x 1/2)
  std::function<void(Frames&)> ours;
  std::function<void(Sws&, Frames&)> sws;  // empty when libswscale has no peer
  SwsRun sws_formats;
  std::function<void(Frames&)> opencv;  // empty when OpenCV has no peer
};

std::vector<Operation> Operations() {
  using namespace yuv;
  return {
      {"I420ToARGB", 8, OursI420ToARGB, SwsI420ToARGB, {AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA},
       [](Frames& f) {
         cv::Mat src(f.h * 3 / 2, f.w, CV_8UC1, f.i420.data());
         cv::Mat dst = Argb(f.out, f);
         cv::cvtColor(src, dst, cv::COLOR_YUV2BGRA_I420);
       }},
      {"NV12ToARGB", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(NV12ToARGB(f.y.data(), f.w, f.uv.data(), 2 * f.cw,
                                             f.out.data(), 4 * f.w, f.w, f.h));
       },
       SwsNV12ToARGB, {AV_PIX_FMT_NV12, AV_PIX_FMT_BGRA},
       [](Frames& f) {
         cv::Mat y = Plane(f.y, f);
         cv::Mat uv(f.ch, f.cw, CV_8UC2, f.uv.data());
         cv::Mat dst = Argb(f.out, f);
         cv::cvtColorTwoPlane(y, uv, dst, cv::COLOR_YUV2BGRA_NV12);
       }},
      {"ARGBToI420", 8, OursARGBToI420, SwsARGBToI420, {AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P},
       [](Frames& f) {
         cv::Mat dst(f.h * 3 / 2, f.w, CV_8UC1, f.i420.data());
         cv::cvtColor(Argb(f.argb, f), dst, cv::COLOR_BGRA2YUV_I420);
       }},
      {"ARGBToNV12", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBToNV12(f.argb.data(), 4 * f.w, f.out_y.data(), f.w,
                                             f.out_uv.data(), 2 * f.cw, f.w, f.h));
       },
       SwsARGBToNV12, {AV_PIX_FMT_BGRA, AV_PIX_FMT_NV12}, nullptr},
      {"BGRAToARGB", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(
             BGRAToARGB(f.argb.data(), 4 * f.w, f.out.data(), 4 * f.w, f.w, f.h));
       },
       [](Sws& s, Frames& f) {
         const uint8_t* src[1] = {f.argb.data()};
         const int ss[1] = {f.w * 4};
         uint8_t* dst[1] = {f.out.data()};
         const int ds[1] = {f.w * 4};
         s.Run(src, ss, dst, ds, f.h);
       },
       {AV_PIX_FMT_ARGB, AV_PIX_FMT_BGRA},
       [](Frames& f) {
         cv::Mat dst = Argb(f.out, f);
         const int from_to[] = {0, 3, 1, 2, 2, 1, 3, 0};
         cv::Mat src = Argb(f.argb, f);
         cv::mixChannels(&src, 1, &dst, 1, from_to, 4);
       }},
      {"ARGBShuffleRGBA", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(ABGRToARGB(f.argb.data(), 4 * f.w, f.out.data(), 4 * f.w,
                                             f.w, f.h));
       },
       [](Sws& s, Frames& f) {
         const uint8_t* src[1] = {f.argb.data()};
         const int ss[1] = {f.w * 4};
         uint8_t* dst[1] = {f.out.data()};
         const int ds[1] = {f.w * 4};
         s.Run(src, ss, dst, ds, f.h);
       },
       {AV_PIX_FMT_RGBA, AV_PIX_FMT_BGRA},
       [](Frames& f) {
         cv::Mat dst = Argb(f.out, f);
         cv::cvtColor(Argb(f.argb, f), dst, cv::COLOR_RGBA2BGRA);
       }},
      {"RAWToARGB", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(
             RAWToARGB(f.rgb24.data(), 3 * f.w, f.out.data(), 4 * f.w, f.w, f.h));
       },
       [](Sws& s, Frames& f) {
         const uint8_t* src[1] = {f.rgb24.data()};
         const int ss[1] = {f.w * 3};
         uint8_t* dst[1] = {f.out.data()};
         const int ds[1] = {f.w * 4};
         s.Run(src, ss, dst, ds, f.h);
       },
       {AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA},
       [](Frames& f) {
         cv::Mat dst = Argb(f.out, f);
         cv::cvtColor(cv::Mat(f.h, f.w, CV_8UC3, f.rgb24.data()), dst, cv::COLOR_RGB2BGRA);
       }},
      {"ARGBToRGB24", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(
             ARGBToRGB24(f.argb.data(), 4 * f.w, f.rgb24.data(), 3 * f.w, f.w, f.h));
       },
       [](Sws& s, Frames& f) {
         const uint8_t* src[1] = {f.argb.data()};
         const int ss[1] = {f.w * 4};
         uint8_t* dst[1] = {f.rgb24.data()};
         const int ds[1] = {f.w * 3};
         s.Run(src, ss, dst, ds, f.h);
       },
       {AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24},
       [](Frames& f) {
         cv::Mat dst(f.h, f.w, CV_8UC3, f.rgb24.data());
         cv::cvtColor(Argb(f.argb, f), dst, cv::COLOR_BGRA2BGR);
       }},
      {"ARGBCopy", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(
             ARGBCopy(f.argb.data(), 4 * f.w, f.out.data(), 4 * f.w, f.w, f.h));
       },
       nullptr, {},
       [](Frames& f) {
         cv::Mat dst = Argb(f.out, f);
         Argb(f.argb, f).copyTo(dst);
       }},
      {"ARGBToI400", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(
             ARGBToI400(f.argb.data(), 4 * f.w, f.out_y.data(), f.w, f.w, f.h));
       },
       nullptr, {},
       [](Frames& f) {
         cv::Mat dst = Plane(f.out_y, f);
         cv::cvtColor(Argb(f.argb, f), dst, cv::COLOR_BGRA2GRAY);
       }},
      {"ARGBAttenuate", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(
             ARGBAttenuate(f.argb.data(), 4 * f.w, f.out.data(), 4 * f.w, f.w, f.h));
       },
       nullptr, {},
       [](Frames& f) {
         cv::Mat dst = Argb(f.out, f);
         cv::cvtColor(Argb(f.argb, f), dst, cv::COLOR_RGBA2mRGBA);
       }},
      {"ARGBBlend", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBBlend(f.argb.data(), 4 * f.w, f.argb2.data(), 4 * f.w,
                                            f.out.data(), 4 * f.w, f.w, f.h));
       },
       nullptr, {},
       [](Frames& f) {
         cv::Mat dst = Argb(f.out, f);
         cv::addWeighted(Argb(f.argb, f), 0.5, Argb(f.argb2, f), 0.5, 0.0, dst);
       }},
      {"ARGBInterpolate", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBInterpolate(f.argb.data(), 4 * f.w, f.argb2.data(),
                                                  4 * f.w, f.out.data(), 4 * f.w, f.w, f.h,
                                                  77));
       },
       nullptr, {},
       [](Frames& f) {
         cv::Mat dst = Argb(f.out, f);
         cv::addWeighted(Argb(f.argb, f), 179 / 256.0, Argb(f.argb2, f), 77 / 256.0, 0.0, dst);
       }},
      {"ARGBGray", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBGray(f.out.data(), 4 * f.w, 0, 0, f.w, f.h));
       },
       nullptr, {},
       [](Frames& f) {
         static const cv::Mat gray = [] {
           cv::Mat m(4, 4, CV_32F, cv::Scalar(0));
           for (int r = 0; r < 3; ++r) {
             m.at<float>(r, 0) = 15 / 128.0f;
             m.at<float>(r, 1) = 75 / 128.0f;
             m.at<float>(r, 2) = 38 / 128.0f;
           }
           m.at<float>(3, 3) = 1.0f;
           return m;
         }();
         cv::Mat img = Argb(f.out, f);
         cv::transform(img, img, gray);
       }},
      {"ARGBColorMatrix", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBColorMatrix(f.argb.data(), 4 * f.w, f.out.data(), 4 * f.w,
                                                  kSepiaMatrix, f.w, f.h));
       },
       nullptr, {},
       [](Frames& f) {
         static const cv::Mat m = SepiaTransform();
         cv::Mat dst = Argb(f.out, f);
         cv::transform(Argb(f.argb, f), dst, m);
       }},
      {"ARGBBlur", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(ARGBBlur(f.argb.data(), 4 * f.w, f.out.data(), 4 * f.w,
                                           f.cumsum.data(), 4 * f.w, f.w, f.h, 5));
       },
       nullptr, {},
       [](Frames& f) {
         cv::Mat dst = Argb(f.out, f);
         cv::boxFilter(Argb(f.argb, f), dst, -1, cv::Size(11, 11));
       }},
      {"ARGBSobel", 8,
       [](Frames& f) {
         benchmark::DoNotOptimize(
             ARGBSobel(f.argb.data(), 4 * f.w, f.out.data(), 4 * f.w, f.w, f.h));
       },
       nullptr, {},
       // Gradients of the gray plane in 16 bits, magnitudes |x| + |y| to bytes.
       [](Frames& f) {
         static thread_local cv::Mat dx, dy, ax, ay;
         cv::Mat gray = Plane(f.y, f);
         cv::Sobel(gray, dx, CV_16S, 1, 0);
         cv::Sobel(gray, dy, CV_16S, 0, 1);
         cv::convertScaleAbs(dx, ax);
         cv::convertScaleAbs(dy, ay);
         cv::Mat dst = Plane(f.out_y, f);
         cv::add(ax, ay, dst);
       }},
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

// Strips --yuv_cpu=... from argv; returns the flag mask of the vector tier
// (-1: everything the processor has).
int ApplyCpuSwitch(int* argc, char** argv) {
  int kept = 1;
  int mask = -1;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = argv[i];
    const std::string prefix = "--yuv_cpu=";
    if (arg.rfind(prefix, 0) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string tier = arg.substr(prefix.size());
    if (tier == "portable") mask = 0;
    if (tier == "sse2") mask = yuv::kCpuHasX86 | yuv::kCpuHasSSE2;
    if (tier == "ssse3") mask = yuv::kCpuHasX86 | yuv::kCpuHasSSE2 | yuv::kCpuHasSSSE3;
    if (tier == "best") mask = -1;
    yuv::RestrictCpuFlags(mask);
    std::fprintf(stderr, "yuv_cpu=%s: cpu flags 0x%x\n", tier.c_str(), yuv::cpu_flags.load());
  }
  *argc = kept;
  return mask;
}

}  // namespace

int main(int argc, char** argv) {
  const int vector_mask = ApplyCpuSwitch(&argc, argv);
  cv::setNumThreads(1);
  std::vector<std::shared_ptr<Frames>> frames;
  std::vector<std::shared_ptr<Sws>> contexts;
  const std::vector<Operation> ops = Operations();
  auto microseconds = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); };
  for (const Size& size : kSizes) {
    auto f = std::make_shared<Frames>(size);
    frames.push_back(f);
    for (const Operation& op : ops) {
      const std::string base = std::string(op.name) + "/" + size.Name();
      // Each tier's run sets the flag word before its loop.
      for (const auto& [tier, mask] : {std::pair<const char*, int>{"portable", 0},
                                       std::pair<const char*, int>{"vector", vector_mask}}) {
        microseconds(benchmark::RegisterBenchmark((base + "/" + tier).c_str(),
                                                  [f, op, mask = mask](benchmark::State& state) {
                                                    yuv::RestrictCpuFlags(mask);
                                                    for (auto _ : state) op.ours(*f);
                                                  }));
      }
      if (op.sws) {
        auto sws = std::make_shared<Sws>(size, op.sws_formats);
        contexts.push_back(sws);
        microseconds(benchmark::RegisterBenchmark((base + "/swscale").c_str(),
                                                  [f, op, sws](benchmark::State& state) {
                                                    if (!sws->ok()) {
                                                      state.SkipWithError("no context");
                                                      return;
                                                    }
                                                    for (auto _ : state) op.sws(*sws, *f);
                                                  }));
      }
      if (op.opencv) {
        microseconds(benchmark::RegisterBenchmark(
            (base + "/opencv").c_str(), [f, op](benchmark::State& state) {
              for (auto _ : state) op.opencv(*f);
            }));
      }
      // memcpy of the operation's larger side.
      const size_t bytes = static_cast<size_t>(f->w) * f->h * op.bytes_per_pixel / 2;
      microseconds(benchmark::RegisterBenchmark(
          (base + "/memcpy").c_str(), [f, bytes](benchmark::State& state) {
            static thread_local Bytes from, to;
            from.resize(bytes, 1);
            to.resize(bytes);
            for (auto _ : state) {
              std::memcpy(to.data(), from.data(), bytes);
              benchmark::ClobberMemory();
            }
          }));
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-16s %-10s %10s %10s %9s %9s %9s %9s\n", "operation", "size", "portable",
              "vector", "/portable", "/swscale", "/opencv", "/memcpy");
  std::printf("%-16s %-10s %10s %10s %9s\n", "", "", "(us)", "(us)",
              "(ratios: vector / peer, below 1 = ours faster)");
  for (const Size& size : kSizes) {
    for (const Operation& op : ops) {
      const std::string base = std::string(op.name) + "/" + size.Name();
      const double portable = reporter.Get(base + "/portable");
      const double vector = reporter.Get(base + "/vector");
      if (vector <= 0) continue;
      std::printf("%-16s %-10s %10.1f %10.1f %9s %9s %9s %9s\n", op.name, size.Name().c_str(),
                  portable, vector, Ratio(vector, portable).c_str(),
                  Ratio(vector, reporter.Get(base + "/swscale")).c_str(),
                  Ratio(vector, reporter.Get(base + "/opencv")).c_str(),
                  Ratio(vector, reporter.Get(base + "/memcpy")).c_str());
    }
  }
  benchmark::Shutdown();
  return 0;
}
