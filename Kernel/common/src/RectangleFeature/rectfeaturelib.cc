#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/dbfcentipede.h"
#include "Kernel/common/src/RectangleFeature/dbfset.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/nodefeature.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"
#include "Kernel/common/src/RectangleFeature/slantdetector.h"
#include "Kernel/common/src/RectangleFeature/tree.h"

namespace {

const int32 kRectFeatureClassCount = 14;

// Constant-initialised: usable before any other static initialiser runs. The
// slant detector is registered under erf_Feature although it has the scan
// feature's interface: stored models and class checks rely on that chain.
constinit ebs_ClassId g_rectFeatureClasses[kRectFeatureClassCount] = {
    {0x1f000, "erf_NoClass", "erf_NoClass"},
    {0x1f001, "erf_Feature", "ebs_Object"},
    {0x1f002, "erf_ScanFeature", "erf_Feature"},
    {0x1f003, "erf_CascadeFeature", "erf_ScanFeature"},
    {0x1f004, "erf_ScanParam", "ebs_Object"},
    {0x1f005, "erf_LocalCascadeFeature", "erf_Feature"},
    {0x1f006, "erf_NoClass", "erf_NoClass"},
    {0x1f007, "erf_DbfCentipede", "erf_Feature"},
    {0x1f008, "erf_SlantDetector", "erf_Feature"},
    {0x1f009, "erf_DbfSet", "erf_Feature"},
    {0x1f00a, "erf_LocalFeatureSet", "ebs_Object"},
    {0x1f00b, "erf_NodeFeature", "erf_Feature"},
    {0x1f00c, "erf_TreeFeature", "erf_ScanFeature"},
    {0x1f00d, "erf_LocalTreeFeature", "erf_Feature"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The empty rows
// and the abstract bases stay null for good; a class whose code has not
// arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kRectFeatureClassCount] = {
    nullptr,  // 0x1f000 erf_NoClass
    nullptr,  // 0x1f001 erf_Feature (abstract)
    nullptr,  // 0x1f002 erf_ScanFeature (abstract)
    make<erf_CascadeFeature>,  // 0x1f003
    make<erf_ScanParam>,  // 0x1f004
    make<erf_LocalCascadeFeature>,  // 0x1f005
    nullptr,  // 0x1f006 (no class)
    make<erf_DbfCentipede>,  // 0x1f007
    make<erf_SlantDetector>,  // 0x1f008
    make<erf_DbfSet>,  // 0x1f009
    make<erf_LocalFeatureSet>,  // 0x1f00a
    make<erf_NodeFeature>,  // 0x1f00b
    make<erf_TreeFeature>,  // 0x1f00c
    make<erf_LocalTreeFeature>,  // 0x1f00d
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* erf_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_rectFeatureClasses[positionA].name);
}

}  // namespace

int32 erf_classCount() { return kRectFeatureClassCount; }

const ebs_ClassId& erf_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_rectFeatureClasses[position < static_cast<uint32>(kRectFeatureClassCount) ? position : 0];
}

ebs_Object* erf_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do,
  // even when the position names a creatable class.
  if (classIdA - 0x1f000u < static_cast<uint32>(kRectFeatureClassCount)) {
    uint32 position = classIdA - 0x1f000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kRectFeatureClassCount)) {
    throw ert_Error("ebs_Object* erf_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void erf_registerClasses() {
  // The flag is set first: a call made while the registration runs, or after
  // it failed, returns at once instead of registering twice.
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(0x1f, g_rectFeatureClasses, kRectFeatureClassCount, erf_create);
}

void erf_init() {
  if (g_initDone) return;
  g_initDone = true;
  eim_init();
  ege_init();
  // The local feature set's reference graph and old forms name graph classes.
  egp_init();
  erf_registerClasses();
}
