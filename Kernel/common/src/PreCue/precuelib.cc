#include "Kernel/common/src/PreCue/precuelib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/PreCue/cuejpv.h"
#include "Kernel/common/src/PreCue/jpvprecue.h"
#include "Kernel/common/src/PreCue/jpvprecuecreator.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/PreCue/sclprecuecreator.h"
#include "Kernel/common/src/PreImage/preimagelib.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kPreCueClassCount = 7;

// Constant-initialised: usable before any other static initialiser runs.
constinit ebs_ClassId g_preCueClasses[kPreCueClassCount] = {
    {0x42b000, "vpt_NoClass", "vpt_NoClass"},
    {0x42b001, "vpt_SclPreCue", "evc_PreCue"},
    {0x42b002, "vpt_SclPreCueCreator", "evc_PreCueCreator"},
    {0x42b003, "vpt_JpvParam", "ebs_Object"},
    {0x42b004, "vpt_Jpv", "ebs_Object"},
    {0x42b005, "vpt_JpvPreCue", "evc_PreCue"},
    {0x42b006, "vpt_JpvPreCueCreator", "evc_PreCueCreator"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. Row 0 stays null
// for good; a class whose code has not arrived yet joins by filling its line
// with make<Type>.
constinit const Creator g_creators[kPreCueClassCount] = {
    nullptr,  // 0x42b000 vpt_NoClass
    make<vpt_SclPreCue>,  // 0x42b001
    make<vpt_SclPreCueCreator>,  // 0x42b002
    make<vpt_JpvParam>,  // 0x42b003
    make<vpt_Jpv>,  // 0x42b004
    make<vpt_JpvPreCue>,  // 0x42b005
    make<vpt_JpvPreCueCreator>,  // 0x42b006
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vpt_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_preCueClasses[positionA].name);
}

}  // namespace

int32 vpt_classCount() { return kPreCueClassCount; }

const ebs_ClassId& vpt_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_preCueClasses[position < static_cast<uint32>(kPreCueClassCount) ? position : 0];
}

ebs_Object* vpt_create(uint32 classIdA) {
  if (classIdA - 0x42b001u < static_cast<uint32>(kPreCueClassCount - 1)) {
    uint32 position = classIdA - 0x42b000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kPreCueClassCount)) {
    throw ert_Error("ebs_Object* vpt_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vpt_registerClasses() {
  // The flag is set first: after a failed registration a later call does
  // not try again.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x42b, g_preCueClasses, kPreCueClassCount, vpt_create);
}

void vpt_init() {
  if (g_initDone) return;
  g_initDone = true;
  vbs_init();
  vde_init();
  // The pre-image library before the cue library: the codec classes this
  // library stores its crops with are registered first.
  vpi_init();
  evc_init();
  vpt_registerClasses();
}
