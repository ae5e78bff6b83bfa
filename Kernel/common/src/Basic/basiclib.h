// The Basic (ebs_) library's class table, its create function, the
// application base library (vbs_), and the one-time inits of the lowest
// layer. Nothing here runs before an init is called; every init runs once
// (a plain flag, one thread) and first runs the inits it builds on.
#ifndef KERNEL_COMMON_SRC_BASIC_BASICLIB_H_
#define KERNEL_COMMON_SRC_BASIC_BASICLIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum ebs_BasicClassNumber : int32 {
  ebs_CID_NoClass = 0,
  ebs_CID_AbsPhaseArr = 1,
  ebs_CID_BoolArr = 2,
  ebs_CID_ByteArr = 3,
  ebs_CID_Command = 4,
  ebs_CID_ComplexArr = 5,
  ebs_CID_DoubleArr = 6,
  ebs_CID_FloatArr = 7,
  ebs_CID_FloatArrArr = 8,
  ebs_CID_FloatArrArrArr = 9,
  ebs_CID_IntArr = 10,
  ebs_CID_Object = 11,
  ebs_CID_RGBByteArr = 12,
  ebs_CID_ShortArr = 13,
  ebs_CID_String = 14,
  ebs_CID_Time = 15,
  ebs_CID_IntAssoc = 16,
  ebs_CID_DataCarrier = 17,
  ebs_CID_WString = 18,
  ebs_CID_Removed = 19,
  ebs_CID_Reserved = 20,
  ebs_CID_ObjectList = 21,
  ebs_CID_ObjectArr = 22,
  ebs_CID_ObjectRef = 23,
  ebs_CID_ObjectFRef = 24,
  ebs_CID_FloatObj = 25,
  ebs_CID_IntObj = 26,
  ebs_CID_StringObj = 27,
  ebs_CID_StringListObj = 28,
  ebs_CID_BoolObj = 29,
  ebs_CID_ObjectFList = 30,
  ebs_CID_DoubleObj = 31,
  ebs_CID_ObjectSet = 32,
  ebs_CID_ObjectCollection = 33,
  ebs_CID_CodeVersion = 34,
  ebs_CID_Int64Arr = 35,
  ebs_CID_StringArr = 36,
  ebs_CID_Int64Obj = 37,
  ebs_CID_Test = 38,
  ebs_CID_ObjectSSet = 39,
  ebs_CID_ObjectSSetTest = 40,
  ebs_CID_ObjectISet = 41,
  ebs_CID_ObjectISetTest = 42,
};

int32 ebs_basicClassCount();  // 43
const ebs_ClassId& ebs_basicClassId(int32 positionA);
ebs_ClassId* ebs_basicClassTable();
ebs_ClassId* vbs_classTable();

ebs_Object* ebs_create(uint32 classIdA);
ebs_Object* vbs_create(uint32 classIdA);

void esm_init();
void ebs_init();
void ebs_initBasicLib();
void vbs_init();
void vbs_registerClasses();

#endif  // KERNEL_COMMON_SRC_BASIC_BASICLIB_H_
