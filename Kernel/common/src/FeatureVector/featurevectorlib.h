// The face feature-vector (vfv_) library's class table, its create function
// and its init: library 0x28 of the application branch, class ids 0x428000
// plus the position. Every class has its row from the start; a class whose
// code has not arrived yet is refused by the factory like the abstract ones.
// vfv_init initialises the face-recognition library first, which holds the
// base of the cue-model creators. Plain once-flags: initialise on one thread
// before any object of the library is used.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_FEATUREVECTORLIB_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_FEATUREVECTORLIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vfv_FeatureVectorClassNumber : uint32 {
  vfv_CID_NoClass = 0x428000,
  vfv_CID_CueInfo = 0x428001,
  vfv_CID_CueModel = 0x428002,
  vfv_CID_CueInfoList = 0x428003,
  vfv_CID_CueModelFvc = 0x428004,
  vfv_CID_SymCueModel = 0x428005,
  vfv_CID_CompactFvc = 0x428006,
  vfv_CID_Gabor = 0x428007,
  vfv_CID_AdvancedFvc = 0x428008,
  vfv_CID_PatchFvc = 0x428009,
  vfv_CID_ImageTrafoFixedPatchFvc = 0x42800a,
  vfv_CID_ImageTrafoFixedGaborFvc = 0x42800b,
  vfv_CID_ImageTrafoMappedPatchFvc = 0x42800c,
  vfv_CID_ImageTrafoMappedGaborFvc = 0x42800d,
  vfv_CID_ImageTrafoCueModelFvc = 0x42800e,
};

int32 vfv_classCount();  // 15

// The table record of a vfv_ class, by its full class id (only the position
// bits are used; callers pass a vfv_CID_ constant).
const ebs_ClassId& vfv_classIdOf(uint32 classIdA);

ebs_Object* vfv_create(uint32 classIdA);
void vfv_registerClasses();
// The face-recognition library's init, then the table above; every later
// call returns at once.
void vfv_init();

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_FEATUREVECTORLIB_H_
