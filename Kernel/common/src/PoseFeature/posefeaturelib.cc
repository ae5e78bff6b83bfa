#include "Kernel/common/src/PoseFeature/posefeaturelib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/eigenshapemap.h"
#include "Kernel/common/src/PoseFeature/fourierfeature.h"
#include "Kernel/common/src/PoseFeature/glpfeature.h"
#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/PoseFeature/localscanner.h"
#include "Kernel/common/src/PoseFeature/logisticfeature.h"
#include "Kernel/common/src/PoseFeature/ndpfeature.h"
#include "Kernel/common/src/PoseFeature/pixelfeature.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/sample.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/satfeature.h"
#include "Kernel/common/src/PoseFeature/scandetector.h"
#include "Kernel/common/src/PoseFeature/scanner.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/sequence.h"

namespace {

const int32 kPoseFeatureClassCount = 23;

constinit ebs_ClassId g_poseFeatureClasses[kPoseFeatureClassCount] = {
    {0x41C000, "vpf_NoClass", "vpf_NoClass"},
    {0x41C001, "vpf_Feature", "ebs_Object"},
    {0x41C002, "vpf_Sequence", "vpf_Feature"},
    {0x41C003, "vpf_LogisticFeature", "vpf_Feature"},
    {0x41C004, "vpf_Sample", "ebs_Object"},
    {0x41C005, "vpf_Scanner", "ebs_Object"},
    {0x41C006, "vpf_ScanDetector", "vde_Detector"},
    {0x41C007, "vpf_PixelFeature", "vpf_Feature"},
    {0x41C008, "vpf_NdpFeature", "vpf_Feature"},
    {0x41C009, "vpf_RectFeature", "vpf_Feature"},
    {0x41C00A, "vpf_FourierFeature", "vpf_Feature"},
    {0x41C00B, "vpf_GlpFeature", "vpf_Feature"},
    {0x41C00C, "vpf_SatScanner", "ebs_Object"},
    {0x41C00D, "vpf_SatDetector", "vde_Detector"},
    {0x41C00E, "vpf_SatFeature", "vpf_Feature"},
    {0x41C00F, "vpf_RollEstimator", "ebs_Object"},
    {0x41C010, "vpf_LocalScanner", "ebs_Object"},
    {0x41C011, "vpf_LocalDetector", "vde_LocalDetector"},
    {0x41C012, "vpf_CompactRectFeature", "vpf_Feature"},
    {0x41C013, "vpf_PyramidSatFeature", "vpf_Feature"},
    {0x41C014, "vpf_PoseFeature", "vpf_Feature"},
    {0x41C015, "vpf_PyramidSatDetector", "ebs_Object"},
    {0x41C016, "vpf_EigenShapeMap", "egp_SpatialMap"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The abstract
// classes stay null for good.
constinit const Creator g_creators[kPoseFeatureClassCount] = {
    nullptr,  // 0 vpf_NoClass
    nullptr,  // 1 vpf_Feature (abstract)
    make<vpf_Sequence>,  // 2
    make<vpf_LogisticFeature>,  // 3
    make<vpf_Sample>,  // 4
    make<vpf_Scanner>,  // 5
    make<vpf_ScanDetector>,  // 6
    make<vpf_PixelFeature>,  // 7
    make<vpf_NdpFeature>,  // 8
    make<vpf_RectFeature>,  // 9
    make<vpf_FourierFeature>,  // 10
    make<vpf_GlpFeature>,  // 11
    make<vpf_SatScanner>,  // 12
    make<vpf_SatDetector>,  // 13
    make<vpf_SatFeature>,  // 14
    make<vpf_RollEstimator>,  // 15
    make<vpf_LocalScanner>,  // 16
    make<vpf_LocalDetector>,  // 17
    make<vpf_CompactRectFeature>,  // 18
    make<vpf_PyramidSatFeature>,  // 19
    make<vpf_PoseFeature>,  // 20
    make<vpf_PyramidSatDetector>,  // 21
    make<vpf_EigenShapeMap>,  // 22
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vpf_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_poseFeatureClasses[positionA].name);
}

}  // namespace

int32 vpf_classCount() { return kPoseFeatureClassCount; }

const ebs_ClassId& vpf_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_poseFeatureClasses[position < static_cast<uint32>(kPoseFeatureClassCount) ? position : 0];
}

ebs_Object* vpf_create(uint32 classIdA) {
  if (classIdA - 0x41C000u < static_cast<uint32>(kPoseFeatureClassCount)) {
    uint32 position = classIdA - 0x41C000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  // Ids of other libraries whose low bits fall inside the table are named
  // by this table's class: the refusal every library of the registry gives.
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kPoseFeatureClassCount)) {
    throw ert_Error("ebs_Object* vpf_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vpf_registerClasses() {
  // The flag is set first: a failed registration is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x41C, g_poseFeatureClasses, kPoseFeatureClassCount, vpf_create);
}

void vpf_init() {
  if (g_initDone) return;
  g_initDone = true;
  vbf_init();
  // The detectors' bases live in the detection library and the eigen-shape
  // map's in the graph library (which vde_init registers first): both must
  // be known before this table's base names are resolved.
  vde_init();
  vpf_registerClasses();
}
