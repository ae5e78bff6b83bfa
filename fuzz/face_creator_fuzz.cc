// Reads any object from the bytes (text or binary); when it is a
// feature-vector creator it runs on a fixed 64 x 64 textured face and its
// landmark graph; a clusterer or cluster relator (also those an SDK relator
// holds) and the scalar-map and SDK relators run on a fixed collection of
// six recognition cues. Every failure must be the library's ert_Error, and
// stored sizes must never reach an allocation or a read past an image
// (ASan, UBSan). Given FUZZ_SEED_DIR, writes each face-recognition creator
// and every class of the feature-vector library, creators set up for this
// face, and a clusterer, a similarity-map cluster relator and an SDK
// relator in both forms as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/FaceRecognition/clusterrelators.h"
#include "Kernel/common/src/FaceRecognition/directfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreatorarr.h"
#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/gradphasefeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/highresfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/relators.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterer.h"
#include "Kernel/common/src/FeatureVector/advancedfvc.h"
#include "Kernel/common/src/FeatureVector/compactfvc.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/imagetrafocuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafofixedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafogaborfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafomappedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/patchfvc.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"

namespace {

egp_SpatialGraph& faceGraph() {
  static egp_SpatialGraph g = [] {
    egp_SpatialGraph graph;
    graph.numberOfNodes(9);
    for (int32 i = 0; i < 9; ++i) {
      graph.node(i).id = i;
      graph.node(i).position = ets_Float3DVec(20.0f + 10.0f * (i % 3), 22.0f + 9.0f * (i / 3), 0);
      graph.node(i).groupBF.word = 1u << (i % 4);
    }
    return graph;
  }();
  return g;
}

eim_ByteImage& faceImage() {
  static eim_ByteImage image = [] {
    eim_ByteImage face(64, 64);
    uint32 seed = 1;
    for (int32 i = 0; i < 64 * 64; ++i) {
      seed = seed * 1664525u + 1013904223u;
      face.data[i] = static_cast<uint8>(seed >> 24);
    }
    return face;
  }();
  return image;
}

// Six recognition cues in two loose groups; the first threshold entry is
// the image stamp the relator below gives (0, 1, 2, 0, 1, 2).
ebs_ObjectArr& sixCues() {
  static ebs_ObjectArr cues = [] {
    ebs_ObjectArr arr;
    for (int32 i = 0; i < 6; ++i) {
      vfr_SivCue cue;
      ets_FloatVec v;
      v.size(4);
      for (int32 k = 0; k < 4; ++k) v[k] = (i < 3 ? 0.5f : -0.5f) + 0.05f * static_cast<float>((i * 7 + k * 3) % 5);
      cue.vecArrE.pushBack(v);
      cue.wgtArrE.pushBack(1.0f);
      cue.thrArrE.pushBack(static_cast<float>(i % 3));
      arr.pushBack(cue);
    }
    return arr;
  }();
  return cues;
}

class StampRelator : public evc_Relator {
 public:
  using evc_Relator::imageStamp;
  uint32 imageStamp(const evc_Cue& cueA) const override {
    return static_cast<uint32>(static_cast<const vfr_SivCue&>(cueA).thrArrE[0]);
  }
};

void cluster(const evc_Clusterer& clustererA, const evc_Relator& relatorA) {
  const ebs_ObjectArr& cues = sixCues();
  ebs_IntArr ids;
  ids.size(6);
  ids.fill(-1);
  ids[5] = 3;
  clustererA.createClusters(cues, relatorA, ids, -1.0f, 2);
  ids.fill(-1);
  ids[0] = 0;
  clustererA.assignClusters(cues, relatorA, ids, 0.2f);
  clustererA.selectRepresentatives(cues, relatorA, 3, ids);
}

void compare(const evc_ClusterRelator& relatorA, const evc_Relator& cueRelatorA) {
  const ebs_ObjectArr& cues = sixCues();
  ebs_ObjectArr a, b;
  for (int32 i = 0; i < 6; ++i) (i < 3 ? a : b).pushBack(cues.object(i));
  relatorA.compareClusters(cueRelatorA, a, b);
  relatorA.compareToCluster(cueRelatorA, static_cast<const evc_Cue&>(cues.object(0)), b);
}

// Relators of this library's clustering setup whose held relators (if
// any) are such relators too; others may expect cues of their own kind.
bool setupRelator(const ebs_Object* objectA) {
  if (const auto* s = dynamic_cast<const vfr_ScalarMapRelator*>(objectA)) {
    return s->relatorE.isNull() || setupRelator(s->relatorE.get());
  }
  if (const auto* s = dynamic_cast<const vfr_SdkRelator*>(objectA)) {
    return s->relatorE.isNull() || setupRelator(s->relatorE.get());
  }
  return false;
}

// Runs what objectA is among the clustering classes.
void runClustering(const ebs_Object& objectA) {
  static const StampRelator stamps;
  if (const auto* c = dynamic_cast<const evc_Clusterer*>(&objectA)) cluster(*c, stamps);
  if (const auto* r = dynamic_cast<const evc_ClusterRelator*>(&objectA)) compare(*r, stamps);
  if (const auto* sdk = dynamic_cast<const vfr_SdkRelator*>(&objectA)) {
    if (sdk->clusterer() != nullptr) cluster(*sdk->clusterer(), stamps);
    if (sdk->clusterRelator() != nullptr) compare(*sdk->clusterRelator(), stamps);
  }
  if (setupRelator(&objectA)) {
    const evc_Relator& r = static_cast<const evc_Relator&>(objectA);
    const ebs_ObjectArr& cues = sixCues();
    r.sim(static_cast<const evc_Cue&>(cues.object(0)), static_cast<const evc_Cue&>(cues.object(4)));
    cluster(vfr_SowGrowStampClusterer(), r);
  }
}

void writeSeeds(const char* dirA, const char* nameA, const ebs_Object& objectA) {
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    objectA.writeToByteArr(bytes, type);
    const std::string path = std::string(dirA) + "/" + nameA + (type == esm_IO_ASCII ? ".txt" : ".bin");
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) continue;
    if (bytes.size() > 0) (void)fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
    fclose(f);
  }
}

// Cue infos with a patch radius and a small Gabor family, at the given
// positions (image coordinates for the fixed creators, the normalised or
// reference frame for the others).
vfv_CueInfoList cueList(std::initializer_list<ets_Float3DVec> positionsA) {
  vfv_CueInfoList list;
  int32 i = 0;
  for (const ets_Float3DVec& p : positionsA) {
    vfv_CueInfo c;
    c.positionE = p;
    c.surfaceE = ets_Float3DVec(i == 1 ? 0.3f : 0.0f, 0.0f, -1.0f);
    c.kAbsE = 1.2f;
    c.factorE = 0.7071f;
    c.sigmaE = 6.2832f;
    c.radiusE = 2.0f;
    c.angE = i == 1 ? 90.0f : 0.0f;
    c.levelsE = 2;
    c.spinE = i == 1 ? -4 : 4;
    list.listE.pushBack(c);
    ++i;
  }
  return list;
}

// The feature-vector library's other classes (the Gabor creators are
// seeded beside the face-recognition ones), the creators set up for the
// fixed face (eyes 10 apart, centre of gravity (30, 31)).
void writeFeatureVectorSeeds(const char* dirA) {
  const vfv_CueInfoList fixed = cueList({{24.5f, 26.5f, 0}, {36.5f, 40.5f, 0}});
  const vfv_CueInfoList framed = cueList({{-5.5f, -4.5f, 0}, {4.5f, 6.5f, 1}});
  writeSeeds(dirA, "vfv_cueinfo", fixed.cueInfo(1));
  writeSeeds(dirA, "vfv_cueinfolist", fixed);
  vfv_SymCueModel sym;
  sym.baseModelE.assign(framed);
  sym.xCenterE = 1.5f;
  writeSeeds(dirA, "vfv_symcuemodel", sym);
  writeSeeds(dirA, "vfv_gabor", vfv_Gabor());
  vfv_PatchFvc patch;
  patch.refGraphE.assign(faceGraph());
  patch.eyeDistanceE = 10.0f;
  patch.borderE = 3.0f;
  patch.cueModel(framed);
  patch.maxDepthAngleE = 60.0f;
  writeSeeds(dirA, "vfv_patch", patch);
  vfv_ImageTrafoFixedPatchFvc fixedPatch;
  fixedPatch.cueModel(fixed);
  fixedPatch.symmetrizeModelE = true;
  writeSeeds(dirA, "vfv_fixedpatch", fixedPatch);
  vfv_ImageTrafoMappedPatchFvc mappedPatch;
  mappedPatch.refGraphE.assign(faceGraph());
  mappedPatch.refDistanceE.set(0, 1, 10.0f);
  mappedPatch.cueModel(framed);
  mappedPatch.symmetrizeModelE = true;
  writeSeeds(dirA, "vfv_mappedpatch", mappedPatch);
  vfv_ImageTrafoCueModelFvc trafo;
  trafo.imageTrafoE.assign(vde_DownscaleImageTrafo(2));
  fixedPatch.cueModel(cueList({{12.5f, 13.5f, 0}}));
  trafo.fvcE.assign(fixedPatch);
  writeSeeds(dirA, "vfv_imagetrafo", trafo);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vfv_init();
  ert_setWarningHook([](const char*) {});
  const char* seeds = getenv("FUZZ_SEED_DIR");
  if (seeds == nullptr || *seeds == '\0') return 0;
  vfr_DirectFeatureVectorCreator direct;
  direct.refGraphE.assign(faceGraph());
  direct.eyeDistanceE = 10.0f;
  direct.imageWidthE = 32;
  writeSeeds(seeds, "direct", direct);
  vfr_GaborFeatureVectorCreator gabor;
  gabor.gaborParamE.init(2, 4, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
  gabor.refGraphE.assign(faceGraph());
  gabor.eyeDistanceE = 10.0f;
  gabor.workWidthE = 48;
  gabor.mirrorBitE = 1;
  writeSeeds(seeds, "gabor", gabor);
  vfr_GradPhaseFeatureVectorCreator grad;
  grad.gaborParamE = gabor.gaborParamE;
  grad.refGraphE.assign(faceGraph());
  grad.eyeDistanceE = 10.0f;
  grad.workWidthE = 48;
  grad.radiusE = 0.5f;
  grad.displacementsE = 4;
  grad.trianglesE = true;
  writeSeeds(seeds, "gradphase", grad);
  vfr_HighResFeatureVectorCreator high;
  high.refGraphE.assign(faceGraph());
  high.eyeDistanceE = 10.0f;
  high.patchWidthE = 8;
  high.patchBitE = -1;
  high.frqProfileVecE.size(2);
  high.frqProfileVecE[0] = 1.0f;
  high.frqProfileVecE[1] = 0.5f;
  writeSeeds(seeds, "highres", high);
  vfr_FeatureVectorCreatorArr arr;
  arr.arrE.pushBack(direct);
  arr.arrE.pushBack(high);
  arr.weightByConfidenceE = true;
  writeSeeds(seeds, "arr", arr);
  // The Gabor cue-model creators, cues around the reference's centre.
  vfv_CueInfoList cues;
  for (int32 i = 0; i < 2; ++i) {
    vfv_CueInfo cue;
    cue.positionE = ets_Float3DVec(-3.0f + 6.0f * i, 2.0f, 0.0f);
    cue.surfaceE = ets_Float3DVec(0.3f * i, 0.0f, -1.0f);
    cue.kAbsE = 1.2f;
    cue.factorE = 0.7f;
    cue.sigmaE = 3.0f;
    cue.levelsE = 2;
    cue.spinE = i == 0 ? 4 : -3;
    cues.listE.pushBack(cue);
  }
  vfv_CompactFvc compact;
  compact.refGraphE.assign(faceGraph());
  compact.eyeDistanceE = 10.0f;
  compact.symmetricE = true;
  compact.maxDepthAngleE = 60.0f;
  compact.cueModel(cues);
  writeSeeds(seeds, "compact", compact);
  vfv_AdvancedFvc advanced;
  advanced.refGraphE.assign(faceGraph());
  advanced.eyeDistanceE = 10.0f;
  advanced.borderE = 4.0f;
  advanced.cueModel(cues);
  writeSeeds(seeds, "advanced", advanced);
  vfv_ImageTrafoFixedGaborFvc fixedGabor;
  vfv_CueInfoList placed = cues;
  for (int32 i = 0; i < placed.size(); ++i) {
    static_cast<vfv_CueInfo&>(placed.listE.object(i)).positionE = ets_Float3DVec(24.0f + 12.0f * i, 30.0f, 0.0f);
  }
  fixedGabor.cueModel(placed);
  fixedGabor.symmetrizeModelE = true;
  writeSeeds(seeds, "fixedgabor", fixedGabor);
  vfv_ImageTrafoMappedGaborFvc mappedGabor;
  mappedGabor.refGraphE.assign(faceGraph());
  mappedGabor.refDistanceE.set(0, 1, 10.0f);
  mappedGabor.originIdE = 4;
  mappedGabor.cueModel(cues);
  writeSeeds(seeds, "mappedgabor", mappedGabor);
  vfr_SowGrowClusterer clusterer;
  clusterer.fuseThrE = 0.5f;
  clusterer.createClustersPairsCapE = 9;
  writeSeeds(seeds, "clusterer", clusterer);
  vfr_SimMapClusterRelator simMap;
  simMap.clusterRelatorE.assign(vfr_StdClusterRelator());
  simMap.applyToCompareClustersE = true;
  simMap.applyToCompareToClusterE = true;
  simMap.aE = 0.1f;
  simMap.bE = 0.05f;
  simMap.tMinE = 0.2f;
  simMap.tMaxE = 0.8f;
  writeSeeds(seeds, "simmap", simMap);
  vfr_SdkRelator sdk;
  sdk.relatorE.assign(vfr_ScalarMapRelator());
  sdk.clustererE.assign(vfr_SowGrowStampClusterer());
  sdk.clusterRelatorE.assign(simMap);
  writeSeeds(seeds, "sdk", sdk);
  writeFeatureVectorSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    const vcv_FeatureVectorCreator* creator = dynamic_cast<const vcv_FeatureVectorCreator*>(object.get());
    if (creator != nullptr) {
      ets_FloatVec vec;
      creator->process(faceImage(), faceGraph(), vec);
    }
    if (!object.isNull()) runClustering(*object);
  } catch (const ert_Error&) {
  }
  return 0;
}
