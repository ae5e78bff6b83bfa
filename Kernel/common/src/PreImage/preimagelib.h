// The PreImage (vpi_) library's class table, its create function and its
// init: library 45 of the application branch, class ids 0x42d000 plus the
// position. The table is constant-initialised and registered only by
// vpi_init, which runs the application branch's base library and the image
// library (whose pre-image classes this table names as bases) first.
// vpi_create makes the creatable classes by their exact class id and refuses
// every other number with the library's own errors. Plain once-flags:
// initialise on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_PREIMAGELIB_H_
#define KERNEL_COMMON_SRC_PREIMAGE_PREIMAGELIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vpi_PreImageClassNumber : uint32 {
  vpi_CID_NoClass = 0x42d000,
  vpi_CID_SclPreImage = 0x42d001,
  vpi_CID_SclPreImageCreator = 0x42d002,
  vpi_CID_JpvParam = 0x42d003,
  vpi_CID_Jpv = 0x42d004,
  vpi_CID_JpvPreImage = 0x42d005,
  vpi_CID_JpvPreImageCreator = 0x42d006,
  vpi_CID_PreImageTest = 0x42d007,
};

int32 vpi_classCount();  // 8

// The table record of a pre-image class, by its full class id (only the
// position bits are used; callers pass a vpi_CID_ constant).
const ebs_ClassId& vpi_classIdOf(uint32 classIdA);

ebs_Object* vpi_create(uint32 classIdA);
void vpi_registerClasses();
void vpi_init();

#endif  // KERNEL_COMMON_SRC_PREIMAGE_PREIMAGELIB_H_
