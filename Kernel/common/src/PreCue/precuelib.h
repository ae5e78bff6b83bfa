// The PreCue (vpt_) library's class table, its create function and its
// init: library 43 of the application branch, class ids 0x42b000 plus the
// position. The table is constant-initialised and registered only by
// vpt_init, which runs the application branch's base library, the detection
// library, the pre-image library and the cue library (whose pre-cue classes
// this table names as bases) first. vpt_create makes the creatable classes
// by their exact class id and refuses every other number with the library's
// own errors. Plain once-flags: initialise on one thread before any object
// is created.
#ifndef KERNEL_COMMON_SRC_PRECUE_PRECUELIB_H_
#define KERNEL_COMMON_SRC_PRECUE_PRECUELIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vpt_PreCueClassNumber : uint32 {
  vpt_CID_NoClass = 0x42b000,
  vpt_CID_SclPreCue = 0x42b001,
  vpt_CID_SclPreCueCreator = 0x42b002,
  vpt_CID_JpvParam = 0x42b003,
  vpt_CID_Jpv = 0x42b004,
  vpt_CID_JpvPreCue = 0x42b005,
  vpt_CID_JpvPreCueCreator = 0x42b006,
};

int32 vpt_classCount();  // 7

// The table record of a pre-cue class, by its full class id (only the
// position bits are used; callers pass a vpt_CID_ constant).
const ebs_ClassId& vpt_classIdOf(uint32 classIdA);

ebs_Object* vpt_create(uint32 classIdA);
void vpt_registerClasses();
void vpt_init();

#endif  // KERNEL_COMMON_SRC_PRECUE_PRECUELIB_H_
