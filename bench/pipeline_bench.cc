// The effect pipeline: frames per second through the host (the main job with
// --fast) at 1280x720 for chains of 1, 3 and 5 built-in effects and for
// blur;simple_bcs;vignetting (with where each frame's time goes, see
// ReportFrameTime), and the per-frame time of each built-in
// kernel at 640x480 and 1280x720, with OpenCV's nearest equivalent beside it
// where one exists (cvtColor to gray for grayscale, transform for the colour
// matrix, boxFilter for the box blur that surface_blur runs, blur for "blur",
// LUT for simple_bcs, filter2D for convolution, multiply for the cartoon's
// multiply kernel, bilateralFilter for the bilateral filters). cartoon and
// low_bandwidth_sobel have no equivalent; their budgets at 1280x720 are 6 and
// 2 ms. "face_overlay" at 1280x720 (no face in the clip: the finder scans
// every frame) reports the detection alone beside the effect's whole time.
//
// The detection and the face effects run the models the chain runs (the
// real-face cascades in a build that has them). The figures below are of the
// synthetic stand-in models. face_overlay (target: 60 fps) measured on one
// core (release, Iterations(2), a shared machine): the chain alone in a fresh process 72-84 fps (median 80 of six
// runs; 61-79, median 70, before the host marked its heap for huge pages,
// when the first two frames' page faults cost 150-250 ms of CPU), and 91-96 fps
// after the other chains. Detection 8.7-8.9 ms a frame. A profile of the
// steady frames gives the face finder's scan 84 % of the CPU; the rest is the
// clip's read and I420 conversion 4 %, the platform frame 2.4 %, the module's
// copies in and out 3 %, the sink's copies 2.4 % and the gray conversion
// 1.4 %.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#if PIPELINE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/realfacemodels.h"
#include "base/profiler.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/face/tessarofacedetector.h"
#include "effects/filters/cartooneffect.h"
#include "host/hostframe.h"
#include "host/runjob.h"
#include "host/y4mfile.h"
#include "yuv/planar_functions.h"

namespace {

constexpr int kClipFrames = 60;

const std::string& Clip() {
  static const std::string path = [] {
    const std::string p = "/tmp/pipeline_bench_1280x720.y4m";
    host::Y4mWriter writer;
    if (writer.Open(p)) {
      for (int i = 0; i < kClipFrames; ++i) (void)writer.Write(host::GeneratedFrame(1280, 720, i));
    }
    return p;
  }();
  return path;
}

const char* const kChains[] = {
    "sepia",
    "sepia;vignetting={\"size\":0.5};grain={\"scale\":0.5}",
    "sepia;vignetting={\"size\":0.5};grain={\"scale\":0.5};flip={\"horizontal\":true};"
    "tint",
    "blur;simple_bcs;vignetting",
    "face_overlay={\"location\":\"nose_tip\",\"scale_reference_frame\":\"face\",\"timeout\":500}",
};

double ProcessCpuSeconds() {
  timespec now{};
  (void)clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double EventMs(const char* name) {
  const base::ProfilerEvent* event = base::Profiler::Instance()->GetEvent(name);
  return event != nullptr ? event->mean() * 1e3 : 0.0;
}

// Where a frame's time goes, in ms per frame: the module's conversions into
// and out of its effect images as its profiler timed them during the run, and
// the other stages timed alone over the clip: the file's frames to pixels, the
// host's copies into a platform frame and back out into the sink's frame, and
// each kernel of the chain. `rest_ms` is what the sum
// leaves of the run's own frame time (the loop's hand-overs and the worker).
void ReportFrameTime(const host::RunOptions& options, double frame_ms, benchmark::State* state) {
  std::vector<host::HostFrame> frames;
  host::Y4mReader reader;
  double read_seconds = 0;
  if (reader.Open(options.in)) {
    host::HostFrame frame;
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      if (!reader.Next(&frame)) break;
      read_seconds += Seconds(start);
      frames.push_back(frame);
    }
  }
  if (frames.empty()) return;
  const double n = static_cast<double>(frames.size());
  double sum = 0;
  auto report = [&](const std::string& name, double ms) {
    state->counters[name] = ms;
    sum += ms;
  };
  report("read_in_ms", read_seconds * 1e3 / n);
  report("module_in_ms", EventMs("CopyToEffectImage"));
  report("module_out_ms", EventMs("CopyFromEffectImage"));

  // As the job hands frames over: into the one platform frame it feeds, and
  // back out into the sink's frame.
  pp::VideoFrame_Private platform;
  host::HostFrame sink_copy;
  auto start = std::chrono::steady_clock::now();
  for (const host::HostFrame& frame : frames) {
    host::FillPlatformFrame(frame, frame.timestamp, &platform);
    host::ReadFrame(platform, &sink_copy);
    benchmark::DoNotOptimize(sink_copy.pixels.data());
  }
  report("host_copies_ms", Seconds(start) * 1e3 / n);

  effects::CommonEffectFactory factory;
  effects::TessaroFaceDetector face_detector;
  // The models the chain runs (the job's default pair: the real-face
  // cascades where the build has them, else the synthetic stand-ins); the
  // stand-ins alone timed a cheaper scan than the chain's, whose real one
  // then showed as rest_ms.
  const FaceModelPair models = DefaultFaceModels();
  (void)face_detector.SetModels(models.finder.data, models.finder.size, models.landmarker.data,
                                models.landmarker.size);
  factory.SetFaceDetector(&face_detector);
  effects::EffectImage image(frames[0].width, frames[0].height);
  for (const host::EffectSpec& spec : options.effects) {
    effects::Effect* effect = factory.CreateEffect(spec.name);
    if (effect == nullptr) continue;
    effect->set_id(spec.name);
    (void)effect->Init(spec.properties);
    effect->SetEnabled(true);
    double seconds = 0;
    uint32_t number = 0;
    for (const host::HostFrame& frame : frames) {
      // R, G, B, A to the effect image's B, G, R, A.
      (void)yuv::ABGRToARGB(reinterpret_cast<const uint8_t*>(frame.pixels.data()),
                            frame.width * 4, image.data(), frame.width * 4, frame.width,
                            frame.height);
      start = std::chrono::steady_clock::now();
      effect->ProcessVideo(number++, &image);
      seconds += Seconds(start);
    }
    report(spec.name + "_ms", seconds * 1e3 / n);
    factory.DestroyEffect(effect);
  }
  state->counters["rest_ms"] = frame_ms - sum;
  if (face_detector.width() > 0) {
    // The detection alone, part of the face effects' time: new frame numbers
    // over the same frames.
    double seconds = 0;
    int32_t number = 1 << 20;
    for (const host::HostFrame& frame : frames) {
      (void)yuv::ABGRToARGB(reinterpret_cast<const uint8_t*>(frame.pixels.data()),
                            frame.width * 4, image.data(), frame.width * 4, frame.width,
                            frame.height);
      start = std::chrono::steady_clock::now();
      face_detector.Detect(number++, &image);
      seconds += Seconds(start);
    }
    state->counters["face_detection_ms"] = seconds * 1e3 / n;
  }
}

void BM_HostChain(benchmark::State& state) {
  host::RunOptions options;
  std::string error;
  if (!host::ParseEffectList(kChains[state.range(0)], &options.effects, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  options.in = Clip();
  options.fast = true;
  options.quiet = true;
  int64_t frames = 0;
  double seconds = 0;
  double cpu_seconds = 0;
  (void)base::Profiler::Instance()->Clear();
  for (auto _ : state) {
    host::RunSummary summary;
    const double cpu_start = ProcessCpuSeconds();
    if (host::RunJob(options, &summary, nullptr) != 0) {
      state.SkipWithError("the run failed");
      return;
    }
    cpu_seconds += ProcessCpuSeconds() - cpu_start;
    frames += summary.frames;
    seconds += summary.seconds;
  }
  state.counters["fps"] = seconds > 0 ? frames / seconds : 0;
  // Both threads' CPU time a frame (the module's start and stop included):
  // steadier than fps on a shared machine, where other programs take turns
  // on the same core.
  if (frames > 0) state.counters["cpu_ms"] = cpu_seconds * 1e3 / frames;
  state.counters["effects"] = static_cast<double>(options.effects.size());
  if (frames > 0) ReportFrameTime(options, seconds * 1e3 / frames, &state);
}
BENCHMARK(BM_HostChain)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2);

struct KernelCase {
  const char* name;
  const char* properties;
  const char* label = nullptr;  // the name when null
};

const KernelCase kKernels[] = {
    {"grayscale", "{}"}, {"sepia", "{}"}, {"warmify", "{}"}, {"negative", "{}"},
    {"tint", "{}"}, {"duotone", "{}"}, {"whiteblack", "{}"}, {"backlight", "{}"},
    {"sobel", "{}"}, {"flip", "{\"horizontal\":true}"}, {"fisheye", "{}"},
    {"grain", "{}"}, {"vignetting", "{}"}, {"temporal_blur", "{}"},
    {"color_temp", "{}"}, {"quantize", "{}"}, {"normalizebgr", "{}"},
    {"color_matrix", "{\"matrix\":[0.5,0.2,0.1,0,0.1,0.6,0.1,0,0.2,0.1,0.6,0]}"},
    {"surface_blur", "{}"},
    {"blur", "{}"}, {"simple_bcs", "{}"}, {"bilateral", "{}"}, {"cartoon", "{}"},
    {"low_bandwidth_sobel", "{}"}, {"freeze_frame", "{}"},
    {"convolution", "{\"kernel_width\":3,\"kernel_height\":3,\"divisor\":16,"
                    "\"kernel\":[1,2,1,2,4,2,1,2,1]}", "convolution 3x3"},
    {"convolution", "{\"kernel_width\":5,\"kernel_height\":5,\"divisor\":25,"
                    "\"kernel\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}",
     "convolution 5x5"},
};

void Fill(effects::EffectImage* image) {
  for (int i = 0; i < image->width() * image->height() * 4; ++i) {
    image->data()[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
  }
}

void BM_Kernel(benchmark::State& state) {
  const KernelCase& k = kKernels[state.range(0)];
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  effects::CommonEffectFactory factory;
  effects::Effect* effect = factory.CreateEffect(k.name);
  if (effect == nullptr) {
    state.SkipWithError("no such effect");
    return;
  }
  effect->set_id(k.name);
  Json::Value properties;
  Json::Reader().parse(k.properties, properties);
  (void)effect->Init(properties);
  effect->SetEnabled(true);
  effects::EffectImage image(w, h);
  uint32_t n = 1;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(&image);  // the same input every frame
    state.ResumeTiming();
    effect->ProcessVideo(n++, &image);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetLabel(k.label != nullptr ? k.label : k.name);
  state.SetItemsProcessed(state.iterations() * w * h);
  factory.DestroyEffect(effect);
}

void KernelArgs(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(sizeof(kKernels) / sizeof(kKernels[0])); ++i) {
    b->Args({i, 640, 480});
    b->Args({i, 1280, 720});
  }
}
BENCHMARK(BM_Kernel)->Apply(KernelArgs)->Unit(benchmark::kMicrosecond);

// The image filters behind the edge-preserving effects, at a 9-pixel window.
constexpr int kWindow = 9;

void BM_ImageBoxBlur(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  effects::EffectImage image(w, h);
  Fill(&image);
  const effects::EffectImage::Point top_left = {0, 0}, bottom_right = {w - 1, h - 1};
  for (auto _ : state) {
    image.Blur(kWindow, &top_left, &bottom_right);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetLabel("EffectImage::Blur 9x9");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_ImageBoxBlur)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

void BM_ImageSeparableBilateral(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  effects::EffectImage image(w, h);
  for (auto _ : state) {
    state.PauseTiming();
    Fill(&image);
    state.ResumeTiming();
    image.SeparableBilateral(kWindow, 20);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetLabel("EffectImage::SeparableBilateral 9");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_ImageSeparableBilateral)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

void BM_MultiplyKernel(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  effects::EffectImage image(w, h), second(w, h);
  Fill(&second);
  effects::MultiplyKernel kernel(&second);
  for (auto _ : state) {
    state.PauseTiming();
    Fill(&image);
    state.ResumeTiming();
    kernel.ProcessVideo(0, &image);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetLabel("MultiplyKernel");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_MultiplyKernel)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

#if PIPELINE_BENCH_OPENCV
void BM_OpenCvBoxFilter(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::Mat src(h, w, CV_8UC4), out;
  cv::randu(src, 0, 255);
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::boxFilter(src, out, -1, cv::Size(kWindow, kWindow));
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel("boxFilter 9x9 (peer of EffectImage::Blur)");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvBoxFilter)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// The "blur" effect's scaled window (15 at 640 wide, 31 at 1280), replicated borders.
void BM_OpenCvBlur(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int window = (15 * w / 640) | 1;
  cv::Mat src(h, w, CV_8UC4), out;
  cv::randu(src, 0, 255);
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::blur(src, out, cv::Size(window, window), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel("cv::blur beside blur");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvBlur)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// A lookup table per channel over four channels, beside simple_bcs.
void BM_OpenCvLut(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::Mat src(h, w, CV_8UC4), out, table(1, 256, CV_8UC4);
  cv::randu(src, 0, 255);
  cv::randu(table, 0, 255);
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::LUT(src, table, out);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel("cv::LUT beside simple_bcs");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvLut)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// A float kernel with replicated borders, beside convolution 3x3 and 5x5.
void BM_OpenCvFilter2D(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  cv::Mat src(h, w, CV_8UC4), out;
  cv::randu(src, 0, 255);
  const cv::Mat kernel = cv::Mat::ones(side, side, CV_32F) / static_cast<float>(side * side);
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::filter2D(src, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel(side == 3 ? "cv::filter2D 3x3 beside convolution 3x3"
                           : "cv::filter2D 5x5 beside convolution 5x5");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvFilter2D)
    ->Args({3, 640, 480})->Args({3, 1280, 720})->Args({5, 640, 480})->Args({5, 1280, 720})
    ->Unit(benchmark::kMicrosecond);

// Per-byte products scaled by 1/255, beside the cartoon's multiply kernel.
void BM_OpenCvMultiply(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::Mat a(h, w, CV_8UC4), b(h, w, CV_8UC4), out;
  cv::randu(a, 0, 255);
  cv::randu(b, 0, 255);
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::multiply(a, b, out, 1.0 / 255.0);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel("cv::multiply beside MultiplyKernel");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvMultiply)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

void BM_OpenCvBilateral(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  // bilateralFilter takes one or three channels, not four.
  cv::Mat src(h, w, CV_8UC3), out;
  cv::randu(src, 0, 255);
  cv::setNumThreads(1);  // one core, like the effects
  for (auto _ : state) {
    cv::bilateralFilter(src, out, kWindow, 20.0, kWindow / 2.0);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel("bilateralFilter d=9, 3 channels (peer of the bilateral filters)");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvBilateral)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

void BM_OpenCvGray(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::Mat src(h, w, CV_8UC4), gray, out;
  cv::randu(src, 0, 255);
  for (auto _ : state) {
    cv::cvtColor(src, gray, cv::COLOR_BGRA2GRAY);
    cv::cvtColor(gray, out, cv::COLOR_GRAY2BGRA);  // back to four channels, like grayscale
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel("cvtColor gray (peer of grayscale)");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvGray)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

void BM_OpenCvTransform(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::Mat src(h, w, CV_8UC4), out;
  cv::randu(src, 0, 255);
  const cv::Matx44f m(0.5f, 0.2f, 0.1f, 0, 0.1f, 0.6f, 0.1f, 0, 0.2f, 0.1f, 0.6f, 0, 0, 0, 0, 1);
  for (auto _ : state) {
    cv::transform(src, out, m);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel("transform (peer of color_matrix)");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvTransform)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
