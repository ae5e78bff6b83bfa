#include "Kernel/common/src/Graph/graphlib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphmetric.h"
#include "Kernel/common/src/Graph/objgraph.h"
#include "Kernel/common/src/Graph/rawgraph.h"
#include "Kernel/common/src/Graph/rawnode.h"
#include "Kernel/common/src/Graph/rigidfit.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"

namespace {

const int32 kGraphClassCount = 26;

// Constant-initialised: usable before any other static initialiser runs. Rows
// without an implementation are registered all the same, so that their
// names, numbers and base chains resolve in stream tags and class checks.
constinit ebs_ClassId g_graphClasses[kGraphClassCount] = {
    {0x7000, "egp_NoClass", "egp_NoClass"},
    {0x7001, "egp_BunchGraph", "egp_JetGraph"},
    {0x7002, "egp_BunchNode", "egp_JetNode"},
    {0x7003, "egp_Edge", "egp_NoClass"},
    {0x7004, "egp_Graph", "ebs_Object"},
    {0x7005, "egp_JetGraph", "egp_SpatialGraph"},
    {0x7006, "egp_JetNode", "egp_SpatialNode"},
    {0x7007, "egp_ObjGraph", "egp_SpatialGraph"},
    {0x7008, "egp_ObjNode", "egp_SpatialNode"},
    {0x7009, "egp_PlainGraph", "egp_JetGraph"},
    {0x700a, "egp_PlainGraphList", "egp_NoClass"},
    {0x700b, "egp_PlainNode", "egp_JetNode"},
    {0x700c, "egp_RawGraph", "egp_Graph"},
    {0x700d, "egp_RawNode", "ebs_Object"},
    {0x700e, "egp_SpatialGraph", "egp_RawGraph"},
    {0x700f, "egp_SpatialNode", "egp_RawNode"},
    {0x7010, "egp_JetNetGraph", "egp_JetGraph"},
    {0x7011, "egp_JetNetNode", "egp_JetNode"},
    {0x7012, "egp_SpatialMap", "ebs_Object"},
    {0x7013, "egp_VectorMap2DCreator", "ebs_Object"},
    {0x7014, "egp_GraphMetric", "ebs_Object"},
    {0x7015, "egp_StdGraphMetric", "egp_GraphMetric"},
    {0x7016, "egp_GraphMerger", "ebs_Object"},
    {0x7017, "egp_GraphOperator", "ebs_Object"},
    {0x7018, "egp_RigidFit", "ebs_Object"},
    {0x7019, "egp_StdRigidFit", "egp_RigidFit"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. Abstract bases
// and classes without implementation stay null for good; a creatable class
// whose code has not arrived yet joins by filling its line.
constinit const Creator g_creators[kGraphClassCount] = {
    nullptr,  // 0x7000 egp_NoClass
    nullptr,  // 0x7001 egp_BunchGraph (no implementation)
    nullptr,  // 0x7002 egp_BunchNode (no implementation)
    nullptr,  // 0x7003 egp_Edge (graphs construct their edges directly)
    nullptr,  // 0x7004 egp_Graph (abstract)
    nullptr,  // 0x7005 egp_JetGraph (no implementation)
    nullptr,  // 0x7006 egp_JetNode (no implementation)
    make<egp_ObjGraph>,  // 0x7007
    make<egp_ObjNode>,  // 0x7008
    nullptr,  // 0x7009 egp_PlainGraph (no implementation)
    nullptr,  // 0x700a egp_PlainGraphList (no implementation)
    nullptr,  // 0x700b egp_PlainNode (no implementation)
    make<egp_RawGraph>,  // 0x700c
    make<egp_RawNode>,  // 0x700d
    make<egp_SpatialGraph>,  // 0x700e
    make<egp_SpatialNode>,  // 0x700f
    nullptr,  // 0x7010 egp_JetNetGraph (no implementation)
    nullptr,  // 0x7011 egp_JetNetNode (no implementation)
    nullptr,  // 0x7012 egp_SpatialMap (abstract)
    nullptr,  // 0x7013 egp_VectorMap2DCreator (no implementation)
    nullptr,  // 0x7014 egp_GraphMetric (abstract)
    make<egp_StdGraphMetric>,  // 0x7015
    nullptr,  // 0x7016 egp_GraphMerger (abstract)
    nullptr,  // 0x7017 egp_GraphOperator (no implementation)
    nullptr,  // 0x7018 egp_RigidFit (abstract)
    make<egp_StdRigidFit>,  // 0x7019
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* egp_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_graphClasses[positionA].name);
}

}  // namespace

int32 egp_classCount() { return kGraphClassCount; }

const ebs_ClassId& egp_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_graphClasses[position < static_cast<uint32>(kGraphClassCount) ? position : 0];
}

ebs_Object* egp_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x7000u < static_cast<uint32>(kGraphClassCount)) {
    uint32 position = classIdA - 0x7000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kGraphClassCount)) {
    throw ert_Error("ebs_Object* egp_create( uint32 classIdA ): cannot create class of type number '%i' class is not "
                    "registred",
                    static_cast<int>(classIdA));
  }
  refuse(position);
}

void egp_registerClasses() {
  // The flag is set first: a call made while the registration runs, or after
  // it failed, returns at once instead of registering twice.
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(7, g_graphClasses, kGraphClassCount, egp_create);
}

void egp_init() {
  if (g_initDone) return;
  g_initDone = true;
  ege_init();
  egp_registerClasses();
}
