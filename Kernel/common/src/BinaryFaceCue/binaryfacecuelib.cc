#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BinaryFaceCue/advancedconverter.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgconverter.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrelator.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrigid32relator.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcuerelator.h"
#include "Kernel/common/src/BinaryFaceCue/classifiercascade.h"
#include "Kernel/common/src/BinaryFaceCue/converter.h"
#include "Kernel/common/src/BinaryFaceCue/regionclassifier.h"
#include "Kernel/common/src/BinaryFaceCue/rfscalarmap.h"
#include "Kernel/common/src/BinaryFaceCue/twinarrrelator.h"
#include "Kernel/common/src/BinaryFaceCue/twinconverter.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/BinaryFaceCue/twincuerelators.h"
#include "Kernel/common/src/BinaryFaceCue/twinrelator.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"

namespace {

const int32 kBinaryFaceCueClassCount = 31;

// Constant-initialised: usable before any other static initialiser runs. The
// base names resolve when vfh_init registers the table, after the processing
// (modules), cue (cues and relators) and tensor (scalar maps) libraries.
constinit ebs_ClassId g_binaryFaceCueClasses[kBinaryFaceCueClassCount] = {
    {0x415000, "vfh_NoClass", "vfh_NoClass"},
    {0x415001, "vfh_Converter", "epi_Module"},
    {0x415002, "vfh_DispRelator", "evc_Relator"},
    {0x415003, "vfh_BinRelator", "evc_Relator"},
    {0x415004, "vfh_BitCue", "evc_Cue"},
    {0x415005, "vfh_BitPatch64", "evc_Cue"},
    {0x415006, "vfh_BitPatch32", "evc_Cue"},
    {0x415007, "vfh_BitPatch16", "evc_Cue"},
    {0x415008, "vfh_PatchConverter", "epi_Module"},
    {0x415009, "vfh_BitPatch64Relator", "evc_Relator"},
    {0x41500a, "vfh_SivRelator", "evc_Relator"},
    {0x41500b, "vfh_AreaRelator", "evc_Relator"},
    {0x41500c, "vfh_RegionClassifier", "epi_Module"},
    {0x41500d, "vfh_ClassifierCascade", "ets_ScalarMap"},
    {0x41500e, "vfh_RFScalarMap", "ets_ScalarMap"},
    {0x41500f, "vfh_BitImageCue", "evc_Cue"},
    {0x415010, "vfh_BitImageConverter", "epi_Module"},
    {0x415011, "vfh_BitImageRelator", "evc_Relator"},
    {0x415012, "vfh_AdvancedConverter", "epi_Module"},
    {0x415013, "vfh_TwinRelator", "evc_Relator"},
    {0x415014, "vfh_TwinCue", "evc_Cue"},
    {0x415015, "vfh_TwinConverter", "epi_Module"},
    {0x415016, "vfh_BitImgCue", "evc_Cue"},
    {0x415017, "vfh_BitImgConverter", "epi_Module"},
    {0x415018, "vfh_BitImgRelator", "evc_Relator"},
    {0x415019, "vfh_BitImgRigid32Relator", "evc_Relator"},
    {0x41501a, "vfh_TwinArrRelator", "evc_ArrRelator"},
    {0x41501b, "vfh_TwinCue1Relator", "evc_Relator"},
    {0x41501c, "vfh_TwinCue2Relator", "evc_Relator"},
    {0x41501d, "vfh_BitVecArrCue", "evc_Cue"},
    {0x41501e, "vfh_BitVecArrCueRelator", "evc_Relator"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The twelve rows
// marked "no code" are names only and stay null for good; a class whose code
// has not arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kBinaryFaceCueClassCount] = {
    nullptr,  // 0x415000 vfh_NoClass
    make<vfh_Converter>,  // 0x415001
    nullptr,  // 0x415002 vfh_DispRelator (no code)
    nullptr,  // 0x415003 vfh_BinRelator (no code)
    make<vfh_BitCue>,     // 0x415004
    nullptr,  // 0x415005 vfh_BitPatch64 (no code)
    nullptr,  // 0x415006 vfh_BitPatch32 (no code)
    nullptr,  // 0x415007 vfh_BitPatch16 (no code)
    nullptr,  // 0x415008 vfh_PatchConverter (no code)
    nullptr,  // 0x415009 vfh_BitPatch64Relator (no code)
    nullptr,  // 0x41500a vfh_SivRelator (no code)
    nullptr,  // 0x41500b vfh_AreaRelator (no code)
    make<vfh_RegionClassifier>,  // 0x41500c
    make<vfh_ClassifierCascade>,  // 0x41500d
    make<vfh_RFScalarMap>,  // 0x41500e
    nullptr,  // 0x41500f vfh_BitImageCue (no code)
    nullptr,  // 0x415010 vfh_BitImageConverter (no code)
    nullptr,  // 0x415011 vfh_BitImageRelator (no code)
    make<vfh_AdvancedConverter>,  // 0x415012
    make<vfh_TwinRelator>,  // 0x415013
    make<vfh_TwinCue>,  // 0x415014
    make<vfh_TwinConverter>,  // 0x415015
    make<vfh_BitImgCue>,  // 0x415016
    make<vfh_BitImgConverter>,  // 0x415017
    make<vfh_BitImgRelator>,  // 0x415018
    make<vfh_BitImgRigid32Relator>,  // 0x415019
    make<vfh_TwinArrRelator>,  // 0x41501a
    make<vfh_TwinCue1Relator>,  // 0x41501b
    make<vfh_TwinCue2Relator>,  // 0x41501c
    make<vfh_BitVecArrCue>,  // 0x41501d
    make<vfh_BitVecArrCueRelator>,  // 0x41501e
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vfh_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_binaryFaceCueClasses[positionA].name);
}

}  // namespace

int32 vfh_classCount() { return kBinaryFaceCueClassCount; }

const ebs_ClassId& vfh_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_binaryFaceCueClasses[position < static_cast<uint32>(kBinaryFaceCueClassCount) ? position : 0];
}

ebs_Object* vfh_create(uint32 classIdA) {
  if (classIdA - 0x415001u <= 29u) {
    uint32 position = classIdA - 0x415000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position > 30u) {
    throw ert_Error("ebs_Object* vfh_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vfh_registerClasses() {
  // The flag is set first: after a failed registration a later call does not
  // try again.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x415, g_binaryFaceCueClasses, kBinaryFaceCueClassCount, vfh_create);
}

void vfh_init() {
  // Set before the chain runs, so a call coming back in returns at once.
  if (g_initDone) return;
  g_initDone = true;
  vfr_init();
  vfs_init();
  epi_init();
  vfh_registerClasses();
}
