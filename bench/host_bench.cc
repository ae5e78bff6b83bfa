// The host's own frame work, each beside a plain memcpy of the same frame in
// the same run: writing a frame as a PNG (--png, --contact), reading one
// (a photograph such as make demo-face's, or a generated frame) and drawing
// the generated clips (gen:WxH, its person, face and hand scenes). Each iteration
// times ours and the memcpy back to back; the counters give the mean
// milliseconds of each, ours in frames per second, and ours / memcpy; kB
// is the size of a PNG written.
//
// PNG contents: 0 the plain generated clip, 1 the same under grain (noise of
// +-12 levels, the worst case for the compressor), 2 the face scene, 3 the
// plain clip with an alpha that varies (written as RGBA), 4 a frame of the
// face demo's photo clip (the portrait of the fetched face data, turned,
// zoomed and with noise, as media_effects_faceclip makes it; the benchmark
// says so and stops when the face data is missing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/democlip.h"
#include "host/faceclip.h"
#include "host/facescene.h"
#include "host/hostframe.h"
#include "host/personscene.h"
#include "host/pngfile.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Fn>
double Millis(Fn&& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The peer: one plain copy of a frame of the same size.
class FrameCopy {
 public:
  explicit FrameCopy(size_t bytes) : from_(bytes, 7), to_(bytes) {}
  double Run() {
    return Millis([&] {
      std::memcpy(to_.data(), from_.data(), from_.size());
      benchmark::DoNotOptimize(to_.data());
    });
  }

 private:
  std::vector<uint8_t> from_, to_;
};

void Report(benchmark::State& state, double ours_ms, double copy_ms) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours_ms / n;
  state.counters["memcpy_ms"] = copy_ms / n;
  state.counters["fps"] = ours_ms > 0 ? 1000.0 * n / ours_ms : 0.0;
  state.counters["vs_memcpy"] = copy_ms > 0 ? ours_ms / copy_ms : 0.0;
}

host::HostFrame PngContent(int width, int height, int content) {
  if (content == 4) {
    host::HostFrame photo;
    if (!host::ReadPngFile(FACE_DATA_DIR "/images/astronaut.png", &photo)) return {};
    const host::FaceBox face{224.7, 113.9, 96.1};
    return host::FaceClipFrame(photo, face, 140, host::FaceClipPoseAt(30, 60, width, height), width, height, 1, 30);
  }
  if (content == 2) {
    host::SceneClip clip(host::SceneClip::kFace, width, height, 1, 100);
    return clip.Frame(20);
  }
  host::HostFrame f = host::DemoFrame(width, height, 20);
  uint32_t state = 12345;
  for (host::Rgba& p : f.pixels) {
    if (content == 1) {
      for (uint8_t* c : {&p.r, &p.g, &p.b}) {
        state = state * 1664525u + 1013904223u;
        const int v = *c + static_cast<int>(state >> 24) % 25 - 12;
        *c = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    } else if (content == 3) {
      p.a = static_cast<uint8_t>(128 + p.g / 2);
    }
  }
  return f;
}

void BM_WritePng(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const host::HostFrame frame = PngContent(w, h, static_cast<int>(state.range(2)));
  const std::string path = "/tmp/host_bench_" + std::to_string(::getpid()) + ".png";
  FrameCopy copy(frame.pixels.size() * sizeof(host::Rgba));
  double ours = 0, peer = 0;
  for (auto _ : state) {
    ours += Millis([&] {
      if (!host::WritePngFile(path, frame)) state.SkipWithError("cannot write the PNG");
    });
    peer += copy.Run();
    // Each frame a new file, as --png writes them (a file written over
    // another may wait for the file system to flush the new one first).
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0) state.counters["kB"] = file.st_size / 1024.0;
    ::unlink(path.c_str());
  }
  Report(state, ours, peer);
}
BENCHMARK(BM_WritePng)
    ->ArgNames({"w", "h", "content"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({640, 480, 3})
    ->Args({1280, 720, 0})
    ->Unit(benchmark::kMillisecond);

// Reading a PNG that WritePngFile made (as --png and the demo's frames are
// written); peer: a copy of the decoded frame.
void BM_ReadPng(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const host::HostFrame frame = PngContent(w, h, static_cast<int>(state.range(2)));
  const std::string path = "/tmp/host_bench_read_" + std::to_string(::getpid()) + ".png";
  if (frame.pixels.empty() || !host::WritePngFile(path, frame)) {
    state.SkipWithError("no picture to read (the photo needs scripts/fetch-face-data)");
    return;
  }
  FrameCopy copy(frame.pixels.size() * sizeof(host::Rgba));
  host::HostFrame back;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    ours += Millis([&] {
      if (!host::ReadPngFile(path, &back)) state.SkipWithError("cannot read the PNG");
      benchmark::DoNotOptimize(back.pixels.data());
    });
    peer += copy.Run();
  }
  if (!(back == frame)) state.SkipWithError("the PNG read back differs from the frame written");
  ::unlink(path.c_str());
  Report(state, ours, peer);
}
BENCHMARK(BM_ReadPng)
    ->ArgNames({"w", "h", "content"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({640, 480, 4})
    ->Unit(benchmark::kMillisecond);

// Times draw(width, height, index, &frame) for frames 1, 2, 3, ... in turn
// (the clips move, so every frame is new work), into one frame as a job's
// source draws them; frame 0, which draws a clip's static parts and sizes
// the frame, comes first, outside the timing. The face scene shows its face
// on 100 of every 150 frames: 150 frames give the clip's mean.
template <typename Draw>
void TimeFrames(benchmark::State& state, Draw draw) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  FrameCopy copy(static_cast<size_t>(w) * h * 4);
  host::HostFrame frame;
  draw(w, h, 0, &frame);
  uint32_t index = 1;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    ours += Millis([&] {
      draw(w, h, index++, &frame);
      benchmark::DoNotOptimize(frame.pixels.data());
    });
    peer += copy.Run();
  }
  Report(state, ours, peer);
}

void BM_DemoFrame(benchmark::State& state) {
  TimeFrames(state, [](int w, int h, uint32_t i, host::HostFrame* f) { host::DemoFrame(w, h, i, f); });
}
void BM_PersonScene(benchmark::State& state) {
  TimeFrames(state, [](int w, int h, uint32_t i, host::HostFrame* f) { host::PersonSceneFrame(w, h, i, f); });
}
void BM_FaceScene(benchmark::State& state) {
  std::unique_ptr<host::SceneClip> clip;
  TimeFrames(state, [&](int w, int h, uint32_t i, host::HostFrame* f) {
    if (!clip) clip = std::make_unique<host::SceneClip>(host::SceneClip::kFace, w, h, 1, 100);
    clip->Frame(i, f);
  });
}
void BM_HandScene(benchmark::State& state) {
  std::unique_ptr<host::SceneClip> clip;
  TimeFrames(state, [&](int w, int h, uint32_t i, host::HostFrame* f) {
    if (!clip) clip = std::make_unique<host::SceneClip>(host::SceneClip::kHand, w, h, 1, 100);
    clip->Frame(i, f);
  });
}
BENCHMARK(BM_DemoFrame)->ArgNames({"w", "h"})->Args({640, 360})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonScene)->ArgNames({"w", "h"})->Args({320, 180})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceScene)
    ->ArgNames({"w", "h"})
    ->Args({320, 240})
    ->Args({1280, 720})
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond);
// The hand shows on 100 of every 120 frames: 120 frames give the clip's mean.
BENCHMARK(BM_HandScene)
    ->ArgNames({"w", "h"})
    ->Args({640, 360})
    ->Args({1280, 720})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
