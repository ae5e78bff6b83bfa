// Feeds arbitrary bytes to the face library's object reader as a model load
// meets stored pose features, then evaluates what was read the way its
// users do: a pose feature on every window of a small summed-area table
// where its patch fits, and on byte windows of the image (and as a stored
// sample); a roll estimator at a scanner window; the composite features
// (summed-area-table, pyramid and pose features) by scanning every scale of
// a small image, with and without a roll range. Reading must end in the
// library's ert_Error or in objects whose evaluation stays inside their
// arrays, the table and the image (ASan and UBSan watch). Given
// FUZZ_SEED_DIR, writes every creatable pose class, empty and filled, in
// text and binary form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/fourierfeature.h"
#include "Kernel/common/src/PoseFeature/glpfeature.h"
#include "Kernel/common/src/PoseFeature/logisticfeature.h"
#include "Kernel/common/src/PoseFeature/ndpfeature.h"
#include "Kernel/common/src/PoseFeature/pixelfeature.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/sample.h"
#include "Kernel/common/src/PoseFeature/satfeature.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/sequence.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

// Side of the square test image, in pixels. The summed-area table built from it has kSide + 1 = 41
// cells a side, so the two are walked with different row strides.
const int32 kSide = 40;
// Larger patches fit no window of the image: nothing to evaluate.
const int32 kLargestPatch = kSide;

// Built on the first call and shared by every later input, so nothing may write to it; the const
// return keeps callers to reading.
const eim_ByteImage& image() {
  static const eim_ByteImage pixels = [] {
    eim_ByteImage out(kSide, kSide);
    // The pattern is fixed, so an input meets the same pixels on every run. Pixel 1 is 37; pixel
    // 40, the first of row 1, is 1480 + 11 = 1491, which the mask wraps to 211.
    for (int32 i = 0; i < out.size(); ++i) out.data[i] = static_cast<uint8>((i * 37 + (i / kSide) * 11) & 0xff);
    return out;
  }();
  return pixels;
}

// Filled once from image() and then only read. A window of width w touches w + 1 corner columns,
// hence the extra row and column: a window ending at pixel column 39 has its right corners in
// column 40. The largest possible sum, 1600 * 255 = 408000, fits uint32 easily.
const uint32* table() {
  static const uint32* cells = [] {
    static uint32 sums[(kSide + 1) * (kSide + 1)];
    vpf_integralPatch(image().data, kSide, kSide, kSide, sums);
    return sums;
  }();
  return cells;
}

// Needs FUZZ_SEED_DIR to be set, since a null dir must not reach std::string; LLVMFuzzerInitialize
// checks this before it calls writeSeeds(). A file that cannot be opened is passed over silently,
// so the folder has to exist beforehand.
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

// A small feature with two rectangles and four activities, reused by most of the composites in
// writeSeeds(). The array sizes have to agree: four corners and one weight per rectangle, and as
// many activities as the last argument of setup().
vpf_RectFeature rectSeed() {
  vpf_RectFeature f;
  f.setup(4, 4, 4);
  ebs_ShortArr idx(8);
  // Indices into the 5 x 5 corners of a 4 x 4 patch, read as row * 5 + column. 0, 2, 10, 12
  // enclose the 2 x 2 pixels at the top left; 6, 9, 21, 24 enclose the 3 x 3 pixels from (1, 1)
  // on, 24 being the last corner there is.
  const int16 corners[8] = {0, 2, 10, 12, 6, 9, 21, 24};
  for (int32 i = 0; i < 8; ++i) idx[i] = corners[i];
  ebs_FloatArr wgt, act;
  wgt.size(2);
  wgt[0] = 1.0f, wgt[1] = -1.0f;
  act.size(4);
  for (int32 i = 0; i < 4; ++i) act[i] = 0.5f * static_cast<float>(i) - 0.6f;
  f.add(2, idx, wgt, act, -1.0f);
  f.rejArrE.size(1);
  f.rejArrE[0] = -5.0f;
  return f;
}

// Works from the bottom up: the rectangle feature goes into the roll list, the list into the
// estimator and the summed-area-table feature, and the finished pyramid into the pose feature. A
// part must be complete before it is assigned to the next.
void writeSeeds() {
  for (int32 i = 0; i < vpf_classCount(); ++i) {
    ebs_ObjectPtr object;
    // Class ids are taken as consecutive from vpf_CID_NoClass. An id whose object cannot be
    // created throws and is skipped, without ending the loop for the rest.
    try {
      object.create(vpf_classIdOf(vpf_CID_NoClass + static_cast<uint32>(i)));
    } catch (const ert_Error&) {
      continue;
    }
    writeSeed(*object, object->classId().name);
  }
  const vpf_RectFeature rect = rectSeed();
  writeSeed(rect, "rect-filled");
  writeSeed(vpf_CompactRectFeature(rect), "compact-filled");
  ebs_ObjectArr roll;
  roll.size(2);
  roll.set(0, rect);
  roll.set(1, rect);
  vpf_RollEstimator estimator;
  estimator.featureArrE = roll;
  writeSeed(estimator, "estimator-filled");
  vpf_SatFeature sat;
  sat.mainFeatureRefE.assign(roll);
  sat.preFeatureRefE.assign(roll);
  sat.preScanStrideE = 3;
  sat.rollEstimatorRefE.assign(estimator);
  writeSeed(sat, "satfeature-filled");
  vpf_PyramidSatFeature pyramid;
  pyramid.mainFeatureRefE.assign(rect);
  pyramid.preFeatureRefE.assign(rect);
  pyramid.preScanStrideE = 2;
  pyramid.mainPoseListE.pushBack(ets_Float3DVec(0.0f, 10.0f, 0.0f));
  egp_SpatialGraph graph;
  graph.numberOfNodes(2);
  graph.node(1).id = 1;
  pyramid.mainGraphListE.pushBack(graph);
  pyramid.init();
  writeSeed(pyramid, "pyramid-filled");
  vpf_PoseFeature pose;
  pose.pyramidFeatureList.pushBack(pyramid).pushBack(pyramid);
  pose.rollEstimatorRefE.assign(estimator);
  writeSeed(pose, "pose-filled");
  vpf_Sequence sequence;
  vpf_PixelFeature pixel;
  pixel.setup(4, 4);
  pixel.set(5, 0.25f, 2.0f);
  sequence.add(pixel);
  sequence.add(rect);
  writeSeed(sequence, "sequence-filled");
  vpf_NdpFeature ndp;
  ndp.create(4, 4, 3, -1.0f, 1.5f);
  writeSeed(ndp, "ndp-filled");
  ets_FloatVec weights;
  weights.size(16);
  for (int32 i = 0; i < 16; ++i) weights[i] = static_cast<float>(i % 5);
  writeSeed(vpf_LogisticFeature(weights, 0.5f, 4, 4, 1.0f), "logistic-filled");
  vpf_GlpFeature glp;
  // The sizes given here fix those of the arrays below: 2 x 2 needs four patch values, and the
  // final 3 needs three activities.
  glp.setSize(4, 4, 2, 2, 3);
  ebs_FloatArr patch, act;
  patch.size(4);
  act.size(3);
  for (int32 i = 0; i < 4; ++i) patch[i] = static_cast<float>(i);
  glp.addPatch(5, patch, 1.0f, 0.0f, act);
  writeSeed(glp, "glp-filled");
  vpf_FourierFeature fourier;
  fourier.setSize(8, 8, 2);
  writeSeed(fourier, "fourier-filled");
  vpf_Sample sample;
  sample.assign(image().data, kSide, 4, 4);
  writeSeed(sample, "sample-filled");
}

// Each way of evaluating gets its own try, so an ert_Error from the table walk still lets the byte
// windows and the sample run. The parameter is a plain function pointer, so the lambdas passed in
// cannot capture and receive the feature as an argument.
void tryEvaluate(void (*runA)(const vpf_Feature&), const vpf_Feature& featureA) {
  try {
    runA(featureA);
  } catch (const ert_Error&) {
  }
}

// Every window of the table and a few byte windows of the image.
void evaluateFeature(const vpf_Feature& featureA) {
  const int32 w = featureA.patchWidth();
  const int32 h = featureA.patchHeight();
  // The sizes come from the input. The loops below rely on this range: a negative width would let
  // x run past the image, and a huge one could overflow x + patchWidth().
  if (w < 1 || h < 1 || w > kLargestPatch || h > kLargestPatch) return;
  tryEvaluate(
      [](const vpf_Feature& f) {
        // Covers each position where the patch fits: an 8 x 8 patch gives 33 * 33 = 1089 windows.
        for (int32 y = 0; y + f.patchHeight() <= kSide; ++y) {
          for (int32 x = 0; x + f.patchWidth() <= kSide; ++x) {
            // The table's row stride is kSide + 1, not kSide. Storing into a volatile keeps the
            // compiler from dropping a call whose result is otherwise unused.
            volatile float a = f.activity(table() + y * (kSide + 1) + x, kSide + 1, 0.0125f);
            (void)a;
          }
        }
      },
      featureA);
  tryEvaluate(
      [](const vpf_Feature& f) {
        // Bytes are addressed with the image's own stride, kSide. The coarse steps keep this pass
        // short: an 8 x 8 patch is tried at 5 * 7 = 35 positions.
        for (int32 y = 0; y + f.patchHeight() <= kSide; y += 7) {
          for (int32 x = 0; x + f.patchWidth() <= kSide; x += 5) {
            volatile float a = f.activity(image().data + y * kSide + x, kSide);
            (void)a;
          }
        }
      },
      featureA);
  tryEvaluate(
      [](const vpf_Feature& f) {
        vpf_Sample sample;
        sample.assign(image().data, kSide, f.patchWidth(), f.patchHeight());
        volatile float a = f.activity(sample);
        (void)a;
      },
      featureA);
}

// Every scale of the image, the way the detectors drive the composites.
void scanComposite(const ebs_Object& objectA) {
  const bool sat = objectA.isA(vpf_classIdOf(vpf_CID_SatFeature));
  const bool pyramid = objectA.isA(vpf_classIdOf(vpf_CID_PyramidSatFeature));
  const bool pose = objectA.isA(vpf_classIdOf(vpf_CID_PoseFeature));
  if (!sat && !pyramid && !pose) return;
  const vpf_Feature& feature = static_cast<const vpf_Feature&>(objectA);
  // The range is centred on zero: 360 scans from -180 over a full turn, 0 leaves the single angle
  // 0. The pyramid's scan takes no roll range, so it runs the same way in both passes.
  for (float rollRange : {0.0f, 360.0f}) {
    // Inside the loop, so that an error in the pass without roll does not cancel the one with it.
    try {
      vpf_SatScanner scanner;
      scanner.patchWidthE = feature.patchWidth();
      scanner.patchHeightE = feature.patchHeight();
      // Leaves the function, not just this pass, because the patch size does not depend on the
      // roll range.
      if (scanner.patchWidthE > kLargestPatch || scanner.patchHeightE > kLargestPatch) return;
      scanner.borderWidthE = 2;
      scanner.scaleStepE = 1.25f;
      // Patch size, border and scale step are all set before assign() starts the scan. The do loop
      // then handles the first scale before nextScale() moves on, with a fresh result list for
      // each scale.
      scanner.assign(image(), ets_IntRect());
      do {
        vde_DetInfoArr found;
        vde_DetInfo best;
        if (sat) {
          static_cast<const vpf_SatFeature&>(feature).scan(scanner, found, best, -rollRange / 2, rollRange, 0.5f, 1.0f);
        } else if (pyramid) {
          // A pyramid from the input has only been through the reader here, so init() precedes the
          // scan, as it precedes writing in writeSeeds(). If it throws, the rest of this pass is
          // dropped.
          static_cast<const vpf_PyramidSatFeature&>(feature).init();
          static_cast<const vpf_PyramidSatFeature&>(feature).scan(scanner, found, best, 1.0f);
        } else {
          static_cast<const vpf_PoseFeature&>(feature).scan(scanner, found, best, -rollRange / 2, rollRange, 0.5f,
                                                             1.0f);
        }
      } while (scanner.nextScale());
    } catch (const ert_Error&) {
    }
  }
}

// Does nothing for other classes, so it can be called on whatever was read. It catches its own
// errors, which lets the caller go on to the feature checks.
void estimateRoll(const ebs_Object& objectA) {
  if (!objectA.isA(vpf_classIdOf(vpf_CID_RollEstimator))) return;
  const vpf_RollEstimator& estimator = static_cast<const vpf_RollEstimator&>(objectA);
  try {
    vpf_SatScanner scanner;
    scanner.patchWidthE = scanner.patchHeightE = 8;
    scanner.assign(image(), ets_IntRect());
    float best = 0.0f;
    volatile float a = scanner.angDeg(estimator, 3, 4, 0.0f, 400.0f, &best);
    (void)a;
  } catch (const ert_Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Comes first because creating seeds and reading objects both depend on the library's class ids.
  vpf_init();
  ert_setWarningHook([](const char*) {});
  if (getenv("FUZZ_SEED_DIR") != nullptr) writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    // An empty input may come with a null data pointer, so the stream is given a valid address and
    // length 0.
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull()) return 0;
    // Runs before the feature test below, so an estimator is exercised even if its class is not a
    // vpf_Feature.
    estimateRoll(*object);
    // Guards the static_cast that follows, which checks nothing at run time; the reader can return
    // an object of another class.
    if (!object->isA(vpf_classIdOf(vpf_CID_Feature))) return 0;
    const vpf_Feature& feature = static_cast<const vpf_Feature&>(*object);
    evaluateFeature(feature);
    scanComposite(*object);
  } catch (const ert_Error&) {
  }
  return 0;
}
