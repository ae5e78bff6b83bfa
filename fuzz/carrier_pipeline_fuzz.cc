// Reads a carrier from the input (its memory block, as the SDK takes
// carriers back, once as it comes and once behind a header that fits it)
// and runs the modules a stored face pipeline holds on it: the bit-feature,
// scan-feature and multi-pose finders with small detectors that read every
// pixel they are given, and every module of the vfr_ registry (landmarkers,
// converters, quality filter, live check, ...) in its default
// configuration, each made afresh for every carrier and with up to four out
// calls. A stored carrier can hold an object of any class under any entry,
// so every failure must be the library's ert_Error. Carriers whose main
// image is larger than 96 pixels a side are skipped: they are valid and only
// cost time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/FaceRecognition/facefinder.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/multiposefacedetector.h"
#include "Kernel/common/src/FaceRecognition/testing/finder_fixtures.h"
#include "Kernel/common/src/FaceRecognition/vbffacefinder.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/stereoimage.h"
#include "Kernel/common/models/testing/carrier_seed.h"

namespace {

// Fresh for every carrier: a module keeps what its last carrier left (found
// faces, tracks, counters), and a finding must not hang on earlier inputs
// that its file does not hold.
std::vector<ebs_ObjectPtr> makeModules() {
  std::vector<ebs_ObjectPtr> held;
  vfr_VbfFaceFinder vbf;
  vbf.detectorE.assign(vfr_testing::BrightDetector());
  vfr_FaceFinder scan;
  scan.scanFeatureE.assign(vfr_testing::BrightWindowFeature());
  vfr_MultiPoseFaceDetector multi;
  multi.detectorRefE.assign(vfr_testing::pyramidDetector());
  for (const ebs_Object* m : {static_cast<const ebs_Object*>(&vbf), static_cast<const ebs_Object*>(&scan),
                              static_cast<const ebs_Object*>(&multi)}) {
    held.push_back(m->clone());
  }
  for (int32 i = 0; i < vfr_classCount(); ++i) {
    const ebs_ClassId& cid = vfr_classIdOf(0x401000u + static_cast<uint32>(i));
    if (!cid.isA(epi_classIdOf(epi_CID_Module))) continue;
    try {
      ebs_ObjectPtr module;
      module.create(cid);
      held.push_back(module);
    } catch (const ert_Error&) {
    }
  }
  return held;
}

bool oversized(const epi_CommonDCR& dcrA) {
  const eim_Image* image = dynamic_cast<const eim_Image*>(dcrA.heldObject(epi_MAIN_BYTE_IMAGE));
  if (image == nullptr) return false;
  try {
    return image->width() > 96 || image->height() > 96;
  } catch (const ert_Error&) {
    return false;
  }
}

void run(const uint8_t* bytesA, size_t sizeA) {
  epi_CommonDCR dcr;
  try {
    dcr.readFromMem(bytesA, static_cast<int32>(sizeA));
  } catch (const ert_Error&) {
    return;
  }
  if (oversized(dcr)) return;
  for (ebs_ObjectPtr& held : makeModules()) {
    epi_Module* module = dynamic_cast<epi_Module*>(held.get());
    if (module == nullptr) continue;
    try {
      module->in(dcr);
      // Up to four results, until one comes back not approved.
      for (int i = 0; i < 4; ++i) {
        const epi_CommonDCR result = module->out();
        if (!result.approved()) break;
      }
    } catch (const ert_Error&) {
    }
  }
}


// A dark 32 x 24 frame with a bright 10 x 10 square, which the finders take
// for a face, a two-node graph on it, approved.
epi_CommonDCR frame() {
  epi_CommonDCR dcr;
  eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
  image.size(32, 24);
  for (int32 y = 0; y < 24; ++y) {
    for (int32 x = 0; x < 32; ++x) image.row(y)[x] = x >= 8 && x < 18 && y >= 6 && y < 16 ? 240 : 20;
  }
  dcr.set(epi_MAIN_SPATIAL_GRAPH) = vpf_test::graphOf({0, 1}, 10.0f, 9.0f).clone();
  dcr.setImageID(1);
  dcr.setApproved(true);
  return dcr;
}

}  // namespace

// Given FUZZ_SEED_DIR, writes the frame, the frame with its picture in each
// other image class of the library that a carrier stores under the byte
// image's entry, and the frame with a stereo image beside it.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vfr_init();
  ert_setWarningHook([](const char*) {});
  const char* seeds = getenv("FUZZ_SEED_DIR");
  if (seeds == nullptr || *seeds == '\0') return 0;
  epi_CommonDCR dcr = frame();
  fuzz_seed::writeCarrierSeed(seeds, "frame", dcr);
  const eim_ByteImage picture(*dcr.objectPtr(epi_MAIN_BYTE_IMAGE));
  for (int32 i = 0; i < eim_classCount(); ++i) {
    const ebs_ClassId& cid = eim_classIdOf(0x4000u + static_cast<uint32>(i));
    if (!cid.isA(eim_classIdOf(eim_CID_Image)) || cid.isA(eim_classIdOf(eim_CID_ByteImage))) continue;
    try {
      ebs_ObjectPtr other;
      other.create(cid);
      eim_Image* image = dynamic_cast<eim_Image*>(other.get());
      if (image == nullptr) continue;
      *image = picture;
      epi_CommonDCR otherFrame = frame();
      otherFrame.set(epi_MAIN_BYTE_IMAGE) = other;
      fuzz_seed::writeCarrierSeed(seeds, std::string("frame-") + cid.name, otherFrame);
    } catch (const ert_Error&) {
    }
  }
  eim_StereoImage stereo;
  stereo.left() = dcr.objectSet().objectRef(epi_MAIN_BYTE_IMAGE).ptr();
  stereo.right() = dcr.objectSet().objectRef(epi_MAIN_BYTE_IMAGE).ptr();
  dcr.set(epi_TEMP_ALT) = stereo.clone();
  fuzz_seed::writeCarrierSeed(seeds, "stereo-beside", dcr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  run(data, size);
  const std::vector<uint8_t> block = fuzz_seed::fittedBlock(data, size);
  run(block.data(), block.size());
  return 0;
}
