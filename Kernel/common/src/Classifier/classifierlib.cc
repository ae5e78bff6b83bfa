#include "Kernel/common/src/Classifier/classifierlib.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Classifier/binclassifiermodule.h"
#include "Kernel/common/src/Classifier/multiclassifiermodule.h"
#include "Kernel/common/src/Classifier/scorermodule.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"

namespace {

const int32 kClassifierClassCount = 8;

// Constant-initialised: usable before any other static initialiser runs.
// The base names resolve when vcl_init registers the table, after the
// processing library that holds epi_Module.
constinit ebs_ClassId g_classifierClasses[kClassifierClassCount] = {
    {0x42a000, "vcl_NoClass", "vcl_NoClass"},
    {0x42a001, "vcl_BinClassifier", "ebs_Object"},
    {0x42a002, "vcl_BinClassifierModule", "epi_Module"},
    {0x42a003, "vcl_MultiClassifier", "ebs_Object"},
    {0x42a004, "vcl_MultiClassifierModule", "epi_Module"},
    {0x42a005, "vcl_Switch", "ebs_Object"},
    {0x42a006, "vcl_BinSwitch", "vcl_Switch"},
    {0x42a007, "vcl_ScorerModule", "epi_Module"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The interfaces
// stay null for good; a class whose code has not arrived yet joins by
// filling its line with make<Type>.
constinit const Creator g_creators[kClassifierClassCount] = {
    nullptr,  // 0x42a000 vcl_NoClass
    nullptr,  // 0x42a001 vcl_BinClassifier (interface)
    make<vcl_BinClassifierModule>,  // 0x42a002
    nullptr,  // 0x42a003 vcl_MultiClassifier (interface)
    make<vcl_MultiClassifierModule>,  // 0x42a004
    nullptr,  // 0x42a005 vcl_Switch (interface)
    make<vcl_BinSwitch>,  // 0x42a006
    make<vcl_ScorerModule>,  // 0x42a007
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vcl_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_classifierClasses[positionA].name);
}

}  // namespace

int32 vcl_classCount() { return kClassifierClassCount; }

const ebs_ClassId& vcl_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_classifierClasses[position < static_cast<uint32>(kClassifierClassCount) ? position : 0];
}

ebs_Object* vcl_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x42a000u < static_cast<uint32>(kClassifierClassCount)) {
    uint32 position = classIdA - 0x42a000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kClassifierClassCount)) {
    throw ert_Error("ebs_Object* vcl_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vcl_registerClasses() {
  // The flag is set first: a registration that failed is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x42a, g_classifierClasses, kClassifierClassCount, vcl_create);
}

void vcl_init() {
  if (g_initDone) return;
  g_initDone = true;
  epi_init();
  vde_init();
  vbs_init();
  vcl_registerClasses();
}
