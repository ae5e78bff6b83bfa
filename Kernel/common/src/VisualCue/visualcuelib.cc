#include "Kernel/common/src/VisualCue/visualcuelib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/compactcuerelator.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"
#include "Kernel/common/src/VisualCue/extcue.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/graphimagerelator.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/relators.h"
#include "Kernel/common/src/VisualCue/scandisprelator.h"

namespace {

const int32 kVisualCueClassCount = 27;

// Constant-initialised: usable before any other static initialiser runs. The
// registry binds bases by name once the whole table is in, so a row may name
// a base that comes later (evc_CueArr's evc_CueCollection comes earlier, but
// nothing depends on that).
constinit ebs_ClassId g_visualCueClasses[kVisualCueClassCount] = {
    {0x15000, "evc_NoClass", "evc_NoClass"},
    {0x15001, "evc_Cue", "ebs_Object"},
    {0x15002, "evc_CueImage", "evc_Cue"},
    {0x15003, "evc_Trafo", "ebs_Object"},
    {0x15004, "evc_Relator", "ebs_Object"},
    {0x15005, "evc_CueCollection", "evc_Cue"},
    {0x15006, "evc_CueGraph", "evc_Cue"},
    {0x15007, "evc_CueArr", "evc_CueCollection"},
    {0x15008, "evc_GraphImageRelator", "evc_Relator"},
    {0x15009, "evc_IdCue", "evc_Cue"},
    {0x1500a, "evc_CueCollectionRelator", "evc_Relator"},
    {0x1500b, "evc_DispSimRelator", "evc_Relator"},
    {0x1500c, "evc_Integrator", "ebs_Object"},
    {0x1500d, "evc_GraphTrainParam", "ebs_Object"},
    {0x1500e, "evc_ScanDispGraphImageRelator", "evc_GraphImageRelator"},
    {0x1500f, "evc_FloatCue", "evc_Cue"},
    {0x15010, "evc_CompactCue", "evc_Cue"},
    {0x15011, "evc_CompactCueRelator", "evc_Relator"},
    {0x15012, "evc_ObjectCue", "evc_Cue"},
    {0x15013, "evc_ArrRelator", "ebs_Object"},
    {0x15014, "evc_ExtCue", "evc_Cue"},
    {0x15015, "evc_ExtRelator", "evc_Relator"},
    {0x15016, "evc_Clusterer", "ebs_Object"},
    {0x15017, "evc_ClusterRelator", "ebs_Object"},
    {0x15018, "evc_Searcher", "ebs_Object"},
    {0x15019, "evc_PreCue", "eim_PreImage"},
    {0x1501a, "evc_PreCueCreator", "ebs_Object"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The abstract
// bases stay null for good; a creatable class whose code has not arrived yet
// joins by filling its line.
constinit const Creator g_creators[kVisualCueClassCount] = {
    nullptr,              // 0x15000 evc_NoClass
    nullptr,              // 0x15001 evc_Cue (refused although it has bodies)
    nullptr,              // 0x15002 evc_CueImage (abstract)
    nullptr,              // 0x15003 evc_Trafo (abstract)
    make<evc_Relator>,    // 0x15004
    nullptr,              // 0x15005 evc_CueCollection (abstract)
    make<evc_CueGraph>,   // 0x15006
    make<evc_CueArr>,     // 0x15007
    make<evc_GraphImageRelator>,  // 0x15008
    make<evc_IdCue>,      // 0x15009
    make<evc_CueCollectionRelator>,  // 0x1500a
    make<evc_DispSimRelator>,        // 0x1500b
    nullptr,              // 0x1500c evc_Integrator (abstract)
    nullptr,              // 0x1500d evc_GraphTrainParam (abstract)
    make<evc_ScanDispGraphImageRelator>,  // 0x1500e
    make<evc_FloatCue>,   // 0x1500f
    make<evc_CompactCue>, // 0x15010
    make<evc_CompactCueRelator>,  // 0x15011
    make<evc_ObjectCue>,  // 0x15012
    make<evc_ArrRelator>, // 0x15013
    make<evc_ExtCue>,     // 0x15014
    make<evc_ExtRelator>, // 0x15015
    nullptr,              // 0x15016 evc_Clusterer (abstract)
    nullptr,              // 0x15017 evc_ClusterRelator (abstract)
    nullptr,              // 0x15018 evc_Searcher (abstract)
    nullptr,              // 0x15019 evc_PreCue (abstract)
    nullptr,              // 0x1501a evc_PreCueCreator (abstract)
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* evc_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_visualCueClasses[positionA].name);
}

}  // namespace

int32 evc_classCount() { return kVisualCueClassCount; }

const ebs_ClassId& evc_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_visualCueClasses[position < static_cast<uint32>(kVisualCueClassCount) ? position : 0];
}

ebs_Object* evc_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x15000u < static_cast<uint32>(kVisualCueClassCount)) {
    uint32 position = classIdA - 0x15000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kVisualCueClassCount)) {
    throw ert_Error("ebs_Object* evc_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void evc_registerClasses() {
  // The flag is set first: a call made while the registration runs, or after
  // it failed, returns at once instead of registering twice.
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(21, g_visualCueClasses, kVisualCueClassCount, evc_create);
}

void evc_init() {
  if (g_initDone) return;
  g_initDone = true;
  eim_init();
  egp_init();
  evc_registerClasses();
}
