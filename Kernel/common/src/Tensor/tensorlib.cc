#include "Kernel/common/src/Tensor/tensorlib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/abspvec.h"
#include "Kernel/common/src/Tensor/compactalt.h"
#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/complexvec.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/mat3darr.h"
#include "Kernel/common/src/Tensor/rectobj.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/normalizer.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/sparsealt.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/triangle.h"
#include "Kernel/common/src/Tensor/vectormaparr.h"

namespace {

const int32 kTensorClassCount = 52;

// Constant-initialised: usable before any other static initialiser runs.
constinit ebs_ClassId g_tensorClasses[kTensorClassCount] = {
    {0x1000, "ets_NoClass", "ets_NoClass"},
    {0x1001, "ets_AbsPhaseVec", "ebs_AbsPhaseArr"},
    {0x1002, "removed", "ets_NoClass"},
    {0x1003, "ets_ComplexMat", "ets_NoClass"},
    {0x1004, "ets_ComplexVec", "ebs_ComplexArr"},
    {0x1005, "ets_Double2DMat", "ets_NoClass"},
    {0x1006, "ets_Double2DVec", "ets_NoClass"},
    {0x1007, "ets_Double3DMat", "ets_NoClass"},
    {0x1008, "ets_Double3DVec", "ets_NoClass"},
    {0x1009, "ets_DoubleVec", "ebs_DoubleArr"},
    {0x100a, "ets_Float2DMat", "ets_VectorMap2D"},
    {0x100b, "ets_Float2DVec", "ets_NoClass"},
    {0x100c, "ets_Float2DVecArr", "ebs_Object"},
    {0x100d, "ets_Float3DMat", "ets_VectorMap3D"},
    {0x100e, "ets_Float3DMatArr", "ebs_Object"},
    {0x100f, "ets_Float3DVec", "ets_NoClass"},
    {0x1010, "ets_Float3DVecArr", "ebs_Object"},
    {0x1011, "ets_FloatMat", "ets_FloatVecArr"},
    {0x1012, "ets_FloatPolygon", "ets_Float2DVecArr"},
    {0x1013, "ets_FloatRect", "ebs_Object"},
    {0x1014, "ets_FloatVec", "ebs_FloatArr"},
    {0x1015, "ets_Int2DVec", "ets_NoClass"},
    {0x1016, "ets_Int2DVecArr", "ebs_Object"},
    {0x1017, "ets_Int3DVec", "ets_NoClass"},
    {0x1018, "ets_Int3DVecArr", "ebs_Object"},
    {0x1019, "ets_IntPolygon", "ets_Int2DVecArr"},
    {0x101a, "ets_IntRect", "ebs_Object"},
    {0x101b, "ets_FloatAlt", "ets_VectorMap"},
    {0x101c, "ets_Line", "ets_NoClass"},
    {0x101d, "ets_FloatVecArr", "ets_VectorMap"},
    {0x101e, "ets_FloatRectObj", "ebs_Object"},
    {0x101f, "ets_Float2DAlt", "ets_VectorMap2D"},
    {0x1020, "ets_Float3DAlt", "ets_VectorMap3D"},
    {0x1021, "ets_VectorMap2D", "ebs_Object"},
    {0x1022, "ets_VectorMap3D", "ebs_Object"},
    {0x1023, "ets_VectorMap", "ebs_Object"},
    {0x1024, "ets_SparseMat", "ets_VectorMap"},
    {0x1025, "ets_SparseAlt", "ets_VectorMap"},
    {0x1026, "ets_CompactVec", "ebs_Object"},
    {0x1027, "ets_CompactMat", "ets_VectorMap"},
    {0x1028, "ets_CompactAlt", "ets_VectorMap"},
    {0x1029, "ets_ScalarRelation", "ebs_Object"},
    {0x102a, "ets_Normalizer", "ets_VectorMap"},
    {0x102b, "ets_VectorMapArr", "ets_VectorMap"},
    {0x102c, "ets_VectorMap2DArr", "ets_VectorMap2D"},
    {0x102d, "ets_ScalarMap", "ebs_Object"},
    {0x102e, "ets_VectorRelation", "ebs_Object"},
    {0x102f, "ets_DoubleVecArr", "ets_DoubleVec"},
    {0x1030, "ets_DoubleMat", "ets_DoubleVecArr"},
    {0x1031, "ets_ScalarOperator", "ebs_Object"},
    {0x1032, "ets_FlagOperator", "ebs_Object"},
    {0x1033, "ets_Triangle3D", "ebs_Object"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. Value classes,
// abstract bases, the polygons and reserved names stay null for good; a class
// whose code has not arrived yet joins by filling its line. A polygon is
// copied by assignment; nothing in the system holds one by class tag, so its
// clone and tagged read are refused like the value classes'.
constinit const Creator g_creators[kTensorClassCount] = {
    nullptr,                 // 0x1000 ets_NoClass
    make<ets_AbsPhaseVec>,   // 0x1001
    nullptr,                 // 0x1002 removed
    nullptr,                 // 0x1003 ets_ComplexMat
    make<ets_ComplexVec>,    // 0x1004
    nullptr,                 // 0x1005 ets_Double2DMat (value class)
    nullptr,                 // 0x1006 ets_Double2DVec (value class)
    nullptr,                 // 0x1007 ets_Double3DMat (value class)
    nullptr,                 // 0x1008 ets_Double3DVec (value class)
    make<ets_DoubleVec>,     // 0x1009
    make<ets_Float2DMat>,    // 0x100a
    nullptr,                 // 0x100b ets_Float2DVec (value class)
    make<ets_Float2DVecArr>, // 0x100c
    make<ets_Float3DMat>,    // 0x100d
    make<ets_Float3DMatArr>, // 0x100e
    nullptr,                 // 0x100f ets_Float3DVec (value class)
    make<ets_Float3DVecArr>, // 0x1010
    make<ets_FloatMat>,      // 0x1011
    nullptr,                 // 0x1012 ets_FloatPolygon (refused)
    make<ets_FloatRect>,     // 0x1013
    make<ets_FloatVec>,      // 0x1014
    nullptr,                 // 0x1015 ets_Int2DVec (value class)
    make<ets_Int2DVecArr>,   // 0x1016
    nullptr,                 // 0x1017 ets_Int3DVec (value class)
    make<ets_Int3DVecArr>,   // 0x1018
    nullptr,                 // 0x1019 ets_IntPolygon (refused)
    make<ets_IntRect>,       // 0x101a
    make<ets_FloatAlt>,      // 0x101b
    nullptr,                 // 0x101c ets_Line (value class)
    make<ets_FloatVecArr>,   // 0x101d
    make<ets_FloatRectObj>,  // 0x101e
    make<ets_Float2DAlt>,    // 0x101f
    make<ets_Float3DAlt>,    // 0x1020
    nullptr,                 // 0x1021 ets_VectorMap2D (abstract)
    nullptr,                 // 0x1022 ets_VectorMap3D (abstract)
    nullptr,                 // 0x1023 ets_VectorMap (abstract)
    make<ets_SparseMat>,     // 0x1024
    make<ets_SparseAlt>,     // 0x1025
    make<ets_CompactVec>,    // 0x1026
    make<ets_CompactMat>,    // 0x1027
    make<ets_CompactAlt>,    // 0x1028
    nullptr,                 // 0x1029 ets_ScalarRelation (abstract)
    make<ets_Normalizer>,    // 0x102a
    make<ets_VectorMapArr>,  // 0x102b
    make<ets_VectorMap2DArr>, // 0x102c
    nullptr,                 // 0x102d ets_ScalarMap (abstract)
    nullptr,                 // 0x102e ets_VectorRelation (reserved)
    make<ets_DoubleVecArr>,  // 0x102f
    make<ets_DoubleMat>,     // 0x1030
    nullptr,                 // 0x1031 ets_ScalarOperator (abstract)
    nullptr,                 // 0x1032 ets_FlagOperator (reserved)
    make<ets_Triangle3D>,    // 0x1033
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* ets_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_tensorClasses[positionA].name);
}

}  // namespace

int32 ets_classCount() { return kTensorClassCount; }

// A number past the table (0x10FF: position 255 of 52) read beside it; it
// gives the placeholder record, as the other libraries' lookups do.
const ebs_ClassId& ets_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_tensorClasses[position < static_cast<uint32>(kTensorClassCount) ? position : 0];
}

ebs_Object* ets_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do,
  // even when the position names a creatable class.
  if (classIdA - 0x1001u <= 0x32u) {
    uint32 position = classIdA - 0x1000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position > 0x33) {
    throw ert_Error("ebs_Object* ets_create( uint32 classIdA ): cannot create class of type number '%u' class is not registred",
                    classIdA);
  }
  refuse(position);
}

void ets_registerClasses() {
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(1, g_tensorClasses, kTensorClassCount, ets_create);
}

void ets_init() {
  if (g_initDone) return;
  g_initDone = true;
  ebs_init();
  ets_registerClasses();
}
