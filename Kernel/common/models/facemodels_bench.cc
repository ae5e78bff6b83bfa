// Our face models on the face detector's road, one frame of a rendered face
// per iteration (putImage, finder, out and, when approved, the landmarker),
// at 640 x 480 (range 30-100) and 1280 x 720 (range 60-200), one thread:
// the embedded finder and landmarker, and the finder of the stored model's
// sizes (14 cascades with rectangles of 400 or 799 atoms, loose thresholds)
// alone, read from SFTbench.emd in the build tree.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/facerender.h"
#include "Kernel/common/models/testing/faceroad.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

std::string Bytes(const FaceModelBytes& mA) { return std::string(reinterpret_cast<const char*>(mA.data), mA.size); }

std::string StoredFile(const char* nameA) {
  std::ifstream in(std::string(FACEMODELS_DIR "/") + nameA, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

RenderedFace Frame(int32_t widthA, int32_t heightA) {
  FaceRenderParams p;
  p.width = widthA;
  p.height = heightA;
  p.eyeMidX = widthA * 0.45;
  p.eyeMidY = heightA * 0.4;
  p.eyeDistance = 60.0 * widthA / 640.0;
  p.noiseSigma = 4.0;
  p.background = FaceBackground::kClutter;
  p.seed = 3;
  return RenderFace(p);
}

// Args: width, height, model (0 embedded finder and landmarker, 1 the
// benchmark finder alone).
void BM_FaceModelRoad(benchmark::State& state) {
  vtk_init();
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  const bool bench = state.range(2) != 0;
  facemodels_test::FaceRoad road(bench ? StoredFile("SFTbench.emd") : Bytes(FaceFinderModel()),
                                 bench ? std::string() : Bytes(LandmarkerModel()));
  road.frameSize(w, h);
  const RenderedFace face = Frame(w, h);
  int64_t found = 0;
  for (auto _ : state) {
    const facemodels_test::RoadAnswer a = road.run(face.gray, w, h);
    found += a.finderApproved ? 1 : 0;
    benchmark::DoNotOptimize(a.confidence);
  }
  state.counters["approved"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FaceModelRoad)
    ->ArgNames({"w", "h", "bench"})
    ->Args({640, 480, 0})
    ->Args({1280, 720, 0})
    ->Args({640, 480, 1})
    ->Args({1280, 720, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
