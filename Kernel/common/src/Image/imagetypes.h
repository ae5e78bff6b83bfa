// The Image library's enumerations and their text names. Each enumeration has
// the same five conversions: into a string (the text replaced, not appended),
// back from a string (the whole text, case-sensitive, untrimmed), into a new
// string, and to and from an object stream (the bare name, one token). A
// value without a name raises "undefined ...", a text that names no value
// "could not parse '%s'"; in both cases the target is left as it was.
// Also the value selectors of complex and colour pixels used by the images.
#ifndef KERNEL_COMMON_SRC_IMAGE_IMAGETYPES_H_
#define KERNEL_COMMON_SRC_IMAGE_IMAGETYPES_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

// Low byte the pixel kind; 0x100 a pyramid, 0x200 a stereo pair and 0x400 a
// sequence, combined. Only the values that carry a name are listed.
enum eim_ImageType : int32 {
  eim_BYTE_IMAGE = 1,
  eim_FLOAT_IMAGE = 2,
  eim_COMPLEX_IMAGE = 3,
  eim_ABS_PHASE_IMAGE = 4,
  eim_JET_IMAGE = 5,
  eim_RGB_BYTE_IMAGE = 6,
  eim_RGB_FLOAT_IMAGE = 7,
  eim_UV_BYTE_IMAGE = 8,
  eim_SEGM_LC_BYTE_IMAGE = 9,
  eim_INT_IMAGE = 10,
  eim_SHORT_IMAGE = 11,
  eim_PYRAMIDAL_IMAGE = 0x100,
  eim_PYRAMIDAL_BYTE_IMAGE = 0x101,
  eim_STEREO_IMAGE = 0x200,
  eim_STEREO_BYTE_IMAGE = 0x201,
  eim_STEREO_RGB_BYTE_IMAGE = 0x206,
  eim_STEREO_UV_BYTE_IMAGE = 0x208,
  eim_STEREO_SEGM_LC_BYTE_IMAGE = 0x209,
  eim_STEREO_PYRAMIDAL_BYTE_IMAGE = 0x301,
  eim_IMAGE_SEQUENCE = 0x400,
  eim_BYTE_IMAGE_SEQUENCE = 0x401,
  eim_FLOAT_IMAGE_SEQUENCE = 0x402,
  eim_RGB_BYTE_IMAGE_SEQUENCE = 0x406,
  eim_SEGM_LC_BYTE_IMAGE_SEQUENCE = 0x409,
  eim_SHORT_IMAGE_SEQUENCE = 0x40B,
  eim_STEREO_BYTE_IMAGE_SEQUENCE = 0x601,
  eim_STEREO_RGB_BYTE_IMAGE_SEQUENCE = 0x606,
  eim_STEREO_SEGM_LC_BYTE_IMAGE_SEQUENCE = 0x609,
};

enum eim_CompressionType : int32 { eim_UNCOMPRESSED = 1, eim_4x4_PATCH = 2 };
enum eim_YuvSampleType : int32 { eim_UV_SAMPLE_FAST = 1, eim_UV_SAMPLE_SMOOTH = 2 };
enum eim_CameraType : int32 {
  eim_CAMERA_DETECT = 0,
  eim_SINGLE_ROBOTICS = 1,
  eim_SINGLE_SONY_SETUP1 = 2,
  eim_STEREO_SONY_SETUP1 = 3,
};
enum eim_StereoComponent : int32 { eim_LEFT_IMAGE = 1, eim_RIGHT_IMAGE = 2 };
enum eim_PixelAvgType : int32 { eim_PIXEL_AVG_BACKGROUND = 0, eim_PIXEL_AVG_NODES = 1 };
enum eim_BackgrSupprType : int32 { eim_TONE_DOWN_BCK_SPP = 1 };

// Which real value a complex or amplitude-phase pixel gives (other values
// are refused by the images), and which value a colour pixel gives.
enum ebs_CmplConvType : int32 { ebs_CMPL_REAL = 1, ebs_CMPL_IMAG = 2, ebs_CMPL_ABS = 3 };
enum ebs_ColorType : int32 { ebs_COLOR_BLUE = 1, ebs_COLOR_GREEN = 2, ebs_COLOR_RED = 3, ebs_COLOR_GRAY = 4 };

#define EIM_DECLARE_ENUM_TEXT(Type)                                      \
  ebs_String& operator<<(ebs_String& stringA, Type valueA);             \
  const ebs_String& operator>>(const ebs_String& stringA, Type& valueA); \
  ebs_String eim_string(Type valueA);                                    \
  esm_OutStream& operator<<(esm_OutStream& outA, Type valueA);           \
  esm_InStream& operator>>(esm_InStream& inA, Type& valueA);

EIM_DECLARE_ENUM_TEXT(eim_ImageType)
EIM_DECLARE_ENUM_TEXT(eim_CompressionType)
EIM_DECLARE_ENUM_TEXT(eim_YuvSampleType)
EIM_DECLARE_ENUM_TEXT(eim_CameraType)
EIM_DECLARE_ENUM_TEXT(eim_StereoComponent)
EIM_DECLARE_ENUM_TEXT(eim_PixelAvgType)
EIM_DECLARE_ENUM_TEXT(eim_BackgrSupprType)

#undef EIM_DECLARE_ENUM_TEXT

#endif  // KERNEL_COMMON_SRC_IMAGE_IMAGETYPES_H_
