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
// No peer: OpenCV's cascade classifier is not available to the project.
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
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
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
