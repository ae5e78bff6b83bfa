// Feeds arbitrary bytes to the face library's object reader and runs what
// was read as the face finder and the landmarker run bit-feature detectors:
// a vbf_Detector scans a 64 x 48 image (whole image, then candidates), a
// vbf_LocalDetector moves a small graph (its own reference graph, shifted)
// onto it. Reading and running must end in the library's ert_Error or in a
// result, with every read inside the bit image, the patch and the arrays
// (ASan and UBSan watch). Sizes that would only measure the allocator (long
// scale ladders, huge patches, windows or node positions) are tamed or
// skipped here. Given FUZZ_SEED_DIR, writes a scan detector with a staged
// feature, a local scan detector and an advanced detector of two stages.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/BitFeature/advancedlocalscandetector.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/localscandetector.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialnode.h"

namespace {

// The test image has 64 x 48 = 3072 pixels. kLargest is an inclusive upper limit, used for patch,
// border and scan window sizes as well as for node counts: 64 passes, 65 is skipped.
const int32 kWidth = 64;
const int32 kHeight = 48;
const int32 kLargest = 64;

// Writes the object twice, as .txt and as .bin, so both stream forms are in the corpus.
// FUZZ_SEED_DIR must be set when this is called, since a null dir cannot become a std::string. A
// file that cannot be opened is passed over silently.
void writeSeed(const ebs_Object& objectA, const std::string& nameA) {
  const char* dir = getenv("FUZZ_SEED_DIR");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    objectA.writeToByteArr(bytes, type);
    std::string path = std::string(dir) + "/seed-" + nameA + (type == esm_IO_ASCII ? ".txt" : ".bin");
    if (FILE* f = fopen(path.c_str(), "wb")) {
      if (bytes.size() > 0) (void)fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
      fclose(f);
    }
  }
}

// Builds a two-entry feature: two thresholds, two weights and 2 * widthA pattern words. Different
// seeds shift the same word series, so word 1 for seed 1 equals word 0 for seed 2.
vbf_CoverFeature cover(int32 widthA, int32 seedA) {
  vbf_CoverFeature f;
  ebs_IntArr patterns;
  patterns.size(2 * widthA);
  // The product is taken in uint32, where overflow wraps; the same product in int32 would be
  // undefined behaviour.
  for (int32 i = 0; i < patterns.size(); ++i) patterns[i] = static_cast<int32>(0x9e3779b9u * static_cast<uint32>(i + seedA));
  ebs_ShortArr thresholds;
  thresholds.size(2);
  thresholds[0] = 200;
  thresholds[1] = 180;
  ebs_FloatArr weights;
  weights.size(2);
  weights[0] = 1.0f;
  weights[1] = -0.5f;
  f.create(widthA, 32, patterns, thresholds, weights);
  return f;
}

// Lays the nodes out in rows of four, 9 apart in x and 8 in y. Node 5 has column 1 and row 1, so
// it lands at (21, 18); six nodes stay well inside the 64 x 48 image.
egp_SpatialGraph graphOf(int32 countA) {
  egp_SpatialGraph g;
  for (int32 i = 0; i < countA; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(12.0f + 9.0f * static_cast<float>(i % 4), 10.0f + 8.0f * static_cast<float>(i / 4), 0);
  }
  return g;
}

void writeSeeds() {
  vbf_Cascade cascade;
  cascade.add(cover(20, 1), 0.0f);
  cascade.add(cover(20, 2), -0.25f);
  vbf_ScanDetector scan;
  scan.add(vbf_BitParam(), cascade);
  vbf_BitParam wide;
  wide.outerRadiusE = 2;
  wide.innerRadiusE = 1;
  scan.add(wide, cover(20, 3));
  scan.preScanStrideE = 2;
  scan.preScanLevelE = 1;
  writeSeed(scan, "scan-detector");

  ebs_ObjectArr stage;
  vbf_LocalScanDetector local;
  local.patchWidthE = 8;
  local.patchHeightE = 32;
  local.scanWidthE = local.scanHeightE = 4;
  local.refGraphE.assign(graphOf(6));
  // Nodes, features, names and states all get six entries, one per node of refGraphE, and the
  // positions repeat graphOf's formula, so scan nodes and graph nodes coincide. Keep the counts
  // and both formulas in step.
  local.scanNodesE.size(6);
  for (int32 i = 0; i < 6; ++i) {
    local.scanNodesE[i] = ets_Float2DVec(12.0f + 9.0f * static_cast<float>(i % 4), 10.0f + 8.0f * static_cast<float>(i / 4));
    stage.pushBack(cover(8, i));
    local.nodeNamesE.append(ebs_String("n"));
    local.nodeStatesE.append(ebs_String("s"));
  }
  local.featureArrE.assign(stage);
  local.bitParamE.assign(vbf_BitParam());
  writeSeed(local, "local-scan-detector");

  vbf_AdvancedLocalScanDetector advanced;
  advanced.patchWidthE = 8;
  advanced.patchHeightE = 32;
  advanced.scanWidthE = advanced.scanHeightE = 4;
  advanced.refGraphE = local.refGraphE;
  advanced.scanNodesE = local.scanNodesE;
  advanced.nodeNamesE = local.nodeNamesE;
  advanced.nodeStatesE = local.nodeStatesE;
  // The advanced detector nests one level deeper than the local one: an array of stages, each an
  // array of six features, with one bit parameter per stage.
  ebs_ObjectArr stages, params;
  stages.pushBack(stage);
  stages.pushBack(stage);
  params.pushBack(vbf_BitParam());
  params.pushBack(wide);
  advanced.featureArrE.assign(stages);
  advanced.bitParamE.assign(params);
  advanced.sequentialFilterE = true;
  advanced.outlierDistanceE = 6.0f;
  writeSeed(advanced, "advanced-detector");
}

// Derives the picture from the same bytes that hold the detector, so one input file reproduces the
// whole run.
eim_ByteImage imageOf(const uint8_t* dataA, size_t sizeA) {
  eim_ByteImage image(kWidth, kHeight);
  for (int32 y = 0; y < kHeight; ++y) {
    for (int32 x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>(y * kWidth + x);
      // Short inputs repeat, and the XOR with the position keeps the repeats from looking alike: a
      // single byte 0x10 gives 0x17 at x = 1, y = 0. Empty input takes the other branch, which
      // avoids a modulo by zero.
      image.row(y)[x] = sizeA > 0 ? static_cast<uint8>(dataA[i % sizeA] ^ (x * 7 + y * 13)) : static_cast<uint8>(x * y);
    }
  }
  return image;
}

// Changes the detector's scale settings in place before running it, hence the non-const reference.
void runDetector(vbf_ScanDetector& detectorA, const eim_ByteImage& imageA) {
  // Long ladders and tiny scales only cost time.
  if (!(detectorA.minDefScaleE >= 0.5f)) detectorA.minDefScaleE = 0.5f;
  // Infinity passes the >= test, so it needs the separate isfinite check.
  if (!(detectorA.scaleStepE >= 1.05f) || !std::isfinite(detectorA.scaleStepE)) detectorA.scaleStepE = 1.05f;
  if (detectorA.patchWidth() > kLargest || detectorA.borderWidthE > kLargest || detectorA.borderHeightE > kLargest) {
    return;
  }
  ets_Float3DVecArr uls, out;
  ebs_FloatArr act;
  detectorA.process(imageA, uls, act);
  // The positions found by the first call are the candidates of this one, so the order of the two
  // calls matters.
  detectorA.process(imageA, uls, out, act);
}

// Node and model positions far beyond the image only grow the work image.
bool tame(const ege_Cluster2D& nodesA, const ebs_ObjectRef& refA) {
  if (nodesA.size() > kLargest) return false;
  // The negated comparison also refuses NaN and infinite coordinates; exactly 500 is refused as
  // well.
  for (int32 i = 0; i < nodesA.size(); ++i) {
    if (!(std::fabs(nodesA[i].x) < 500.0f && std::fabs(nodesA[i].y) < 500.0f)) return false;
  }
  // A missing reference, or one of another class, has no nodes to check here; runLocal then starts
  // from its own six-node graph.
  if (refA.isNull() || !refA.get()->isA(egp_classIdOf(egp_CID_SpatialGraph))) return true;
  const egp_SpatialGraph& g = static_cast<const egp_SpatialGraph&>(*refA.get());
  if (g.numberOfNodes() > kLargest) return false;
  for (int32 i = 0; i < g.numberOfNodes(); ++i) {
    if (!(std::fabs(g.node(i).position.x) < 500.0f && std::fabs(g.node(i).position.y) < 500.0f)) return false;
  }
  return true;
}

void runLocal(const vbf_LocalDetector& detectorA, const ebs_ObjectRef& refA, const eim_ByteImage& imageA) {
  egp_SpatialGraph graph = graphOf(6);
  if (!refA.isNull() && refA.get()->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    graph = static_cast<const egp_SpatialGraph&>(*refA.get());
    // The shift makes the start differ from the reference, so the detector has a displacement to
    // work on. The mask has all 32 bits set.
    graph.translateXY(ets_Float2DVec(2.0f, -1.5f), ebs_BitField(0xFFFFFFFFu));
  }
  // The same graph object is passed for both graph arguments, so the call runs in place. Storing
  // to a volatile keeps the result in use.
  volatile float confidence = detectorA.process(imageA, graph, graph);
  (void)confidence;
}

}  // namespace

// Library setup comes first, because writeSeeds builds and serialises library objects. The empty
// hook keeps warnings from flooding the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vbf_init();
  ert_setWarningHook([](const char*) {});
  if (getenv("FUZZ_SEED_DIR") != nullptr) writeSeeds();
  return 0;
}

// Reads one object and sends it to the runner for its class; null objects and other classes end
// the run quietly. Only ert_Error is caught, so any other exception escapes and is reported as a
// crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    // With size 0 the data pointer may be null, so the stream gets the address of a static byte
    // and a length of zero.
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull()) return 0;
    const eim_ByteImage image = imageOf(data, size);
    if (object->isA(vbf_classIdOf(vbf_CID_ScanDetector))) {
      runDetector(static_cast<vbf_ScanDetector&>(*object), image);
    } else if (object->isA(vbf_classIdOf(vbf_CID_LocalScanDetector))) {
      const auto& d = static_cast<const vbf_LocalScanDetector&>(*object);
      if (d.patchWidthE > kLargest || d.scanWidthE > kLargest || d.scanHeightE > kLargest) return 0;
      if (tame(d.scanNodesE, d.refGraphE)) runLocal(d, d.refGraphE, image);
    } else if (object->isA(vbf_classIdOf(vbf_CID_AdvancedLocalScanDetector))) {
      const auto& d = static_cast<const vbf_AdvancedLocalScanDetector&>(*object);
      // Only upper limits are tested here, so small or zero sizes still reach the detector.
      if (d.patchWidthE > kLargest || d.patchHeightE > kLargest || d.scanWidthE > kLargest ||
          d.scanHeightE > kLargest || d.scaleExpE > 3) {
        return 0;
      }
      if (tame(d.scanNodesE, d.refGraphE)) runLocal(d, d.refGraphE, image);
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
