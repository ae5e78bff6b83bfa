// The Operator (vop_) library's class table, its create function and its
// init: library 44 of the application branch, class ids 0x42c000 plus the
// position. The table is constant-initialised and registered only by
// vop_init, which runs the application branch's base library and the
// tensor library first; the graph and image libraries (bases of the
// eigen-shape and the 32x32 Fourier map) must already be registered, or
// the registry's "could not find base class" error passes out. vop_create
// makes the creatable classes by their exact class id and refuses every
// other number with the library's own errors. Plain once-flags: initialise
// on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_OPERATOR_OPERATORLIB_H_
#define KERNEL_COMMON_SRC_OPERATOR_OPERATORLIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vop_OperatorClassNumber : uint32 {
  vop_CID_NoClass = 0x42c000,
  vop_CID_VecMapArrChnVecMap = 0x42c001,
  vop_CID_SubVecMap = 0x42c002,
  vop_CID_CubVecMap = 0x42c003,
  vop_CID_SquVecMap = 0x42c004,
  vop_CID_LinInterpSclOp = 0x42c005,
  vop_CID_LogitSclOp = 0x42c006,
  vop_CID_VecMapPrlArrVecMap = 0x42c007,
  vop_CID_PrjVecMap = 0x42c008,
  vop_CID_L2NormVecMap = 0x42c009,
  vop_CID_PairAvgVecMap = 0x42c00a,
  vop_CID_AddVecMap = 0x42c00b,
  vop_CID_ScaleVecMap = 0x42c00c,
  vop_CID_IdentityVecMap = 0x42c00d,
  vop_CID_Fd2AbsVecMap = 0x42c00e,
  vop_CID_Fourier32ImgVecMap = 0x42c00f,
  vop_CID_EigenShapeMap = 0x42c010,
  vop_CID_ScriptSclOp = 0x42c011,
  vop_CID_LinSclMap = 0x42c012,
  vop_CID_SclMapSclOpChnSclMap = 0x42c013,
};

int32 vop_classCount();  // 20

// The table record of an operator class, by its full class id (only the
// position bits are used; callers pass a vop_CID_ constant).
const ebs_ClassId& vop_classIdOf(uint32 classIdA);

ebs_Object* vop_create(uint32 classIdA);
void vop_registerClasses();
void vop_init();

#endif  // KERNEL_COMMON_SRC_OPERATOR_OPERATORLIB_H_
