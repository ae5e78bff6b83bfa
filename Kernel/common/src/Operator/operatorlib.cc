#include "Kernel/common/src/Operator/operatorlib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Operator/eigenshapemap.h"
#include "Kernel/common/src/Operator/elementmaps.h"
#include "Kernel/common/src/Operator/fd2absvecmap.h"
#include "Kernel/common/src/Operator/fourier32imgvecmap.h"
#include "Kernel/common/src/Operator/linintersclop.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/Operator/logitsclop.h"
#include "Kernel/common/src/Operator/mapchains.h"
#include "Kernel/common/src/Operator/pairavgvecmap.h"
#include "Kernel/common/src/Operator/powermaps.h"
#include "Kernel/common/src/Operator/prjvecmap.h"
#include "Kernel/common/src/Operator/scriptsclop.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kOperatorClassCount = 20;

// Constant-initialised: usable before any other static initialiser runs.
// The base names resolve when vop_init registers the table, so the image
// (eim_ImageVecMap) and graph (egp_SpatialMap) libraries come first.
constinit ebs_ClassId g_operatorClasses[kOperatorClassCount] = {
    {0x42c000, "vop_NoClass", "vop_NoClass"},
    {0x42c001, "vop_VecMapArrChnVecMap", "ets_VectorMap"},
    {0x42c002, "vop_SubVecMap", "ets_VectorMap"},
    {0x42c003, "vop_CubVecMap", "ets_VectorMap"},
    {0x42c004, "vop_SquVecMap", "ets_VectorMap"},
    {0x42c005, "vop_LinInterpSclOp", "ets_ScalarOperator"},
    {0x42c006, "vop_LogitSclOp", "ets_ScalarOperator"},
    {0x42c007, "vop_VecMapPrlArrVecMap", "ets_VectorMap"},
    {0x42c008, "vop_PrjVecMap", "ets_VectorMap"},
    {0x42c009, "vop_L2NormVecMap", "ets_VectorMap"},
    {0x42c00a, "vop_PairAvgVecMap", "ets_VectorMap"},
    {0x42c00b, "vop_AddVecMap", "ets_VectorMap"},
    {0x42c00c, "vop_ScaleVecMap", "ets_VectorMap"},
    {0x42c00d, "vop_IdentityVecMap", "ets_VectorMap"},
    {0x42c00e, "vop_Fd2AbsVecMap", "ets_VectorMap"},
    {0x42c00f, "vop_Fourier32ImgVecMap", "eim_ImageVecMap"},
    {0x42c010, "vop_EigenShapeMap", "egp_SpatialMap"},
    {0x42c011, "vop_ScriptSclOp", "ets_ScalarOperator"},
    {0x42c012, "vop_LinSclMap", "ets_ScalarMap"},
    {0x42c013, "vop_SclMapSclOpChnSclMap", "ets_ScalarMap"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. Every class of
// the table is creatable once its code is here; a class whose code has not
// arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kOperatorClassCount] = {
    nullptr,  // 0x42c000 vop_NoClass
    make<vop_VecMapArrChnVecMap>,  // 0x42c001
    make<vop_SubVecMap>,  // 0x42c002
    make<vop_CubVecMap>,  // 0x42c003
    make<vop_SquVecMap>,  // 0x42c004
    make<vop_LinInterpSclOp>,  // 0x42c005
    make<vop_LogitSclOp>,  // 0x42c006
    make<vop_VecMapPrlArrVecMap>,  // 0x42c007
    make<vop_PrjVecMap>,  // 0x42c008
    make<vop_L2NormVecMap>,  // 0x42c009
    make<vop_PairAvgVecMap>,  // 0x42c00a
    make<vop_AddVecMap>,  // 0x42c00b
    make<vop_ScaleVecMap>,  // 0x42c00c
    make<vop_IdentityVecMap>,  // 0x42c00d
    make<vop_Fd2AbsVecMap>,  // 0x42c00e
    make<vop_Fourier32ImgVecMap>,  // 0x42c00f
    make<vop_EigenShapeMap>,  // 0x42c010
    make<vop_ScriptSclOp>,  // 0x42c011
    make<vop_LinSclMap>,  // 0x42c012
    make<vop_SclMapSclOpChnSclMap>,  // 0x42c013
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vop_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_operatorClasses[positionA].name);
}

}  // namespace

int32 vop_classCount() { return kOperatorClassCount; }

const ebs_ClassId& vop_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_operatorClasses[position < static_cast<uint32>(kOperatorClassCount) ? position : 0];
}

ebs_Object* vop_create(uint32 classIdA) {
  if (classIdA - 0x42c001u < static_cast<uint32>(kOperatorClassCount - 1)) {
    uint32 position = classIdA - 0x42c000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kOperatorClassCount)) {
    throw ert_Error("ebs_Object* vop_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vop_registerClasses() {
  // The flag is set first: after a failed registration a later call does
  // not try again.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x42c, g_operatorClasses, kOperatorClassCount, vop_create);
}

void vop_init() {
  if (g_initDone) return;
  g_initDone = true;
  vbs_init();
  ets_init();
  vop_registerClasses();
}
