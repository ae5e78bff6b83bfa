/*
 * Pairs two arrays by class position, one of registry records and one of factory functions, so
 * that a class id leads to a name, a base name and a new object. vqc_init runs the inits of the
 * libraries it builds on, then vqc_registerClasses hands the table and vqc_create to
 * vbs_registerLib. vqc_create returns a new object or throws ert_Error; it has no null result of
 * its own. Two once-flags are the only state the functions here write.
 */
#include "Kernel/common/src/QuantizedCue/quantizedcuelib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/QuantizedCue/chainmaps.h"
#include "Kernel/common/src/QuantizedCue/converter.h"
#include "Kernel/common/src/QuantizedCue/cue.h"
#include "Kernel/common/src/QuantizedCue/cuecreator.h"
#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/fd2absvecmap.h"
#include "Kernel/common/src/QuantizedCue/pairmaps.h"
#include "Kernel/common/src/QuantizedCue/prjvecmap.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/relator.h"

namespace {

// Row k of both arrays must belong to id 0x423000 + k. A creator list that is too short still
// compiles and leaves null entries at its end, which vqc_create then refuses.
const int32 kQuantizedCueClassCount = 16;

// Constant-initialised: usable before any other static initialiser runs.
constinit ebs_ClassId g_quantizedCueClasses[kQuantizedCueClassCount] = {
    {0x423000, "vqc_NoClass", "vqc_NoClass"},
    {0x423001, "vqc_Converter", "epi_Module"},
    {0x423002, "vqc_Cue", "evc_Cue"},
    {0x423003, "vqc_Relator", "evc_Relator"},
    {0x423004, "vqc_Quantizer", "ebs_Object"},
    {0x423005, "vqc_VecMapArrChnVecMap", "ets_VectorMap"},
    {0x423006, "vqc_VecMapPrlArrVecMap", "ets_VectorMap"},
    {0x423007, "vqc_SubVecMap", "ets_VectorMap"},
    {0x423008, "vqc_PrjVecMap", "ets_VectorMap"},
    {0x423009, "vqc_L2NormVecMap", "ets_VectorMap"},
    {0x42300a, "vqc_PairAvgVecMap", "ets_VectorMap"},
    {0x42300b, "vqc_AddVecMap", "ets_VectorMap"},
    {0x42300c, "vqc_ScaleVecMap", "ets_VectorMap"},
    {0x42300d, "vqc_IdentityVecMap", "ets_VectorMap"},
    {0x42300e, "vqc_Fd2AbsVecMap", "ets_VectorMap"},
    {0x42300f, "vqc_CueCreator", "vcv_CueCreator"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. Row 0 stays null
// for good; a class whose code has not arrived yet joins by filling its line
// with make<Type>.
constinit const Creator g_creators[kQuantizedCueClassCount] = {
    nullptr,  // 0x423000 vqc_NoClass
    make<vqc_Converter>,  // 0x423001
    make<vqc_Cue>,  // 0x423002
    make<vqc_Relator>,  // 0x423003
    make<vqc_Quantizer>,  // 0x423004
    make<vqc_VecMapArrChnVecMap>,  // 0x423005
    make<vqc_VecMapPrlArrVecMap>,  // 0x423006
    make<vqc_SubVecMap>,  // 0x423007
    make<vqc_PrjVecMap>,  // 0x423008
    make<vqc_L2NormVecMap>,  // 0x423009
    make<vqc_PairAvgVecMap>,  // 0x42300a
    make<vqc_AddVecMap>,  // 0x42300b
    make<vqc_ScaleVecMap>,  // 0x42300c
    make<vqc_IdentityVecMap>,  // 0x42300d
    make<vqc_Fd2AbsVecMap>,  // 0x42300e
    make<vqc_CueCreator>,  // 0x42300f
};

// Two flags, because vqc_registerClasses can also be called on its own; a later vqc_init must then
// still run the other libraries' inits.
bool g_registered = false;
bool g_initDone = false;

// Indexes the table unchecked, so positionA must be below 16; vqc_create ensures that before both
// of its calls.
[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vqc_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_quantizedCueClasses[positionA].name);
}

}  // namespace

int32 vqc_classCount() { return kQuantizedCueClassCount; }

const ebs_ClassId& vqc_classIdOf(uint32 classIdA) {
  // Id 0x42300f gives position 15; 0x423010 gives 16, past the table, and falls back to row 0
  // instead of raising.
  uint32 position = classIdA & 0xfff;
  return g_quantizedCueClasses[position < static_cast<uint32>(kQuantizedCueClassCount) ? position : 0];
}

ebs_Object* vqc_create(uint32 classIdA) {
  // The unsigned subtraction wraps, so one comparison tests both ends: 0x423000 becomes 0xFFFFFFFF
  // and fails, while 0x423001 to 0x42300f become 0 to 14 and pass.
  if (classIdA - 0x423001u < static_cast<uint32>(kQuantizedCueClassCount - 1)) {
    uint32 position = classIdA - 0x423000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kQuantizedCueClassCount)) {
    throw ert_Error("ebs_Object* vqc_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vqc_registerClasses() {
  // The flag is set first: after a failed registration a later call does
  // not try again.
  if (g_registered) return;
  g_registered = true;
  // 0x423 is the class ids without their 12 position bits.
  vbs_registerLib(0x423, g_quantizedCueClasses, kQuantizedCueClassCount, vqc_create);
}

void vqc_init() {
  if (g_initDone) return;
  // Set before the calls below, so a nested vqc_init returns at once, and one that follows a
  // throwing init does not run the rest.
  g_initDone = true;
  vbs_init();
  vfr_init();
  vpt_init();
  vop_init();
  vqc_registerClasses();
}
