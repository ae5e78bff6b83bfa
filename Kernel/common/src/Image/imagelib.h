// The Image (eim_) library's class table, its create function and its init.
// The table is constant-initialised and registered only by eim_init, which
// first initialises the Tensor and Graphics libraries; libraries built on
// images call eim_init before they create any image by class id. eim_create
// makes the creatable classes by their exact class id and refuses every
// other number with the library's "disabled or not implemented" or "not
// registred" error. Plain once-flags: initialise on one thread first.
#ifndef KERNEL_COMMON_SRC_IMAGE_IMAGELIB_H_
#define KERNEL_COMMON_SRC_IMAGE_IMAGELIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 4 of the kernel branch): 0x4000 + position.
enum eim_ImageClassNumber : uint32 {
  eim_CID_NoClass = 0x4000,
  eim_CID_AbsPhaseImage = 0x4001,
  eim_CID_AbsPhsImgArr = 0x4002,
  eim_CID_BackgrSuppr = 0x4003,
  eim_CID_NoClass4 = 0x4004,
  eim_CID_ByteImage = 0x4005,
  eim_CID_Camera = 0x4006,
  eim_CID_CmplImgArr = 0x4007,
  eim_CID_ComplexImage = 0x4008,
  eim_CID_FloatImage = 0x4009,
  eim_CID_FltImgArr = 0x400A,
  eim_CID_HistEqualization = 0x400B,
  eim_CID_Image = 0x400C,
  eim_CID_ImageInfo = 0x400D,
  eim_CID_Removed14 = 0x400E,
  eim_CID_ImgPtrArr = 0x400F,
  eim_CID_IntImage = 0x4010,
  eim_CID_NoClass17 = 0x4011,
  eim_CID_PyramidalImage = 0x4012,
  eim_CID_RGBByteImage = 0x4013,
  eim_CID_Removed20 = 0x4014,
  eim_CID_SegmLCByteImage = 0x4015,
  eim_CID_ShortImage = 0x4016,
  eim_CID_StereoImage = 0x4017,
  eim_CID_NoClass24 = 0x4018,
  eim_CID_ToneDownBckSpp = 0x4019,
  eim_CID_UVByteImage = 0x401A,
  eim_CID_NoClass27 = 0x401B,
  eim_CID_BoundaryExtractor = 0x401C,
  eim_CID_Sep2DConvolution = 0x401D,
  eim_CID_ImageVecMap = 0x401E,
  eim_CID_PreImage = 0x401F,
  eim_CID_PreImageCreator = 0x4020,
};

int32 eim_classCount();  // 33

// The table record of an image class, by its full class id (only the
// position bits are used; callers pass an eim_CID_ constant).
const ebs_ClassId& eim_classIdOf(uint32 classIdA);

ebs_Object* eim_create(uint32 classIdA);
void eim_registerClasses();
void eim_init();

#endif  // KERNEL_COMMON_SRC_IMAGE_IMAGELIB_H_
