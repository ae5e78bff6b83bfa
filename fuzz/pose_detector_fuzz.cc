// Feeds arbitrary bytes to the object reader as a model load meets stored
// pose detectors and scanners, then runs what was read on a fixed 64 x 48
// image with its stored parameters: the summed-area-table detector (every
// channel, and each channel as a pose channel), the pyramid detector (its
// channels with their own ranges), the bit-image scanner's walk over every
// scale, the bit-feature scan detector (scan and position check), the local
// scanner's walk, the local pose detector on a small graph and the
// eigen-shape map on it.
// Reading and running must end in the library's ert_Error or stay inside
// their arrays and the image (ASan and UBSan watch). Only the scale step is
// raised to 1.05 at least, borders are cut to 256 and window images are
// drawn for small patches only, so that one input cannot run for minutes
// (huge borders are valid, just slow). Given
// FUZZ_SEED_DIR, writes a filled object of each of these classes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/PoseFeature/eigenshapemap.h"
#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/PoseFeature/localscanner.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/scandetector.h"
#include "Kernel/common/src/PoseFeature/scanner.h"
#include "Kernel/common/models/testing/pose_detector_seeds.h"

namespace {

// The scan visits every window of the image and its borders at every scale,
// so the work follows the stored border, which is the caller's to choose:
// borders up to the image's own width. A feature that passes every window
// sends them all to the suppressions; with 256 a side the scan detector
// took 6 s of one input in this build.
template <class Detector>
void bound(Detector& dA) {
  if (!(dA.scaleStepE >= 1.05f)) dA.scaleStepE = 1.05f;
  if (dA.borderWidthE > 64) dA.borderWidthE = 64;
  if (dA.borderHeightE > 64) dA.borderHeightE = 64;
}

const eim_ByteImage& image() {
  static const eim_ByteImage pixels = [] {
    eim_ByteImage out(64, 48);
    for (int32 i = 0; i < out.size(); ++i) out.data[i] = static_cast<uint8>((i * 37 + (i / 64) * 11) & 0xff);
    return out;
  }();
  return pixels;
}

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

void writeSeeds() {
  writeSeed(fuzz_seed::satDetector(), "satdetector");
  writeSeed(fuzz_seed::pyramidSatDetector(), "pyramidsatdetector");
  writeSeed(vpf_Scanner(), "scanner");
  writeSeed(vpf_LocalScanner(), "localscanner");
  writeSeed(fuzz_seed::eigenShapeMap(), "eigenshapemap");
  writeSeed(fuzz_seed::scanDetector(), "scandetector");
  writeSeed(fuzz_seed::localDetector(), "localdetector");
}

template <class Call>
void attempt(Call callA) {
  try {
    callA();
  } catch (const ert_Error&) {
  }
}

void runSatDetectors(ebs_Object& objectA) {
  vde_DetInfoArr found;
  if (objectA.isA(vpf_classIdOf(vpf_CID_SatDetector))) {
    vpf_SatDetector& d = static_cast<vpf_SatDetector&>(objectA);
    bound(d);
    d.uninit();
    attempt([&] { d.process(image(), ets_IntRect(3, 2, 60, 45), found); });
    attempt([&] { d.setRange(0, 10.0f, 30.0f); });
    for (int32 i = 0; i < d.featureArrE.size() && i < 4; ++i) {
      attempt([&] { d.pyramidProcess(i, image(), ets_IntRect(), found); });
    }
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    attempt([&] { d.process(image(), uls, act, 3); });
  }
  if (objectA.isA(vpf_classIdOf(vpf_CID_PyramidSatDetector))) {
    vpf_PyramidSatDetector& p = static_cast<vpf_PyramidSatDetector&>(objectA);
    bound(p);
    p.uninit();
    attempt([&] { p.process(image(), ets_IntRect(), found); });
    attempt([&] { p.setRollRange(-10.0f, 20.0f); });
    for (int32 i = 0; i < p.featureArrE.size() && i < 4; ++i) {
      attempt([&] {
        p.setChannelParameter(i, 8.0f, 40.0f);
        p.pyramidProcess(i, image(), ets_IntRect(), found);
      });
    }
  }
}

void runScanners(ebs_Object& objectA) {
  if (objectA.isA(vpf_classIdOf(vpf_CID_Scanner))) {
    vpf_Scanner& s = static_cast<vpf_Scanner&>(objectA);
    bound(s);
    attempt([&] {
      vbf_BitParam radii;
      s.assign(image(), radii);
      do {
        volatile uint32 sink = 0;
        int32 steps = 0;
        do {
          if (s.patchWidthE > 0) sink = sink + s.columns()[s.patchWidthE - 1];
        } while (s.nextPosition(3) && ++steps < 4000);
        // The window image is as large as the stored patch: only small
        // ones are drawn, not to spend the run on allocating.
        eim_ByteImage patch;
        if (static_cast<int64>(s.patchWidthE) * s.patchHeightE <= 4096) s.patch(patch);
      } while (s.nextScale());
    });
  }
  if (objectA.isA(vpf_classIdOf(vpf_CID_LocalScanner))) {
    const vpf_LocalScanner& s = static_cast<const vpf_LocalScanner&>(objectA);
    attempt([&] {
      s.assign(image());
      eim_ByteImage patch;
      const bool small = static_cast<int64>(s.patchWidthE) * s.patchHeightE <= 4096;
      int32 steps = 0;
      do {
        if (small) s.patch(patch);
      } while (s.next(2) && ++steps < 4000);
      s.setRegion(1000, 9, 7);
      if (small) s.patch(patch);
    });
  }
  if (objectA.isA(vpf_classIdOf(vpf_CID_ScanDetector))) {
    vpf_ScanDetector& d = static_cast<vpf_ScanDetector&>(objectA);
    bound(d);
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    attempt([&] { d.process(image(), uls, act); });
    ets_Float3DVecArr windows, out;
    windows.pushBack(ets_Float3DVec(4.0f, 3.0f, 1.0f));
    windows.pushBack(ets_Float3DVec(-9.0f, 70.0f, 1.5f));
    attempt([&] { d.process(image(), windows, out, act); });
    attempt([&] { d.setRange(5.0f, 30.0f); });
  }
  if (objectA.isA(vpf_classIdOf(vpf_CID_LocalDetector))) {
    vpf_LocalDetector& d = static_cast<vpf_LocalDetector&>(objectA);
    // Search ranges and windows of any size are valid, just slow.
    for (int32* size : {&d.patchWidthE, &d.patchHeightE, &d.scanWidthE, &d.scanHeightE}) *size = std::min(*size, 64);
    if (d.nodeCount() <= 64) attempt([&] {
      egp_SpatialGraph g = fuzz_seed::smallPoseGraph();
      g.translate(ets_Float3DVec(20.0f, 15.0f, 0.0f));
      d.process(image(), g, g);
    });
  }
  if (objectA.isA(vpf_classIdOf(vpf_CID_EigenShapeMap))) {
    const vpf_EigenShapeMap& m = static_cast<const vpf_EigenShapeMap&>(objectA);
    attempt([&] {
      egp_SpatialGraph out;
      m.map(fuzz_seed::smallPoseGraph(), out);
      m.map(m.refGraphE, out);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vpf_init();
  ert_setWarningHook([](const char*) {});
  if (getenv("FUZZ_SEED_DIR") != nullptr) writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull()) return 0;
    runSatDetectors(*object);
    runScanners(*object);
  } catch (const ert_Error&) {
  }
  return 0;
}
