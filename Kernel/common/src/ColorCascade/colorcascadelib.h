// The ColorCascade (vcf_) library's class table, its create function and its
// init: library 39 of the application branch, class ids 0x427000 plus the
// position. The table is constant-initialised and registered only by
// vcf_init, which first initialises the libraries whose classes these
// objects use (images, tensors). vcf_create makes the creatable classes by
// their exact class id and refuses every other number with the library's own
// errors. Plain once-flags: initialise on one thread before any object of
// the library is created, read or class-checked.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_COLORCASCADELIB_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_COLORCASCADELIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vcf_ColorCascadeClassNumber : uint32 {
  vcf_CID_NoClass = 0x427000,
  vcf_CID_RectData = 0x427001,
  vcf_CID_QuadData = 0x427002,
  vcf_CID_WaveData = 0x427003,
  vcf_CID_Patch = 0x427004,
  vcf_CID_Opinion = 0x427005,
  vcf_CID_Feature = 0x427006,
  vcf_CID_Sequence = 0x427007,
  vcf_CID_Specs = 0x427008,
  vcf_CID_RectFeature = 0x427009,
  vcf_CID_QuadFeature = 0x42700a,
  vcf_CID_WaveFeature = 0x42700b,
  vcf_CID_PatchSize = 0x42700c,
  vcf_CID_ChannelArr = 0x42700d,
  vcf_CID_AngleMap = 0x42700e,
  vcf_CID_PatchBuf = 0x42700f,
  vcf_CID_PrecisionDetector = 0x427010,
  vcf_CID_Image3C = 0x427011,
};

// The colour format of patches and images, stored as an int32. A stored
// number outside the named values is kept as it is.
enum vcf_ColorFormat : int32 {
  vcf_YRGB = 0,  // integral cells Y, R, G, B
  vcf_YUV0 = 1,  // integral cells Y, U, V, 0
  vcf_YUV = 3,  // three bytes a pixel Y, U, V (what an image's create makes)
  vcf_UNDEFINED_FORMAT = 1000,
};

int32 vcf_classCount();  // 18

// The table record of a colour-cascade class, by its full class id (only the
// position bits are used; callers pass a vcf_CID_ constant).
const ebs_ClassId& vcf_classIdOf(uint32 classIdA);

ebs_Object* vcf_create(uint32 classIdA);
void vcf_registerClasses();
// The libraries underneath first, then the table above; every later call
// returns at once.
void vcf_init();

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_COLORCASCADELIB_H_
