// The BinaryFaceCue (vfh_) library's class table, its create function and its
// init: library 21 of the application branch, class ids 0x415000 plus the
// position. The table is constant-initialised and registered only by
// vfh_init (or vfh_registerClasses); vfh_init runs the recognition, feature-
// space and processing libraries' inits first.
// vfh_create makes the classes built so far by their exact class id and
// refuses every other number with the library's own errors, naming the row
// (the twelve rows without code are refused for good). Plain once-flags:
// initialise on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_BINARYFACECUELIB_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_BINARYFACECUELIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vfh_BinaryFaceCueClassNumber : uint32 {
  vfh_CID_NoClass = 0x415000,
  vfh_CID_Converter = 0x415001,
  vfh_CID_DispRelator = 0x415002,
  vfh_CID_BinRelator = 0x415003,
  vfh_CID_BitCue = 0x415004,
  vfh_CID_BitPatch64 = 0x415005,
  vfh_CID_BitPatch32 = 0x415006,
  vfh_CID_BitPatch16 = 0x415007,
  vfh_CID_PatchConverter = 0x415008,
  vfh_CID_BitPatch64Relator = 0x415009,
  vfh_CID_SivRelator = 0x41500a,
  vfh_CID_AreaRelator = 0x41500b,
  vfh_CID_RegionClassifier = 0x41500c,
  vfh_CID_ClassifierCascade = 0x41500d,
  vfh_CID_RFScalarMap = 0x41500e,
  vfh_CID_BitImageCue = 0x41500f,
  vfh_CID_BitImageConverter = 0x415010,
  vfh_CID_BitImageRelator = 0x415011,
  vfh_CID_AdvancedConverter = 0x415012,
  vfh_CID_TwinRelator = 0x415013,
  vfh_CID_TwinCue = 0x415014,
  vfh_CID_TwinConverter = 0x415015,
  vfh_CID_BitImgCue = 0x415016,
  vfh_CID_BitImgConverter = 0x415017,
  vfh_CID_BitImgRelator = 0x415018,
  vfh_CID_BitImgRigid32Relator = 0x415019,
  vfh_CID_TwinArrRelator = 0x41501a,
  vfh_CID_TwinCue1Relator = 0x41501b,
  vfh_CID_TwinCue2Relator = 0x41501c,
  vfh_CID_BitVecArrCue = 0x41501d,
  vfh_CID_BitVecArrCueRelator = 0x41501e,
};

int32 vfh_classCount();  // 31

// The table record of a binary-face-cue class, by its full class id (only
// the position bits are used; callers pass a vfh_CID_ constant).
const ebs_ClassId& vfh_classIdOf(uint32 classIdA);

ebs_Object* vfh_create(uint32 classIdA);
void vfh_registerClasses();
void vfh_init();

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_BINARYFACECUELIB_H_
