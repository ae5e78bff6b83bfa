// Rows of pipeline_bench for the background and voice effects, one thread:
// "replace_background" per frame at 640x480 and 1280x720 (stand-in face
// detector, after warm-up) beside OpenCV's MOG2 background subtractor on the
// same frames at 160x90 and at full size; the effect's two model kernels at
// 160x90 (target: within 2x of one MOG2 apply at 160x90; the whole effect
// under 10 ms at 1280x720); "overlay_background" at 1280x720 (under 2.5 ms),
// with a background of the frame's size and of another size (the kernel's
// resized copy); "pitch_shift" per 10 ms frame at 48 kHz with one and with ten
// amounts (under 0.2 and 1 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#if PIPELINE_BENCH_MOG2
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>
#endif

#include "base/helpers.h"
#include "effects/effect.h"
#include "effects/effectimage.h"
#include "effects/filters/backgroundmodelupdaterkernel.h"
#include "effects/filters/backgroundoverlaykernel.h"
#include "effects/filters/backgroundreplacementeffect.h"
#include "effects/filters/pitchshiftkernel.h"
#include "effects/imageresource.h"
#include "effects/resourcemanager.h"
#include "host/personscene.h"
#include "host/scenedetector.h"

namespace {

constexpr int kSceneFrames = 32;
constexpr int kWarmUp = 150;

// The person scene as effect images (B, G, R, A), frames 0 ... kSceneFrames - 1
// spread over one walk.
std::vector<std::unique_ptr<effects::EffectImage>> SceneFrames(int w, int h) {
  std::vector<std::unique_ptr<effects::EffectImage>> frames;
  for (int i = 0; i < kSceneFrames; ++i) {
    const host::HostFrame f = host::PersonSceneFrame(w, h, static_cast<uint32_t>(i * 9));
    auto image = std::make_unique<effects::EffectImage>(w, h);
    for (size_t p = 0; p < f.pixels.size(); ++p) {
      const uint8_t bgra[4] = {f.pixels[p].b, f.pixels[p].g, f.pixels[p].r, f.pixels[p].a};
      std::memcpy(image->data() + 4 * p, bgra, 4);
    }
    image->set_alpha_state(effects::ALPHA_PREMULTIPLIED);
    frames.push_back(std::move(image));
  }
  return frames;
}

void AddBackground(effects::ResourceManager* manager, int w, int h) {
  auto* resource = new effects::ImageResource("bg");
  effects::EffectImage* image = resource->GetImage();
  image->Create(w, h);
  for (int i = 0; i < w * h * 4; ++i) {
    image->data()[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : i * 7);
  }
  image->set_alpha_state(effects::ALPHA_STRAIGHT);
  (void)manager->AddResource(resource);
}

Json::Value Parse(const char* text) {
  Json::Value v;
  Json::Reader().parse(text, v);
  return v;
}

void BM_ReplaceBackground(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  base::SeedRandomGenerator(1);
  const auto frames = SceneFrames(w, h);
  effects::ResourceManager manager;
  AddBackground(&manager, w, h);
  host::SceneDetector detector;
  effects::BackgroundReplacementEffect effect(&detector);
  effect.SetResourceManager(&manager);
  effect.Init(Parse(R"({"resource": {"key": "bg"}})"));
  effect.SetEnabled(true);
  effects::EffectImage image;
  uint32_t n = 0;
  auto next = [&] {
    image.CopyFrom(frames[n % kSceneFrames].get());
    effect.ProcessVideo(n++, &image);
  };
  for (int i = 0; i < kWarmUp; ++i) next();
  for (auto _ : state) {
    state.PauseTiming();
    image.CopyFrom(frames[n % kSceneFrames].get());
    state.ResumeTiming();
    effect.ProcessVideo(n++, &image);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetLabel("replace_background (target: under 10 ms at 1280x720)");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_ReplaceBackground)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// The two model kernels alone, as the effect runs them: the colour model
// (learning 15 %) on the small frame and the edge model (12 %) on its edges.
void BM_BackgroundModelKernels(benchmark::State& state) {
  base::SeedRandomGenerator(1);
  const auto frames = SceneFrames(160, 90);
  std::vector<std::unique_ptr<effects::EffectImage>> edges;
  for (const auto& f : frames) {
    auto e = std::make_unique<effects::EffectImage>();
    e->CopyFrom(f.get());
    e->SobelXY();
    edges.push_back(std::move(e));
  }
  effects::BackgroundModelUpdaterKernel colour(255, 0.15), edge(255, 0.12);
  colour.settings_.refine = false;
  edge.settings_.refine = false;
  effects::EffectImage a, b;
  uint32_t n = 0;
  auto next = [&] {
    a.CopyFrom(frames[n % kSceneFrames].get());
    b.CopyFrom(edges[n % kSceneFrames].get());
    colour.ProcessVideo(n, &a);
    edge.ProcessVideo(n, &b);
    ++n;
  };
  for (int i = 0; i < kWarmUp; ++i) next();
  for (auto _ : state) {
    state.PauseTiming();
    a.CopyFrom(frames[n % kSceneFrames].get());
    b.CopyFrom(edges[n % kSceneFrames].get());
    state.ResumeTiming();
    colour.ProcessVideo(n, &a);
    edge.ProcessVideo(n, &b);
    ++n;
    benchmark::DoNotOptimize(a.data());
  }
  state.SetLabel("colour and edge model kernels at 160x90 (target: within 2x of MOG2 160x90)");
  state.SetItemsProcessed(state.iterations() * 160 * 90);
}
BENCHMARK(BM_BackgroundModelKernels)->Unit(benchmark::kMicrosecond);

#if PIPELINE_BENCH_MOG2
void BM_OpenCvMog2(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  cv::setNumThreads(1);
  const auto frames = SceneFrames(w, h);
  std::vector<cv::Mat> mats;
  for (const auto& f : frames) {
    cv::Mat bgra(h, w, CV_8UC4, f->data()), bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    mats.push_back(bgr);
  }
  cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2();
  cv::Mat mask;
  size_t n = 0;
  for (int i = 0; i < kWarmUp; ++i) mog2->apply(mats[n++ % mats.size()], mask);
  for (auto _ : state) {
    mog2->apply(mats[n++ % mats.size()], mask);
    benchmark::DoNotOptimize(mask.data);
  }
  state.SetLabel("MOG2 apply (peer of replace_background)");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OpenCvMog2)
    ->Args({160, 90})
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMicrosecond);
#endif

// The frame over a background of the frame's size (range 2 = 0) or of
// 640x360 (1: through the kernel's resized copy).
void BM_OverlayBackground(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool other_size = state.range(2) != 0;
  effects::ResourceManager manager;
  AddBackground(&manager, other_size ? 640 : w, other_size ? 360 : h);
  effects::BackgroundOverlayEffect effect;
  effect.SetResourceManager(&manager);
  effect.Init(Parse(R"({"resource": {"key": "bg"}})"));
  effect.SetEnabled(true);
  effects::EffectImage source(w, h), image;
  for (int i = 0; i < w * h; ++i) {
    uint8_t* p = source.data() + 4 * i;
    p[3] = static_cast<uint8_t>(i * 3);  // every alpha
    p[0] = p[1] = p[2] = p[3] / 2;
  }
  source.set_alpha_state(effects::ALPHA_PREMULTIPLIED);
  uint32_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    image.CopyFrom(&source);
    state.ResumeTiming();
    effect.ProcessVideo(n++, &image);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetLabel(other_size ? "overlay_background, 640x360 background (target: under 2.5 ms)"
                            : "overlay_background (target: under 2.5 ms at 1280x720)");
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_OverlayBackground)
    ->Args({640, 480, 0})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Unit(benchmark::kMicrosecond);

// One 10 ms frame at 48 kHz, mono, through "pitch_shift" with one amount or ten.
void BM_PitchShift(benchmark::State& state) {
  const bool ten = state.range(0) != 0;
  effects::PitchShiftEffect effect;
  effect.Init(Parse(ten ? R"({"shift_amounts": [1, -1, 0.5, -0.5, 0.25, -0.25, 2, -2, 0.1, -0.1]})"
                        : R"({"shift_amounts": [1]})"));
  effect.SetEnabled(true);
  std::vector<int16_t> clip(48000);
  for (size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  std::vector<int16_t> samples(480);
  size_t at = 0;
  uint32_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(samples.data(), clip.data() + at, 480 * sizeof(int16_t));
    at = (at + 480) % clip.size();
    effects::VoiceFrame frame{samples.data(), 480, 48000, false};
    state.ResumeTiming();
    effect.ProcessVoice(n++, &frame);
    benchmark::DoNotOptimize(samples.data());
  }
  state.SetLabel(ten ? "pitch_shift, ten amounts (target: under 1 ms)"
                     : "pitch_shift, one amount (target: under 0.2 ms)");
}
BENCHMARK(BM_PitchShift)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
