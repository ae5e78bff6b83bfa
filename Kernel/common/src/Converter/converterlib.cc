#include "Kernel/common/src/Converter/converterlib.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Converter/convertermodule.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"

namespace {

const int32 kConverterClassCount = 7;

// Constant-initialised: usable before any other static initialiser runs.
// The base names resolve when vcv_init registers the table, after the
// processing library (epi_Module) and the cue library it builds on (evc_Cue).
constinit ebs_ClassId g_converterClasses[kConverterClassCount] = {
    {0x42e000, "vcv_NoClass", "vcv_NoClass"},
    {0x42e001, "vcv_CueCreator", "ebs_Object"},
    {0x42e002, "vcv_ConverterModule", "epi_Module"},
    {0x42e003, "vcv_FeatureVectorCreator", "ebs_Object"},
    {0x42e004, "vcv_FvcCatArr", "vcv_FeatureVectorCreator"},
    {0x42e005, "vcv_ModelManager", "ebs_Object"},
    {0x42e006, "vcv_ScoredCue", "evc_Cue"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The abstract
// classes and the model manager stay null for good; a class whose code has
// not arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kConverterClassCount] = {
    nullptr,  // 0x42e000 vcv_NoClass
    nullptr,  // 0x42e001 vcv_CueCreator (abstract)
    make<vcv_ConverterModule>,  // 0x42e002
    nullptr,  // 0x42e003 vcv_FeatureVectorCreator (abstract)
    make<vcv_FvcCatArr>,  // 0x42e004
    nullptr,  // 0x42e005 vcv_ModelManager (no behaviour, never made)
    make<vcv_ScoredCue>,  // 0x42e006
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vcv_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_converterClasses[positionA].name);
}

}  // namespace

int32 vcv_classCount() { return kConverterClassCount; }

const ebs_ClassId& vcv_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_converterClasses[position < static_cast<uint32>(kConverterClassCount) ? position : 0];
}

ebs_Object* vcv_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x42e000u < static_cast<uint32>(kConverterClassCount)) {
    uint32 position = classIdA - 0x42e000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kConverterClassCount)) {
    throw ert_Error("ebs_Object* vcv_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vcv_registerClasses() {
  // The flag is set first: a registration that failed is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x42e, g_converterClasses, kConverterClassCount, vcv_create);
}

void vcv_init() {
  if (g_initDone) return;
  g_initDone = true;
  epi_init();
  vbs_init();
  vcv_registerClasses();
}
