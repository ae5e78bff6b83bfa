#include "Kernel/common/src/Image/imagelib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/boundaryextractor.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/pyramidalimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Image/stereoimage.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kImageClassCount = 33;

// Constant-initialised: usable before any other static initialiser runs.
constinit ebs_ClassId g_imageClasses[kImageClassCount] = {
    {0x4000, "eim_NoClass", "eim_NoClass"},
    {0x4001, "eim_AbsPhaseImage", "eim_Image"},
    {0x4002, "eim_AbsPhsImgArr", "eim_ImgPtrArr"},
    {0x4003, "eim_BackgrSuppr", "ebs_Object"},
    {0x4004, "eim_NoClass", "eim_NoClass"},
    {0x4005, "eim_ByteImage", "eim_Image"},
    {0x4006, "eim_Camera", "ebs_Object"},
    {0x4007, "eim_CmplImgArr", "eim_ImgPtrArr"},
    {0x4008, "eim_ComplexImage", "eim_Image"},
    {0x4009, "eim_FloatImage", "eim_Image"},
    {0x400A, "eim_FltImgArr", "eim_ImgPtrArr"},
    {0x400B, "eim_HistEqualization", "ebs_Object"},
    {0x400C, "eim_Image", "ebs_Object"},
    {0x400D, "eim_ImageInfo", "ebs_Object"},
    {0x400E, "removed", "eim_NoClass"},
    {0x400F, "eim_ImgPtrArr", "eim_NoClass"},
    {0x4010, "eim_IntImage", "eim_Image"},
    {0x4011, "eim_NoClass", "eim_NoClass"},
    {0x4012, "eim_PyramidalImage", "eim_Image"},
    {0x4013, "eim_RGBByteImage", "eim_Image"},
    {0x4014, "removed", "eim_NoClass"},
    {0x4015, "eim_SegmLCByteImage", "eim_Image"},
    {0x4016, "eim_ShortImage", "eim_Image"},
    {0x4017, "eim_StereoImage", "eim_Image"},
    {0x4018, "eim_NoClass", "eim_NoClass"},
    {0x4019, "eim_ToneDownBckSpp", "eim_BackgrSuppr"},
    {0x401A, "eim_UVByteImage", "eim_Image"},
    {0x401B, "eim_NoClass", "eim_NoClass"},
    {0x401C, "eim_BoundaryExtractor", "ebs_Object"},
    {0x401D, "eim_Sep2DConvolution", "ebs_Object"},
    {0x401E, "eim_ImageVecMap", "ebs_Object"},
    {0x401F, "eim_PreImage", "ebs_Object"},
    {0x4020, "eim_PreImageCreator", "ebs_Object"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. Abstract bases,
// placeholders and the classes this library never creates stay null for
// good; a class whose code has not arrived yet joins by filling its line.
constinit const Creator g_creators[kImageClassCount] = {
    nullptr,  // 0x4000 eim_NoClass
    make<eim_AbsPhaseImage>,  // 0x4001
    nullptr,  // 0x4002 eim_AbsPhsImgArr
    nullptr,  // 0x4003 eim_BackgrSuppr (abstract)
    nullptr,  // 0x4004 eim_NoClass
    make<eim_ByteImage>,   // 0x4005
    make<eim_Camera>,      // 0x4006
    nullptr,  // 0x4007 eim_CmplImgArr
    make<eim_ComplexImage>,  // 0x4008
    make<eim_FloatImage>,  // 0x4009
    nullptr,  // 0x400A eim_FltImgArr
    make<eim_HistEqualization>,  // 0x400B: created, so a stored equaliser reads back
    nullptr,  // 0x400C eim_Image (abstract)
    make<eim_ImageInfo>,   // 0x400D
    nullptr,  // 0x400E removed
    nullptr,  // 0x400F eim_ImgPtrArr
    make<eim_IntImage>,    // 0x4010
    nullptr,  // 0x4011 eim_NoClass
    make<eim_PyramidalImage>,  // 0x4012
    make<eim_RGBByteImage>,  // 0x4013
    nullptr,  // 0x4014 removed
    make<eim_SegmLCByteImage>,  // 0x4015
    make<eim_ShortImage>,  // 0x4016
    make<eim_StereoImage>,  // 0x4017
    nullptr,  // 0x4018 eim_NoClass
    make<eim_ToneDownBckSpp>,  // 0x4019
    make<eim_UVByteImage>,  // 0x401A
    nullptr,  // 0x401B eim_NoClass
    make<eim_BoundaryExtractor>,  // 0x401C
    make<eim_Sep2DConvolution>,  // 0x401D
    nullptr,  // 0x401E eim_ImageVecMap (never created here)
    nullptr,  // 0x401F eim_PreImage (abstract)
    nullptr,  // 0x4020 eim_PreImageCreator (never created here)
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* eim_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_imageClasses[positionA].name);
}

}  // namespace

int32 eim_classCount() { return kImageClassCount; }

// A number past the table (0x40FF: position 255 of 33) read beside it; it
// gives the placeholder record, as the other libraries' lookups do.
const ebs_ClassId& eim_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_imageClasses[position < static_cast<uint32>(kImageClassCount) ? position : 0];
}

ebs_Object* eim_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do,
  // even when the position names a creatable class.
  if (classIdA - 0x4000u < static_cast<uint32>(kImageClassCount)) {
    uint32 position = classIdA - 0x4000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kImageClassCount)) {
    throw ert_Error("ebs_Object* eim_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void eim_registerClasses() {
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(4, g_imageClasses, kImageClassCount, eim_create);
}

void eim_init() {
  if (g_initDone) return;
  g_initDone = true;
  ets_init();
  egr_init();
  eim_registerClasses();
}
