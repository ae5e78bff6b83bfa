// Feeds arbitrary bytes to the face library's object reader as the
// landmarker model meets its learned features, then uses what was read the
// way the detectors do: a staged feature (compact feature, cascade, ...) is
// evaluated with a reset opinion at every window of a 48 x 40 gray image
// that fits it, and its activity taken; a local detector (the layer
// detector among them) runs on that image with a graph of ids 0 to 63. Every
// failure must be the library's ert_Error; evaluation must stay inside the
// integral tables (ASan and UBSan watch). A face detector (the advanced
// detector among them) scans the image whole and in a region and places its
// graph on the first find. Given FUZZ_SEED_DIR, writes a layer detector over
// cascades, a cascade of the three compact features and an advanced
// detector over them in text and binary form, and the detectors of the
// finders and landmarkers the project builds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/binclassifier.h"
#include "Kernel/common/src/LearnedFeature/binsymclassifier.h"
#include "Kernel/common/src/LearnedFeature/branch.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"
#include "Kernel/common/src/LearnedFeature/tree.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"
#include "Kernel/common/models/testing/learned_feature_seeds.h"
#include "Kernel/common/models/testing/model_seeds.h"

namespace {

const int32 kWidth = 48;
const int32 kHeight = 40;

void writeSeeds(const char* dirA) {
  const vlf_LocalTopologyLayerDetector detector = fuzz_seed::layerDetector();
  const vlf_Sequence cascade = fuzz_seed::layerCascade();
  fuzz_seed::writeObjectSeed(dirA, "layerdetector", detector);
  fuzz_seed::writeObjectSeed(dirA, "sequence", cascade);
  const vlf_Sequence compact = fuzz_seed::mainCascade();
  const vlf_Sequence pre = fuzz_seed::preCascade();
  fuzz_seed::writeObjectSeed(dirA, "compact", compact);
  fuzz_seed::writeObjectSeed(dirA, "finder", fuzz_seed::finder());
  fuzz_seed::writeObjectSeed(dirA, "channels", fuzz_seed::channelDetector());
  // A tree of the compact features and a classifier over it.
  vlf_Branch root, pos;
  root.evalE.assign(pre);
  pos.evalE.assign(compact);
  pos.thrE = 0.5f;
  root.posE.assign(pos);
  root.negE.assign(vlf_Branch());
  vlf_Tree tree;
  tree.rootE.assign(root);
  fuzz_seed::writeObjectSeed(dirA, "tree", tree);
  vlf_BinClassifier classifier;
  classifier.patchSizeE = vlf_PatchSize(24, 20);
  classifier.borderE = 1;
  vlf_PatchImageTrafo trafo;
  trafo.refGraphE.assign(fuzz_seed::refGraph());
  trafo.refDistanceE = vde_RefDistance(0, 1, 8.0f);
  classifier.patchTrafoE.assign(trafo);
  classifier.featureE.assign(tree);
  fuzz_seed::writeObjectSeed(dirA, "classifier", classifier);
  fuzz_seed::writeModelSeeds(dirA, {vlf_CID_AdvancedDetector, vlf_CID_LocalTopologyLayerDetector});
}

void useFeature(const vlf_Feature& featureA, const eim_ByteImage& imageA) {
  const int32 w = featureA.patchWidth();
  const int32 h = featureA.patchHeight();
  if (w < 0 || h < 0 || w > kWidth || h > kHeight) return;
  ebs_IntArr sums, squares;
  vlf_Patch patch;
  patch.integralImages(imageA, sums, squares);
  patch.widthE = w;
  patch.heightE = h;
  vlf_Opinion opinion;
  for (int32 y = 0; y + h <= kHeight; ++y) {
    patch.moveTo(0, y);
    for (int32 x = 0; x + w <= kWidth; ++x) {
      opinion.reset();
      featureA.evaluate(patch, opinion);
      featureA.evaluate(patch);
      featureA.activity(patch);
      opinion.score();
      patch.next();
    }
  }
}

void useDetector(const vde_LocalDetector& detectorA, const eim_ByteImage& imageA) {
  egp_SpatialGraph graph;
  graph.numberOfNodes(64);
  for (int32 i = 0; i < 64; ++i) {
    graph.node(i).id = i;
    graph.node(i).position =
        ets_Float3DVec(static_cast<float>(5 + (i * 7) % 38), static_cast<float>(4 + (i * 5) % 32), 0.0f);
  }
  egp_SpatialGraph out;
  detectorA.process(imageA, graph, out);
  detectorA.process(imageA, graph, graph);
}

// Classifiers whose bordered patch stays small (a stored size may ask for
// up to 2^31 bytes, which the sizes allow). The patch transform's own stored
// size is what its warp fills, whatever the patch: a size the caller would
// choose stays as small (a large one kept a single input warping for
// minutes).
template <class Classifier>
void useClassifier(const ebs_Object* objectA, const eim_ByteImage& imageA) {
  const Classifier* c = dynamic_cast<const Classifier*>(objectA);
  if (c == nullptr || c->borderE > 8 || c->patchSizeE.widthE > kWidth || c->patchSizeE.heightE > kHeight) return;
  if (const auto* trafo = dynamic_cast<const vlf_PatchImageTrafo*>(c->patchTrafoE.get())) {
    if (trafo->widthE > 4 * kWidth || trafo->heightE > 4 * kHeight) return;
  }
  eim_ByteImage image = imageA;
  egp_SpatialGraph graph;
  graph.numberOfNodes(2);
  for (int32 i = 0; i < 2; ++i) {
    graph.node(i).id = i;
    graph.node(i).position = ets_Float3DVec(12.0f + 10.0f * static_cast<float>(i), 15.0f, 0.0f);
  }
  c->process(image, graph);
}

// A compact feature read in place keeps what a failed read took in unless
// its tables could be overrun: whatever it keeps must evaluate safely.
template <class Feature>
void readInPlace(const uint8_t* dataA, size_t sizeA, const eim_ByteImage& imageA) {
  static const uint8_t kNothing = 0;
  Feature feature;
  try {
    esm_InMemStream in(sizeA > 0 ? dataA : &kNothing, static_cast<int64>(sizeA), esm_IO_DETECT);
    feature.read(in);
  } catch (const ert_Error&) {
  }
  useFeature(feature, imageA);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vlf_init();
  ert_setWarningHook([](const char*) {});
  if (const char* dir = getenv("FUZZ_SEED_DIR")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  static const eim_ByteImage image = fuzz_seed::picture(kWidth, kHeight);
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull()) return 0;
    if (const vlf_Feature* feature = dynamic_cast<const vlf_Feature*>(object.get())) useFeature(*feature, image);
    if (const vde_LocalDetector* detector = dynamic_cast<const vde_LocalDetector*>(object.get())) {
      useDetector(*detector, image);
    }
    if (const vde_Detector* detector = dynamic_cast<const vde_Detector*>(object.get())) {
      if (!fuzz_seed::scansBelowTheRange(*detector)) fuzz_seed::scanFaces(*detector, image);
    }
    // The advanced detector once more as our face finder runs it: with the
    // turned scans its owner may ask for.
    if (auto* advanced = dynamic_cast<vlf_AdvancedDetector*>(object.get())) {
      advanced->turnedScans(true);
      fuzz_seed::scanFaces(*advanced, image);
    }
    useClassifier<vlf_BinClassifier>(object.get(), image);
    useClassifier<vlf_BinSymClassifier>(object.get(), image);
  } catch (const ert_Error&) {
  }
  try {
    readInPlace<vlf_CompactQuadFeature>(data, size, image);
    readInPlace<vlf_CompactRectFeature>(data, size, image);
    readInPlace<vlf_CompactWaveFeature>(data, size, image);
  } catch (const ert_Error&) {
  }
  return 0;
}
