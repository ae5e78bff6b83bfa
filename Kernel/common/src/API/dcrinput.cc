#include "Kernel/common/src/API/dcrinput.h"

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/VisualCue/precue.h"

namespace {

const char* const kPointerSig = "epi_CommonDCR& operator>>( const eim_ImagePtr& imagePtrA, epi_CommonDCR& commonDCRA )";

const ebs_ClassId& imageClass(uint32 idA) { return eim_classIdOf(idA); }

void putPlanes(epi_CommonDCR& dcrA, const eim_SegmLCByteImage& imageA) {
  ebs_ObjectPtr y(const_cast<eim_ByteImage*>(&imageA.yImage()));
  ebs_ObjectPtr uv(const_cast<eim_UVByteImage*>(&imageA.uvImage()));
  dcrA.set(epi_MAIN_BYTE_IMAGE) = y;
  dcrA.set(epi_MAIN_UV_IMAGE) = uv;
}

}  // namespace

epi_CommonDCR& operator>>(const eim_ImagePtr& imagePtrA, epi_CommonDCR& commonDCRA) {
  eim_Image* image = imagePtrA.get();
  if (image == nullptr) throw ert_Error("%s: the image pointer holds no image", kPointerSig);
  if (image->isA(imageClass(eim_CID_ByteImage))) {
    ebs_ObjectPtr shared(image);
    commonDCRA.set(epi_MAIN_BYTE_IMAGE) = shared;
    commonDCRA.objectSet().remove(epi_MAIN_UV_IMAGE);
  } else if (image->isA(imageClass(eim_CID_SegmLCByteImage))) {
    putPlanes(commonDCRA, dynamic_cast<const eim_SegmLCByteImage&>(*image));
  } else if (image->isA(imageClass(eim_CID_RGBByteImage))) {
    eim_ImagePtr converted;
    converted.adopt(new eim_SegmLCByteImage(*image));
    putPlanes(commonDCRA, static_cast<const eim_SegmLCByteImage&>(*converted));
  } else {
    throw ert_Error("%s: cannot assign '%s' to data carrier", kPointerSig, image->classId().name);
  }
  commonDCRA.set(epi_IMAGE_TAG, ebs_basicClassId(ebs_CID_StringObj));
  commonDCRA.set(epi_IMAGE_ID, ebs_basicClassId(ebs_CID_IntObj));
  commonDCRA.setApproved(true);
  return commonDCRA;
}

epi_CommonDCR& operator>>(const eim_Image& imageA, epi_CommonDCR& commonDCRA) {
  eim_ImagePtr copy;
  if (imageA.isA(imageClass(eim_CID_ByteImage)) || imageA.isA(imageClass(eim_CID_SegmLCByteImage))) {
    copy.create(imageA.classId());
    *copy = imageA;
  } else if (imageA.isA(imageClass(eim_CID_RGBByteImage))) {
    copy.create(imageClass(eim_CID_SegmLCByteImage));
    *copy = imageA;
  } else {
    throw ert_Error("epi_CommonDCR& operator>>( const eim_Image& imageA, epi_CommonDCR& commonDCRA ): unhandled image "
                    "type '%s'",
                    imageA.classId().name);
  }
  return copy >> commonDCRA;
}

epi_CommonDCR& operator>>(const char* fileA, epi_CommonDCR& commonDCRA) {
  ebs_ObjectFRPtr file(fileA != nullptr ? fileA : "");
  file.load();
  ebs_ObjectPtr object = file.objectPtr();
  if (object.isNull() || !object->isA(imageClass(eim_CID_Image))) {
    throw ert_Error("operator>>( const char* fileA, epi_CommonDCR& commonDCRA )file represents an unhandled object '%s'",
                    object.isNull() ? "NULL" : object->classId().name);
  }
  eim_ImagePtr image;
  image = object;
  return image >> commonDCRA;
}

epi_CommonDCR& operator>>(const evc_PreCue& preCueA, epi_CommonDCR& commonDCRA) {
  if (commonDCRA.objectSet().contains(epi_MAIN_BYTE_IMAGE)) {
    throw ert_Error("%s:\nRegular image and pre-cue conflict.\nA pre cue can only be externally assigned when data "
                    "carrier contains no image.",
                    "epi_CommonDCR& operator>>( const evc_PreCue& preCueA, epi_CommonDCR& commonDCRA )");
  }
  commonDCRA.set(epi_PRE_CUE, preCueA.classId()).operator=(preCueA);
  return commonDCRA;
}

void epi_putByteImage(epi_CommonDCR& commonDCRA, const eim_ImagePtr& imagePtrA) {
  if (imagePtrA.get() != nullptr && imagePtrA->isA(imageClass(eim_CID_ByteImage))) {
    imagePtrA >> commonDCRA;
    return;
  }
  if (imagePtrA.get() == nullptr) {
    throw ert_Error("void epi_putByteImage( epi_CommonDCR& commonDCRA, const eim_ImagePtr& imagePtrA ): the image "
                    "pointer holds no image");
  }
  epi_putByteImage(commonDCRA, *imagePtrA);
}

void epi_putByteImage(epi_CommonDCR& commonDCRA, const eim_Image& imageA) {
  eim_ImagePtr gray;
  gray.adopt(new eim_ByteImage());
  *gray = imageA;
  gray >> commonDCRA;
}
