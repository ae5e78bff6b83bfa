#include "Kernel/common/src/Geometry/geometrylib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Geometry/ballcluster2d.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/clusterarr.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/rbfmap3d.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kGeometryClassCount = 15;

// Constant-initialised: usable before any other static initialiser runs.
// The retired positions keep their numbers under the name "removed".
constinit ebs_ClassId g_geometryClasses[kGeometryClassCount] = {
    {0x3000, "ege_NoClass", "ege_NoClass"},
    {0x3001, "ege_Object2D", "ebs_Object"},
    {0x3002, "ege_Cluster2D", "ege_Object2D"},
    {0x3003, "removed", "ege_NoClass"},
    {0x3004, "ege_BallCluster2D", "ege_Cluster2D"},
    {0x3005, "ege_Object3D", "ebs_Object"},
    {0x3006, "ege_Cluster3D", "ege_Object3D"},
    {0x3007, "removed", "ege_NoClass"},
    {0x3008, "removed", "ege_NoClass"},
    {0x3009, "removed", "ege_NoClass"},
    {0x300a, "removed", "ege_NoClass"},
    {0x300b, "ege_RBFMap3D", "ets_VectorMap3D"},
    {0x300c, "ege_Cluster3DArr", "ebs_Object"},
    {0x300d, "ege_Cluster2DArr", "ebs_Object"},
    {0x300e, "ege_RBFMap2D", "ets_VectorMap2D"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The abstract
// bases, the no-class and the retired positions stay null for good; a class
// whose code has not arrived yet joins by filling its line.
constinit const Creator g_creators[kGeometryClassCount] = {
    nullptr,  // 0x3000 ege_NoClass
    nullptr,  // 0x3001 ege_Object2D (abstract)
    make<ege_Cluster2D>,  // 0x3002
    nullptr,  // 0x3003 removed
    make<ege_BallCluster2D>,  // 0x3004
    nullptr,  // 0x3005 ege_Object3D (abstract)
    make<ege_Cluster3D>,  // 0x3006
    nullptr,  // 0x3007 removed
    nullptr,  // 0x3008 removed
    nullptr,  // 0x3009 removed
    nullptr,  // 0x300a removed
    make<ege_RBFMap3D>,  // 0x300b
    make<ege_Cluster3DArr>,  // 0x300c
    make<ege_Cluster2DArr>,  // 0x300d
    make<ege_RBFMap2D>,  // 0x300e
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* ege_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_geometryClasses[positionA].name);
}

}  // namespace

int32 ege_classCount() { return kGeometryClassCount; }

const ebs_ClassId& ege_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_geometryClasses[position < static_cast<uint32>(kGeometryClassCount) ? position : 0];
}

ebs_Object* ege_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do,
  // even when the position names a creatable class.
  if (classIdA - 0x3000u < static_cast<uint32>(kGeometryClassCount)) {
    uint32 position = classIdA - 0x3000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kGeometryClassCount)) {
    throw ert_Error("ebs_Object* ege_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void ege_registerClasses() {
  // The flag is set first: a call made while the registration runs, or after
  // it failed, returns at once instead of registering twice.
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(3, g_geometryClasses, kGeometryClassCount, ege_create);
}

void ege_init() {
  if (g_initDone) return;
  g_initDone = true;
  ets_init();
  ege_registerClasses();
}
