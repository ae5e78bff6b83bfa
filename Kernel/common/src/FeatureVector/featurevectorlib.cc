#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FeatureVector/advancedfvc.h"
#include "Kernel/common/src/FeatureVector/compactfvc.h"
#include "Kernel/common/src/FeatureVector/cueinfo.h"
#include "Kernel/common/src/FeatureVector/cuemodel.h"
#include "Kernel/common/src/FeatureVector/gabor.h"
#include "Kernel/common/src/FeatureVector/imagetrafogaborfvc.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/FeatureVector/imagetrafocuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafofixedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafomappedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/patchfvc.h"

namespace {

const int32 kFeatureVectorClassCount = 15;

// Constant-initialised: usable before any other static initialiser runs.
// vfv_CueModelFvc's base resolves once the face-recognition table is
// registered, which vfv_init does first. "vfv_NoClass" means no base.
constinit ebs_ClassId g_featureVectorClasses[kFeatureVectorClassCount] = {
    {0x428000, "vfv_NoClass", "vfv_NoClass"},
    {0x428001, "vfv_CueInfo", "ebs_Object"},
    {0x428002, "vfv_CueModel", "ebs_Object"},
    {0x428003, "vfv_CueInfoList", "vfv_CueModel"},
    {0x428004, "vfv_CueModelFvc", "vfr_FeatureVectorCreator"},
    {0x428005, "vfv_SymCueModel", "vfv_CueModel"},
    {0x428006, "vfv_CompactFvc", "vfv_CueModelFvc"},
    {0x428007, "vfv_Gabor", "ebs_Object"},
    {0x428008, "vfv_AdvancedFvc", "vfv_CueModelFvc"},
    {0x428009, "vfv_PatchFvc", "vfv_CueModelFvc"},
    {0x42800a, "vfv_ImageTrafoFixedPatchFvc", "vfv_CueModelFvc"},
    {0x42800b, "vfv_ImageTrafoFixedGaborFvc", "vfv_CueModelFvc"},
    {0x42800c, "vfv_ImageTrafoMappedPatchFvc", "vfv_CueModelFvc"},
    {0x42800d, "vfv_ImageTrafoMappedGaborFvc", "vfv_CueModelFvc"},
    {0x42800e, "vfv_ImageTrafoCueModelFvc", "vfv_CueModelFvc"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. A class whose
// code has not arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kFeatureVectorClassCount] = {
    nullptr,  // 0x428000 vfv_NoClass (never made)
    make<vfv_CueInfo>,  // 0x428001
    nullptr,  // 0x428002 vfv_CueModel (abstract)
    make<vfv_CueInfoList>,  // 0x428003
    nullptr,  // 0x428004 vfv_CueModelFvc (abstract)
    make<vfv_SymCueModel>,  // 0x428005
    make<vfv_CompactFvc>,  // 0x428006
    make<vfv_Gabor>,  // 0x428007
    make<vfv_AdvancedFvc>,  // 0x428008
    make<vfv_PatchFvc>,  // 0x428009
    make<vfv_ImageTrafoFixedPatchFvc>,  // 0x42800a
    make<vfv_ImageTrafoFixedGaborFvc>,  // 0x42800b
    make<vfv_ImageTrafoMappedPatchFvc>,  // 0x42800c
    make<vfv_ImageTrafoMappedGaborFvc>,  // 0x42800d
    make<vfv_ImageTrafoCueModelFvc>,  // 0x42800e
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vfv_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_featureVectorClasses[positionA].name);
}

}  // namespace

int32 vfv_classCount() { return kFeatureVectorClassCount; }

const ebs_ClassId& vfv_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_featureVectorClasses[position < static_cast<uint32>(kFeatureVectorClassCount) ? position : 0];
}

ebs_Object* vfv_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x428000u < static_cast<uint32>(kFeatureVectorClassCount)) {
    uint32 position = classIdA - 0x428000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kFeatureVectorClassCount)) {
    throw ert_Error("ebs_Object* vfv_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vfv_registerClasses() {
  // The flag is set first: a registration that failed is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x428, g_featureVectorClasses, kFeatureVectorClassCount, vfv_create);
}

void vfv_init() {
  if (g_initDone) return;
  g_initDone = true;
  vfr_init();
  vfv_registerClasses();
}
