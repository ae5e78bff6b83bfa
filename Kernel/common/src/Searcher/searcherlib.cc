#include "Kernel/common/src/Searcher/searcherlib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Searcher/searchers.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kSearcherClassCount = 3;

// Constant-initialised: usable before any other static initialiser runs.
constinit ebs_ClassId g_searcherClasses[kSearcherClassCount] = {
    {0x426000, "vcs_NoClass", "vcs_NoClass"},
    {0x426001, "vcs_Exhaustive", "evc_Searcher"},
    {0x426002, "vcs_RandomFlatCluster", "evc_Searcher"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. A class whose
// code has not arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kSearcherClassCount] = {
    nullptr,  // 0x426000 vcs_NoClass
    make<vcs_Exhaustive>,  // 0x426001
    make<vcs_RandomFlatCluster>,  // 0x426002
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vcs_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_searcherClasses[positionA].name);
}

}  // namespace

int32 vcs_classCount() { return kSearcherClassCount; }

const ebs_ClassId& vcs_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_searcherClasses[position < static_cast<uint32>(kSearcherClassCount) ? position : 0];
}

ebs_Object* vcs_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x426000u < static_cast<uint32>(kSearcherClassCount)) {
    uint32 position = classIdA - 0x426000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kSearcherClassCount)) {
    throw ert_Error("ebs_Object* vcs_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vcs_registerClasses() {
  // The flag is set first: a registration that failed is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x426, g_searcherClasses, kSearcherClassCount, vcs_create);
}

void vcs_init() {
  if (g_initDone) return;
  g_initDone = true;
  evc_init();
  vcs_registerClasses();
}
