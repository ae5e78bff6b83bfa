// The QuantizedCue (vqc_) library's class table, its create function and its
// init: library 35 of the application branch, class ids 0x423000 plus the
// position. The table is constant-initialised and registered only by
// vqc_init, which runs the application branch's base library, the face
// recognition, pre-cue and operator libraries (whose classes the table
// names as bases) first. vqc_create makes the creatable classes by their
// exact class id and refuses every other number with the library's own
// errors. Plain once-flags: initialise on one thread before any object is
// created.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_QUANTIZEDCUELIB_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_QUANTIZEDCUELIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vqc_QuantizedCueClassNumber : uint32 {
  vqc_CID_NoClass = 0x423000,
  vqc_CID_Converter = 0x423001,
  vqc_CID_Cue = 0x423002,
  vqc_CID_Relator = 0x423003,
  vqc_CID_Quantizer = 0x423004,
  vqc_CID_VecMapArrChnVecMap = 0x423005,
  vqc_CID_VecMapPrlArrVecMap = 0x423006,
  vqc_CID_SubVecMap = 0x423007,
  vqc_CID_PrjVecMap = 0x423008,
  vqc_CID_L2NormVecMap = 0x423009,
  vqc_CID_PairAvgVecMap = 0x42300a,
  vqc_CID_AddVecMap = 0x42300b,
  vqc_CID_ScaleVecMap = 0x42300c,
  vqc_CID_IdentityVecMap = 0x42300d,
  vqc_CID_Fd2AbsVecMap = 0x42300e,
  vqc_CID_CueCreator = 0x42300f,
};

int32 vqc_classCount();  // 16

// The table record of a quantised-cue class, by its full class id (only the
// position bits are used; callers pass a vqc_CID_ constant).
const ebs_ClassId& vqc_classIdOf(uint32 classIdA);

ebs_Object* vqc_create(uint32 classIdA);
void vqc_registerClasses();
void vqc_init();

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_QUANTIZEDCUELIB_H_
