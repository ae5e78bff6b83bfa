// Feeds arbitrary bytes to the face library's object reader and keeps what
// reads as a vlf_AdvancedDetector or a vlf_ChannelDetector, then scans a
// 48 x 40 gray image with it whole and in a region and places its graph on
// the first find. Every failure must be the library's ert_Error; the work
// images, integral tables and windows must stay inside their memory (ASan
// and UBSan watch). Stored sizes that only ask for large images (windows,
// borders, sections, either detector's smallest scale) are skipped:
// those sizes are the caller's to choose. Given FUZZ_SEED_DIR, writes both
// detectors over compact-feature cascades in text and binary form, and the
// detectors of the finders the project builds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/models/testing/learned_feature_seeds.h"
#include "Kernel/common/models/testing/model_seeds.h"

namespace {

const int32 kWidth = 48;
const int32 kHeight = 40;

// The sizes both detectors store and the scan allocates by. A step just
// above 1 is bounded by the library (1000 scales) but slow; a step of 1 or
// less, or NaN, is the library's to refuse.
template <class Detector>
bool smallWork(const Detector& dA) {
  const int32 w = dA.patchSizeE.widthE, h = dA.patchSizeE.heightE;
  if (w > 64 || h > 64) return false;
  if (dA.borderWidthE > 32 || dA.borderHeightE > 32 || dA.sectionHeightE > 256) return false;
  if (dA.scaleStepE > 1.0f && dA.scaleStepE < 1.05f) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vlf_init();
  ert_setWarningHook([](const char*) {});
  if (const char* dir = getenv("FUZZ_SEED_DIR")) {
    fuzz_seed::writeObjectSeed(dir, "finder", fuzz_seed::finder());
    fuzz_seed::writeObjectSeed(dir, "channels", fuzz_seed::channelDetector());
    // Without pre channels the main channels scan the coarse grid.
    vlf_AdvancedDetector direct = fuzz_seed::finder();
    direct.preChannelsE.featureListE.free();
    direct.rollRefinementE = false;
    fuzz_seed::writeObjectSeed(dir, "finder-direct", direct);
    fuzz_seed::writeModelSeeds(dir, {vlf_CID_AdvancedDetector, vlf_CID_ChannelDetector});
  }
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
    if (const vlf_AdvancedDetector* d = dynamic_cast<const vlf_AdvancedDetector*>(object.get())) {
      // A smallest scale below 0.5 (the library stops at 0.2) enlarges the
      // picture up to five times before the scan: with stages that accept
      // every window that is 25 times the windows at each enlarged scale,
      // tens of seconds under the sanitizers for one input. The scale range
      // is the caller's to choose, like the sizes above; every model the
      // project builds starts at 0.75 or above.
      if (smallWork(*d)) {
        d->init();
        if (d->minScale() >= 0.5f) fuzz_seed::scanFaces(*d, image);
      }
    }
    if (const vlf_ChannelDetector* d = dynamic_cast<const vlf_ChannelDetector*>(object.get())) {
      if (smallWork(*d) && !fuzz_seed::scansBelowTheRange(*d)) fuzz_seed::scanFaces(*d, image);
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
