// The Tensor (ets_) library's class table, its create function and its init.
// The table is constant-initialised and registered only by ets_init (or
// ets_registerClasses), which libraries built on the tensor classes call
// before they register their own tables. ets_create makes the creatable
// classes by their exact class id and refuses every other number with the
// library's "disabled or not implemented" or "not registred" error. Plain
// once-flags: initialise on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_TENSOR_TENSORLIB_H_
#define KERNEL_COMMON_SRC_TENSOR_TENSORLIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 1 of the kernel branch): 0x1000 + position.
enum ets_TensorClassNumber : uint32 {
  ets_CID_NoClass = 0x1000,
  ets_CID_AbsPhaseVec = 0x1001,
  ets_CID_Removed = 0x1002,
  ets_CID_ComplexMat = 0x1003,
  ets_CID_ComplexVec = 0x1004,
  ets_CID_Double2DMat = 0x1005,
  ets_CID_Double2DVec = 0x1006,
  ets_CID_Double3DMat = 0x1007,
  ets_CID_Double3DVec = 0x1008,
  ets_CID_DoubleVec = 0x1009,
  ets_CID_Float2DMat = 0x100a,
  ets_CID_Float2DVec = 0x100b,
  ets_CID_Float2DVecArr = 0x100c,
  ets_CID_Float3DMat = 0x100d,
  ets_CID_Float3DMatArr = 0x100e,
  ets_CID_Float3DVec = 0x100f,
  ets_CID_Float3DVecArr = 0x1010,
  ets_CID_FloatMat = 0x1011,
  ets_CID_FloatPolygon = 0x1012,
  ets_CID_FloatRect = 0x1013,
  ets_CID_FloatVec = 0x1014,
  ets_CID_Int2DVec = 0x1015,
  ets_CID_Int2DVecArr = 0x1016,
  ets_CID_Int3DVec = 0x1017,
  ets_CID_Int3DVecArr = 0x1018,
  ets_CID_IntPolygon = 0x1019,
  ets_CID_IntRect = 0x101a,
  ets_CID_FloatAlt = 0x101b,
  ets_CID_Line = 0x101c,
  ets_CID_FloatVecArr = 0x101d,
  ets_CID_FloatRectObj = 0x101e,
  ets_CID_Float2DAlt = 0x101f,
  ets_CID_Float3DAlt = 0x1020,
  ets_CID_VectorMap2D = 0x1021,
  ets_CID_VectorMap3D = 0x1022,
  ets_CID_VectorMap = 0x1023,
  ets_CID_SparseMat = 0x1024,
  ets_CID_SparseAlt = 0x1025,
  ets_CID_CompactVec = 0x1026,
  ets_CID_CompactMat = 0x1027,
  ets_CID_CompactAlt = 0x1028,
  ets_CID_ScalarRelation = 0x1029,
  ets_CID_Normalizer = 0x102a,
  ets_CID_VectorMapArr = 0x102b,
  ets_CID_VectorMap2DArr = 0x102c,
  ets_CID_ScalarMap = 0x102d,
  ets_CID_VectorRelation = 0x102e,
  ets_CID_DoubleVecArr = 0x102f,
  ets_CID_DoubleMat = 0x1030,
  ets_CID_ScalarOperator = 0x1031,
  ets_CID_FlagOperator = 0x1032,
  ets_CID_Triangle3D = 0x1033,
};

int32 ets_classCount();  // 52

// The table record of a tensor class, by its full class id (only the
// position bits are used; callers pass an ets_CID_ constant).
const ebs_ClassId& ets_classIdOf(uint32 classIdA);

ebs_Object* ets_create(uint32 classIdA);
void ets_registerClasses();
void ets_init();

#endif  // KERNEL_COMMON_SRC_TENSOR_TENSORLIB_H_
