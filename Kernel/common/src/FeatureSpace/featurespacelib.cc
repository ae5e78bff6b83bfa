#include "Kernel/common/src/FeatureSpace/featurespacelib.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FeatureSpace/avgsimnormer.h"
#include "Kernel/common/src/FeatureSpace/bimap.h"
#include "Kernel/common/src/FeatureSpace/cascademap.h"
#include "Kernel/common/src/FeatureSpace/dummysimnormer.h"
#include "Kernel/common/src/FeatureSpace/hist2dscalarmap.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/imageprojector.h"
#include "Kernel/common/src/FeatureSpace/kernelmap.h"
#include "Kernel/common/src/FeatureSpace/kernelscalarmap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/l2simnormer.h"
#include "Kernel/common/src/FeatureSpace/ldpmap.h"
#include "Kernel/common/src/FeatureSpace/localmaparr.h"
#include "Kernel/common/src/FeatureSpace/maxqsimnormer.h"
#include "Kernel/common/src/FeatureSpace/polarmap.h"
#include "Kernel/common/src/FeatureSpace/projector.h"
#include "Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.h"
#include "Kernel/common/src/FeatureSpace/scalarmaprelator.h"
#include "Kernel/common/src/FeatureSpace/simnormerarr.h"
#include "Kernel/common/src/FeatureSpace/splitmap.h"
#include "Kernel/common/src/FeatureSpace/stddevsimnormer.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureSpace/transvecmap.h"
#include "Kernel/common/src/FeatureSpace/windowsimnormer.h"
#include "Kernel/common/src/Statistics/statisticslib.h"

namespace {

const int32 kFeatureSpaceClassCount = 27;

// Constant-initialised: usable before any other static initialiser runs.
// The base names resolve when vfs_init registers the table, after the
// tensor (maps), cue (relators) and processing libraries.
constinit ebs_ClassId g_featureSpaceClasses[kFeatureSpaceClassCount] = {
    {0x413000, "vfs_NoClass", "vfs_NoClass"},
    {0x413001, "vfs_Projector", "ets_VectorMap"},
    {0x413002, "vfs_ImageProjector", "ebs_Object"},
    {0x413003, "vfs_PolarMap", "ets_VectorMap"},
    {0x413004, "vfs_KernelMap", "ets_VectorMap"},
    {0x413005, "vfs_LdpMap", "ets_VectorMap"},
    {0x413006, "vfs_LocalMapArr", "ets_VectorMap"},
    {0x413007, "vfs_IdentityMap", "ets_VectorMap"},
    {0x413008, "vfs_SplitMap", "ets_VectorMap"},
    {0x413009, "vfs_BiMap", "ets_VectorMap"},
    {0x41300a, "vfs_KernelScalarMap", "ets_ScalarMap"},
    {0x41300b, "vfs_SubVecMap", "ets_VectorMap"},
    {0x41300c, "vfs_TransVecMap", "ets_VectorMap"},
    {0x41300d, "vfs_CascadeMap", "ets_ScalarMap"},
    {0x41300e, "vfs_ScalarMapRelator", "evc_Relator"},
    {0x41300f, "vfs_LdcScalarMap", "ets_ScalarMap"},
    {0x413010, "vfs_Hist2DScalarMap", "ets_ScalarMap"},
    {0x413011, "vfs_SimNormer", "ebs_Object"},
    {0x413012, "vfs_AvgSimNormer", "vfs_SimNormer"},
    {0x413013, "vfs_L1SimNormer", "vfs_SimNormer"},
    {0x413014, "vfs_L2SimNormer", "vfs_SimNormer"},
    {0x413015, "vfs_DummySimNormer", "vfs_SimNormer"},
    {0x413016, "vfs_MaxQSimNormer", "vfs_SimNormer"},
    {0x413017, "vfs_StdDevSimNormer", "vfs_SimNormer"},
    {0x413018, "vfs_SimNormerArr", "vfs_SimNormer"},
    {0x413019, "vfs_WindowSimNormer", "vfs_SimNormer"},
    {0x41301a, "vfs_RelatorSimNormerArrRelator", "evc_ArrRelator"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The abstract
// normaliser base (0x413011) and the row without a class (0x41300f) stay
// null for good; a class whose code has not arrived yet joins by filling
// its line with make<Type>.
constinit const Creator g_creators[kFeatureSpaceClassCount] = {
    nullptr,                                  // 0x413000 vfs_NoClass
    make<vfs_Projector>,                      // 0x413001
    make<vfs_ImageProjector>,                 // 0x413002
    make<vfs_PolarMap>,                       // 0x413003
    make<vfs_KernelMap>,                      // 0x413004
    make<vfs_LdpMap>,                         // 0x413005
    make<vfs_LocalMapArr>,                    // 0x413006
    make<vfs_IdentityMap>,                    // 0x413007
    make<vfs_SplitMap>,                       // 0x413008
    make<vfs_BiMap>,                          // 0x413009
    make<vfs_KernelScalarMap>,                // 0x41300a
    make<vfs_SubVecMap>,                      // 0x41300b
    make<vfs_TransVecMap>,                    // 0x41300c
    make<vfs_CascadeMap>,                     // 0x41300d
    make<vfs_ScalarMapRelator>,               // 0x41300e
    nullptr,                                  // 0x41300f vfs_LdcScalarMap (no such class)
    make<vfs_Hist2DScalarMap>,                // 0x413010
    nullptr,                                  // 0x413011 vfs_SimNormer (abstract)
    make<vfs_AvgSimNormer>,                   // 0x413012
    make<vfs_L1SimNormer>,                    // 0x413013
    make<vfs_L2SimNormer>,                    // 0x413014
    make<vfs_DummySimNormer>,                 // 0x413015
    make<vfs_MaxQSimNormer>,                  // 0x413016
    make<vfs_StdDevSimNormer>,                // 0x413017
    make<vfs_SimNormerArr>,                   // 0x413018
    make<vfs_WindowSimNormer>,                // 0x413019
    make<vfs_RelatorSimNormerArrRelator>,     // 0x41301a
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vfs_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_featureSpaceClasses[positionA].name);
}

}  // namespace

int32 vfs_classCount() { return kFeatureSpaceClassCount; }

const ebs_ClassId& vfs_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_featureSpaceClasses[position < static_cast<uint32>(kFeatureSpaceClassCount) ? position : 0];
}

ebs_Object* vfs_create(uint32 classIdA) {
  if (classIdA - 0x413001u < static_cast<uint32>(kFeatureSpaceClassCount - 1)) {
    uint32 position = classIdA - 0x413000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kFeatureSpaceClassCount)) {
    throw ert_Error("ebs_Object* vfs_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vfs_registerClasses() {
  // The flag is set first: after a failed registration a later call does
  // not try again.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x413, g_featureSpaceClasses, kFeatureSpaceClassCount, vfs_create);
}

void vfs_init() {
  // Set before the chain runs, so a call coming back in returns at once.
  if (g_initDone) return;
  g_initDone = true;
  vbs_init();
  epi_init();
  est_init();
  vfs_registerClasses();
}
