// The advanced detector's process on a 640x480 frame (reference distances
// 30 to 100) and a 1280x720 frame (60 to 200), one thread, with a model of
// the face finder's size made by the atom builders: pre channels of two quad
// cascades, main channels of 14 cascades (rectangle 10 stages of 40 atoms,
// quad 40/62/98 atoms, wave 40/60 atoms), roll -45 .. 45. "pass" 0: the pre
// channels reject every window at their first stage (the coarse grid alone);
// 1: they accept every window, so every main channel runs its first stage
// on every window of every neighbourhood, and rejects there (no candidate).
// The channel detector runs the same features as named groups, each
// prescanned by a pre cascade and kept as stored and mirrored.
// Time per iteration is the time per frame.
// No peer for the scan: OpenCV's cascade classifier is not available to the
// project. The advanced detector's image side alone (level image, work image
// of every scale with its border, integral tables moved down the work image
// band by band) is timed beside cv::resize (INTER_LINEAR) to the same
// content sizes, a border and cv::integral, when OpenCV's imgproc is at hand.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/detectorscan.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"

namespace {

eim_ByteImage Frame(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  std::mt19937 rng(11);
  // Smooth blobs over noise: windows of every contrast.
  for (int32 y = 0; y < heightA; ++y) {
    for (int32 x = 0; x < widthA; ++x) {
      const int32 v = 128 + ((x / 24 + y / 24) % 2 == 0 ? 40 : -40) + static_cast<int32>(rng() % 31) - 15;
      image.data[y * widthA + x] = static_cast<uint8>(v);
    }
  }
  return image;
}

std::vector<int16> Stages(int32 countA, int32 sizeA) { return std::vector<int16>(static_cast<size_t>(countA), static_cast<int16>(sizeA)); }

template <class Feature>
vlf_Sequence Cascade(Feature featureA, float transDevA) {
  featureA.specsE.transDevE = transDevA;
  featureA.specsE.rollDevE = 15;
  vlf_Sequence s;
  s.add(featureA);
  return s;
}

vlf_AdvancedDetector Finder(bool passA) {
  const int32 p = 24;
  vlf_AdvancedDetector d;
  d.patchSizeE = vlf_PatchSize(p, p);
  egp_SpatialGraph ref;
  ref.numberOfNodes(2);
  for (int32 i = 0; i < 2; ++i) {
    ref.node(i).id = i;
    ref.node(i).position = ets_Float3DVec(7.0f + 10.0f * static_cast<float>(i), 9.0f, 0.0f);
  }
  d.refGraphE.assign(ref);
  d.refId2E = 1;
  d.minRollE = -45, d.maxRollE = 45;
  d.scaleStepE = 1.19f;
  d.minVarianceE = 40;
  d.borderWidthE = d.borderHeightE = 2;
  d.borderSofteningE = 0.5f;
  d.sectionHeightE = 60;
  d.overlapThrE = 0.3f;
  d.outlierRollDevE = 20, d.outlierLogScaleDevE = 0.3f, d.outlierCenterDevE = 0.3f;
  const float preRej = passA ? -1e30f : 1e30f;
  const float mainRej = 1e30f;
  for (uint32 seed : {1u, 2u}) {
    d.preChannelsE.featureListE.pushBack(
        Cascade(vlf_test::quadFeature(p, p, {4, 8}, {preRej, preRej}, seed), 2.0f));
  }
  for (uint32 k = 0; k < 14; ++k) {
    switch (k % 3) {
      case 0:
        d.mainChannelsE.featureListE.pushBack(
            Cascade(vlf_test::rectFeature(p, p, Stages(10, 40), std::vector<float>(10, mainRej), 10 + k), 2.0f));
        break;
      case 1:
        d.mainChannelsE.featureListE.pushBack(
            Cascade(vlf_test::quadFeature(p, p, {40, 62, 98}, {mainRej, mainRej, mainRej}, 10 + k), 2.0f));
        break;
      default:
        d.mainChannelsE.featureListE.pushBack(
            Cascade(vlf_test::waveFeature(p, p, 6, {40, 60}, {mainRej, mainRej}, 10 + k), 2.0f));
        break;
    }
  }
  return d;
}

// Args: width, height, smallest and largest reference distance, pass.
void BM_AdvancedDetector(benchmark::State& state) {
  vlf_init();
  const int32 w = static_cast<int32>(state.range(0)), h = static_cast<int32>(state.range(1));
  const eim_ByteImage frame = Frame(w, h);
  vlf_AdvancedDetector d = Finder(state.range(4) != 0);
  d.setRange(static_cast<float>(state.range(2)), static_cast<float>(state.range(3)));
  vde_DetInfoArr info;
  for (auto _ : state) {
    d.process(frame, info);
    benchmark::DoNotOptimize(info.size());
  }
  state.counters["candidates"] = static_cast<double>(d.candidates().size());
}
BENCHMARK(BM_AdvancedDetector)
    ->ArgNames({"w", "h", "min", "max", "pass"})
    ->Args({640, 480, 30, 100, 0})
    ->Args({640, 480, 30, 100, 1})
    ->Args({1280, 720, 60, 200, 0})
    ->Args({1280, 720, 60, 200, 1})
    ->Unit(benchmark::kMillisecond);

// The scales the advanced detector scans over a whole frame.
std::vector<float> FinderScales(const vlf_AdvancedDetector& dA, int32 wA, int32 hA) {
  dA.init();
  const float largest = vlf_internal::largestScale(ets_IntRect(0, 0, wA, hA), dA.patchWidth(), dA.patchHeight(),
                                                   dA.borderWidthE, dA.borderHeightE, dA.useBorderInEffMaxScaleE,
                                                   dA.maxScaleLimit());
  std::vector<float> scales{dA.minScale()};
  while (dA.scaleStepE * scales.back() < largest) scales.push_back(dA.scaleStepE * scales.back());
  return scales;
}

vlf_internal::ScanEngine::Settings FinderSettings(const vlf_AdvancedDetector& dA) {
  vlf_internal::ScanEngine::Settings s;
  s.borderWidth = dA.borderWidthE;
  s.borderHeight = dA.borderHeightE;
  s.borderSoftening = dA.borderSofteningE;
  s.sectionHeight = dA.sectionHeightE;
  return s;
}

// The image work of one whole-frame scan, as the detector does it: the
// level image followed through the scales, each scale's work image, and
// its tables brought down the work image one window row at a time.
int64 ImageSide(vlf_internal::ScanEngine& engineA, const eim_ByteImage& frameA, const std::vector<float>& scalesA,
                const vlf_internal::ScanEngine::Settings& settingsA, int32 patchHeightA) {
  int64 check = 0;
  engineA.setSection(frameA, ets_IntRect(0, 0, frameA.width(), frameA.height()), "");
  engineA.prepareLevel(scalesA.front(), "");
  for (float scale : scalesA) {
    engineA.followScale(scale);
    engineA.createWorkImage(scale, settingsA);
    engineA.createTables(settingsA, patchHeightA, "");
    for (int32 y = 0; y + patchHeightA <= engineA.workHeight(); ++y) engineA.updateSection(y, patchHeightA, settingsA);
    check += engineA.sumTable().back();
  }
  return check;
}

// The frame, the finder and its scales of the args width, height,
// smallest and largest reference distance.
struct ImageSideCase {
  explicit ImageSideCase(const benchmark::State& state)
      : ready((vlf_init(), true)), w(static_cast<int32>(state.range(0))), h(static_cast<int32>(state.range(1))), frame(Frame(w, h)),
        finder(Finder(false)) {
    finder.setRange(static_cast<float>(state.range(2)), static_cast<float>(state.range(3)));
    scales = FinderScales(finder, w, h);
    settings = FinderSettings(finder);
  }
  bool ready;  // the library's classes registered before the finder is made
  int32 w, h;
  eim_ByteImage frame;
  vlf_AdvancedDetector finder;
  std::vector<float> scales;
  vlf_internal::ScanEngine::Settings settings;
};

void BM_AdvancedImageSide(benchmark::State& state) {
  const ImageSideCase c(state);
  vlf_internal::ScanEngine engine;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ImageSide(engine, c.frame, c.scales, c.settings, c.finder.patchHeight()));
  }
  state.counters["scales"] = static_cast<double>(c.scales.size());
}
BENCHMARK(BM_AdvancedImageSide)
    ->ArgNames({"w", "h", "min", "max"})
    ->Args({640, 480, 30, 100})
    ->Args({1280, 720, 60, 200})
    ->Unit(benchmark::kMillisecond);

#ifdef LF_BENCH_OPENCV
}  // namespace

void* LfBenchPeerCreate(const uint8_t* srcA, int wA, int hA, const int* dimsA, int countA);
long LfBenchPeerRun(void* peerA);
void LfBenchPeerFree(void* peerA);

namespace {

// The same scales through OpenCV: the content sizes and borders are the
// detector's own, taken from one run of its engine.
void BM_AdvancedImageSideOpenCV(benchmark::State& state) {
  const ImageSideCase c(state);
  const vlf_internal::ScanEngine::Settings& s = c.settings;
  vlf_internal::ScanEngine engine;
  engine.setSection(c.frame, ets_IntRect(0, 0, c.w, c.h), "");
  engine.prepareLevel(c.scales.front(), "");
  std::vector<int> dims;
  for (float scale : c.scales) {
    engine.followScale(scale);
    engine.createWorkImage(scale, s);
    dims.insert(dims.end(), {engine.workWidth() - 2 * s.borderWidth, engine.workHeight() - 2 * s.borderHeight,
                             s.borderWidth, s.borderHeight});
  }
  void* peer = LfBenchPeerCreate(c.frame.data, c.w, c.h, dims.data(), static_cast<int>(c.scales.size()));
  for (auto _ : state) benchmark::DoNotOptimize(LfBenchPeerRun(peer));
  LfBenchPeerFree(peer);
  state.counters["scales"] = static_cast<double>(c.scales.size());
}
BENCHMARK(BM_AdvancedImageSideOpenCV)
    ->ArgNames({"w", "h", "min", "max"})
    ->Args({640, 480, 30, 100})
    ->Args({1280, 720, 60, 200})
    ->Unit(benchmark::kMillisecond);
#endif

// The channel detector over the same frames and features: 14 groups, each
// the main cascade k prescanned by pre cascade k mod 2, each as stored and
// mirrored (28 channels), scales from the same reference distances.
vlf_ChannelDetector Channels(bool passA) {
  const vlf_AdvancedDetector finder = Finder(passA);
  vlf_ChannelDetector d;
  d.patchSizeE = finder.patchSizeE;
  d.refGraphE = finder.refGraphE;
  d.refId2E = 1;
  d.scaleStepE = finder.scaleStepE;
  d.minVarianceE = finder.minVarianceE;
  d.borderWidthE = d.borderHeightE = 2;
  d.borderSofteningE = 0.5f;
  d.sectionHeightE = 60;
  d.overlapThrE = 0.3f;
  d.outlierRollDevE = 20, d.outlierLogScaleDevE = 0.3f, d.outlierCenterDevE = 0.3f;
  for (int32 k = 0; k < finder.mainChannelsE.featureListE.size(); ++k) {
    const std::string name = "group " + std::to_string(k);
    ebs_ObjectList group;
    group.pushBack(ebs_StringObj(name.c_str()));
    group.pushBack(finder.preChannelsE.featureListE.object(k % 2));
    group.pushBack(finder.mainChannelsE.featureListE.object(k));
    d.featureListE.pushBack(group);
    ebs_StringListObj channel;
    channel.list.append() = name.c_str();
    channel.list.append() = "reference;";
    channel.list.append() = "mirror hor;";
    d.channelInstructionsE.pushBack(channel);
  }
  d.setRollRange(-45, 90);
  return d;
}

// Args: width, height, smallest and largest reference distance, pass.
void BM_ChannelDetector(benchmark::State& state) {
  vlf_init();
  const int32 w = static_cast<int32>(state.range(0)), h = static_cast<int32>(state.range(1));
  const eim_ByteImage frame = Frame(w, h);
  vlf_ChannelDetector d = Channels(state.range(4) != 0);
  d.setRange(static_cast<float>(state.range(2)), static_cast<float>(state.range(3)));
  vde_DetInfoArr info;
  for (auto _ : state) {
    d.process(frame, info);
    benchmark::DoNotOptimize(info.size());
  }
  state.counters["candidates"] = static_cast<double>(d.candidates().size());
}
BENCHMARK(BM_ChannelDetector)
    ->ArgNames({"w", "h", "min", "max", "pass"})
    ->Args({640, 480, 30, 100, 0})
    ->Args({640, 480, 30, 100, 1})
    ->Args({1280, 720, 60, 200, 0})
    ->Args({1280, 720, 60, 200, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
