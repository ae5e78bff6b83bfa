// The face detector on one thread: one detection per new 640 x 480 rendered
// frame (a face at eye distance 40 or 80 over clutter, or the clutter alone),
// with the embedded finder and with the finder of the stored model's sizes
// (SFTbench), both with the embedded landmarker. Beside it, the cost of the
// same frame's scale pyramid (factor 1.2 down to 24 pixels) with an integral
// image per level, built by OpenCV imgproc (cv::resize + cv::integral): the
// least any scanning detector does per frame. Each iteration times ours and
// the peer back to back; the counters give the mean microseconds of each and
// ours / peer. Targets: embedded at most 10 ms a frame and within 4x of the
// pyramid, the model's sizes within 8x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/facerender.h"
#include "effects/face/tessarofacedetector.h"

double TessaroPeerPyramidMicros(const uint8_t* gray, int width, int height);

namespace {

using Clock = std::chrono::steady_clock;

template <typename Fn>
double Micros(Fn&& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Eye distance 0: no face.
RenderedFace Render(double eye_distance) {
  FaceRenderParams p;
  p.width = 640;
  p.height = 480;
  p.eyeMidX = 320;
  p.eyeMidY = 220;
  p.eyeDistance = eye_distance > 0 ? eye_distance : 45;
  p.background = FaceBackground::kClutter;
  p.content = eye_distance > 0 ? FaceContent::kFace : FaceContent::kBackgroundOnly;
  p.noiseSigma = 3;
  p.seed = 7;
  return RenderFace(p);
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
  std::fclose(file);
  return bytes;
}

// state.range(0): eye distance (0: no face); state.range(1): 0 embedded
// finder, 1 the finder of the stored model's sizes.
void BM_FaceDetector(benchmark::State& state) {
  const RenderedFace face = Render(static_cast<double>(state.range(0)));
  effects::EffectImage frame;
  frame.Create(face.width, face.height);
  std::memcpy(frame.data(), face.bgra.data(), face.bgra.size());

  const std::string sized = ReadFile(std::string(FACEMODELS_DIR) + "/SFTbench.emd");
  const FaceModelBytes embedded = FaceFinderModel(), landmarker = LandmarkerModel();
  effects::TessaroFaceDetector detector;
  if (state.range(1) == 0) {
    detector.SetModels(embedded.data, embedded.size, landmarker.data, landmarker.size);
  } else {
    if (sized.empty()) {
      state.SkipWithError("SFTbench.emd not found");
      return;
    }
    detector.SetModels(reinterpret_cast<const uint8_t*>(sized.data()),
                       static_cast<uint32_t>(sized.size()), landmarker.data, landmarker.size);
  }
  int32_t frame_number = 0;
  detector.Detect(frame_number++, &frame);  // loads the models
  if (!detector.Init()) {
    state.SkipWithError("the face detector did not initialise");
    return;
  }
  double ours = 0, peer = 0;
  size_t faces = 0;
  for (auto _ : state) {
    ours += Micros([&] { detector.Detect(frame_number++, &frame); });
    peer += TessaroPeerPyramidMicros(face.gray.data(), face.width, face.height);
    faces += detector.GetRecords().size();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["opencv_us"] = peer / n;
  state.counters["vs_opencv"] = ours / peer;
  state.counters["faces"] = static_cast<double>(faces) / n;
}

BENCHMARK(BM_FaceDetector)
    ->ArgNames({"eye", "sized"})
    ->ArgsProduct({{40, 80, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
