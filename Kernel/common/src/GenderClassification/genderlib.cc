#include "Kernel/common/src/GenderClassification/genderlib.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/GenderClassification/classifier.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/loglossgaborfeature.h"
#include "Kernel/common/src/GenderClassification/rectgenderfeature.h"
#include "Kernel/common/src/GenderClassification/vclclassifier.h"

namespace {

const int32 kGenderClassCount = 6;

// Constant-initialised: usable before any other static initialiser runs.
constinit ebs_ClassId g_genderClasses[kGenderClassCount] = {
    {0x424000, "vgc_NoClass", "vgc_NoClass"},
    {0x424001, "vgc_Classifier", "epi_Module"},
    {0x424002, "vgc_RectGenderFeature", "ebs_Object"},
    {0x424003, "vgc_GaborGenderFeature", "ebs_Object"},
    {0x424004, "vgc_LogLossGaborFeature", "ebs_Object"},
    {0x424005, "vgc_VclClassifier", "epi_Module"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. A class whose
// code has not arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kGenderClassCount] = {
    nullptr,  // 0x424000 vgc_NoClass
    make<vgc_Classifier>,  // 0x424001
    make<vgc_RectGenderFeature>,  // 0x424002
    make<vgc_GaborGenderFeature>,  // 0x424003
    make<vgc_LogLossGaborFeature>,  // 0x424004
    make<vgc_VclClassifier>,  // 0x424005
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vgc_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_genderClasses[positionA].name);
}

}  // namespace

int32 vgc_classCount() { return kGenderClassCount; }

const ebs_ClassId& vgc_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_genderClasses[position < static_cast<uint32>(kGenderClassCount) ? position : 0];
}

ebs_Object* vgc_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x424000u < static_cast<uint32>(kGenderClassCount)) {
    uint32 position = classIdA - 0x424000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kGenderClassCount)) {
    throw ert_Error("ebs_Object* vgc_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vgc_registerClasses() {
  // The flag is set first: a registration that failed is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x424, g_genderClasses, kGenderClassCount, vgc_create);
}

void vgc_init() {
  if (g_initDone) return;
  g_initDone = true;
  vbs_init();
  // Brings in the bases' libraries (epi_) and the Gabor and pose-feature
  // libraries the features use; the classifier library (vcl_), which a
  // stored vgc_VclClassifier holds, is its own caller's to initialise.
  vfr_init();
  vgc_registerClasses();
}
