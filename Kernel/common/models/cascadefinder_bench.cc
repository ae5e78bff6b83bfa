// The translated finder (the frontal-face cascade in the library's staged
// rectangle feature: its first 3 stages on every fifth position, the whole
// cascade around what they accept, scale step 1.1) on a 640 x 480 frame,
// one thread: the photograph's face (astronaut.png's gray, scaled into the
// frame) when the face data has been fetched, and a frame of shapes over
// noise. Ranges: eye distances from the window's 8.67 px
// (faces from 24 px), from 20 px, and 30-100 (the face detector's default).
// Beside it, the detector's image side alone through OpenCV imgproc:
// cv::resize (INTER_LINEAR) of the frame to every scale's size and
// cv::integral of it (sums and squared sums), the same scales.
// On the face detector's road (the module through a data carrier, one new
// frame per iteration, range 30-100): 30 frames of the clip the host makes
// from the photograph (host/faceclip.h, 640 x 480, a 140 px face as
// fa_cascade_clip's, in the detector's range throughout) in turn, with the finder
// as a detector only (a full scan every frame) and in the tracker with the
// synthetic tracking module's intervals (full scans every 2-20 frames, the
// revisor's local search in between).
// Needs build/face-data (scripts/fetch-face-data); says so when absent.
// Time per iteration is the time per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/models/cascadetranslate.h"
#include "Kernel/common/models/modeltext.h"
#include "Kernel/common/models/testing/faceroad.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/detectorscan.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"
#include "Kernel/common/src/SDK/finderscans.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/Tracker/stdtracker.h"
#include "host/faceclip.h"
#include "host/pngfile.h"

void* LfBenchPeerCreate(const uint8_t* srcA, int wA, int hA, const int* dimsA, int countA);
long LfBenchPeerRun(void* peerA);
void LfBenchPeerFree(void* peerA);

namespace {

const std::string kData = FACE_DATA_DIR;

bool ReadGrayPgm(const std::string& pathA, eim_ByteImage& imageA) {
  std::ifstream in(pathA, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  if (!(in >> magic >> w >> h >> maxv) || magic != "P5" || w <= 0 || h <= 0 || maxv != 255) return false;
  in.get();
  imageA = eim_ByteImage(w, h);
  in.read(reinterpret_cast<char*>(imageA.data), static_cast<std::streamsize>(w) * h);
  return static_cast<bool>(in);
}

// 640 x 480: the photograph (its gray, written by the bench's cmake step as
// a PGM) centred on mid-gray, or shapes over noise.
eim_ByteImage Frame(bool photoA) {
  eim_ByteImage frame(640, 480);
  std::mt19937 rng(48);
  for (int32 i = 0; i < 640 * 480; ++i) frame.data[i] = static_cast<uint8>(100 + rng() % 56);
  for (int32 k = 0; k < 40; ++k) {
    const int32 x0 = static_cast<int32>(rng() % 600), y0 = static_cast<int32>(rng() % 440);
    const int32 w = 8 + static_cast<int32>(rng() % 80), h = 8 + static_cast<int32>(rng() % 80);
    const uint8 v = static_cast<uint8>(rng() % 256);
    for (int32 y = y0; y < std::min(480, y0 + h); ++y) {
      for (int32 x = x0; x < std::min(640, x0 + w); ++x) frame.data[y * 640 + x] = v;
    }
  }
  eim_ByteImage photo;
  if (photoA && ReadGrayPgm(kData + "/images/astronaut.pgm", photo)) {
    // The 512 x 512 portrait, its top 480 rows from x = 64.
    for (int32 y = 0; y < 480 && y < photo.height(); ++y) {
      for (int32 x = 0; x < photo.width() && x + 64 < 640; ++x) frame.data[y * 640 + x + 64] = photo.data[y * photo.width() + x];
    }
  }
  return frame;
}

struct Finder {
  bool ok = false;
  std::string why;
  vlf_AdvancedDetector detector;
};

// With turnedA, the profile cascade's turned channels beside the frontal one.
Finder Translated(bool turnedA = false) {
  Finder f;
  try {
    vtk_init();
    const facemodels::TranslatedCascade c =
        facemodels::TranslateCascadeFile(kData + "/haarcascades/haarcascade_frontalface_default.xml");
    const facemodels::TranslatedCascade turned =
        turnedA ? facemodels::TranslateCascadeFile(kData + "/haarcascades/haarcascade_profileface.xml")
                : facemodels::TranslatedCascade();
    const facemodels::ModelForms forms = facemodels::ModuleForms(
        facemodels::TranslatedFinderText(c, facemodels::StageForm::kExact, false, turnedA ? &turned : nullptr));
    vtk_GeneralModule module;
    std::string binary = forms.binary;
    module.read(binary.data(), static_cast<uint32>(binary.size()));
    AskTurnedScans(module);  // the finder as the face detector runs it
    const auto& tm = dynamic_cast<const vde_TrackerModule&>(module.module());
    const auto& tracker = dynamic_cast<const vtr_StdTracker&>(*tm.trackerRef.get());
    f.detector = dynamic_cast<const vlf_AdvancedDetector&>(*tracker.detectorE.get());
    f.ok = true;
  } catch (const ert_Error& e) {
    f.why = std::string("no translated finder (scripts/fetch-face-data): ") + e.message;
  }
  return f;
}

// Args: photo (1) or shapes (0), smallest and largest eye distance (0: the
// finder's own range), turned channels (1) or the frontal one alone (0).
void BM_TranslatedFinder(benchmark::State& state) {
  Finder f = Translated(state.range(3) != 0);
  if (!f.ok) {
    state.SkipWithError(f.why.c_str());
    return;
  }
  const eim_ByteImage frame = Frame(state.range(0) != 0);
  if (state.range(1) > 0) f.detector.setRange(static_cast<float>(state.range(1)), static_cast<float>(state.range(2)));
  vde_DetInfoArr info;
  for (auto _ : state) {
    f.detector.process(frame, info);
    benchmark::DoNotOptimize(info.size());
  }
  int32 faces = 0;
  for (int32 i = 0; i < info.size(); ++i) faces += info[i].act > -1.0f ? 1 : 0;
  state.counters["faces"] = faces;
  state.counters["candidates"] = static_cast<double>(f.detector.candidates().size());
}
BENCHMARK(BM_TranslatedFinder)
    ->ArgNames({"photo", "min", "max", "turned"})
    ->Args({1, 0, 0, 0})
    ->Args({1, 20, 2000, 0})
    ->Args({1, 30, 100, 0})
    ->Args({1, 30, 100, 1})
    ->Args({0, 0, 0, 0})
    ->Unit(benchmark::kMillisecond);

// The clip's first 30 of 60 frames (the face's whole way would need 60), as
// the face detector's gray (rounded BT.601 weights).
std::vector<std::vector<uint8_t>> ClipFrames() {
  std::vector<std::vector<uint8_t>> frames;
  host::HostFrame photo;
  if (!host::ReadPngFile(kData + "/images/astronaut.png", &photo)) return frames;
  for (int32_t k = 0; k < 30; ++k) {
    const host::HostFrame f = host::FaceClipFrame(photo, host::FaceBox{224.7, 113.9, 96.1}, 140.0,
                                                  host::FaceClipPoseAt(k, 60, 640, 480), 640, 480, 1,
                                                  static_cast<uint32_t>(k));
    std::vector<uint8_t> gray(f.pixels.size());
    for (size_t i = 0; i < gray.size(); ++i) {
      const host::Rgba p = f.pixels[i];
      gray[i] = static_cast<uint8_t>((77 * p.r + 150 * p.g + 29 * p.b + 128) >> 8);
    }
    frames.push_back(std::move(gray));
  }
  return frames;
}

// Args: tracking (1: the tracker's intervals, 0: a detector only), turned
// channels (1) or the frontal one alone (0), and the landmarker translated
// from the eye cascade behind the finder (1) or none (0).
void BM_TranslatedFinderRoad(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> frames = ClipFrames();
  if (frames.empty()) {
    state.SkipWithError("no astronaut.png (scripts/fetch-face-data)");
    return;
  }
  std::string module, landmarker;
  try {
    vtk_init();
    if (state.range(2) != 0) {
      landmarker = facemodels::ModuleForms(facemodels::TranslatedLandmarkerText(facemodels::TranslateCascadeFile(
                                               kData + "/haarcascades/haarcascade_eye.xml")))
                       .binary;
    }
    const facemodels::TranslatedCascade c =
        facemodels::TranslateCascadeFile(kData + "/haarcascades/haarcascade_frontalface_default.xml");
    const facemodels::TranslatedCascade turned =
        state.range(1) != 0 ? facemodels::TranslateCascadeFile(kData + "/haarcascades/haarcascade_profileface.xml")
                            : facemodels::TranslatedCascade();
    module = facemodels::ModuleForms(facemodels::TranslatedFinderText(c, facemodels::StageForm::kExact,
                                                                      state.range(0) != 0,
                                                                      state.range(1) != 0 ? &turned : nullptr))
                 .binary;
  } catch (const ert_Error& e) {
    state.SkipWithError(e.message);
    return;
  }
  facemodels_test::FaceRoad road(module, landmarker);
  size_t next = 0;
  int64_t approved = 0;
  for (auto _ : state) {
    approved += road.run(frames[next], 640, 480).finderApproved ? 1 : 0;
    next = (next + 1) % frames.size();
  }
  state.counters["approved"] = static_cast<double>(approved) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TranslatedFinderRoad)
    ->ArgNames({"tracking", "turned", "landmarker"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The same frame's scales through OpenCV: resize and integral tables only.
void BM_TranslatedFinderImageSideOpenCV(benchmark::State& state) {
  Finder f = Translated();
  if (!f.ok) {
    state.SkipWithError(f.why.c_str());
    return;
  }
  const eim_ByteImage frame = Frame(true);
  if (state.range(0) > 0) f.detector.setRange(static_cast<float>(state.range(0)), static_cast<float>(state.range(1)));
  const vlf_AdvancedDetector& d = f.detector;
  d.init();
  const float largest = vlf_internal::largestScale(ets_IntRect(0, 0, 640, 480), d.patchWidth(), d.patchHeight(),
                                                   d.borderWidthE, d.borderHeightE, d.useBorderInEffMaxScaleE,
                                                   d.maxScaleLimit());
  std::vector<int> dims;
  for (float s = d.minScale(); s < largest * d.scaleStepE; s *= d.scaleStepE) {
    const int w = static_cast<int>(640.0f / s), h = static_cast<int>(480.0f / s);
    if (w < d.patchWidth() || h < d.patchHeight()) break;
    dims.insert(dims.end(), {w, h, 0, 0});
  }
  void* peer = LfBenchPeerCreate(frame.data, 640, 480, dims.data(), static_cast<int>(dims.size() / 4));
  for (auto _ : state) benchmark::DoNotOptimize(LfBenchPeerRun(peer));
  LfBenchPeerFree(peer);
  state.counters["scales"] = static_cast<double>(dims.size() / 4);
}
BENCHMARK(BM_TranslatedFinderImageSideOpenCV)
    ->ArgNames({"min", "max"})
    ->Args({0, 0})
    ->Args({20, 2000})
    ->Args({30, 100})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
