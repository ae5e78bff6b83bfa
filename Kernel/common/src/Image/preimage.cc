// The pre-image, pre-image creator and image vector-map bases share one
// source: their object contract is the same family check.
#include "Kernel/common/src/Image/preimage.h"

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/imagevecmap.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

namespace {

// Assignment between bases without data: any object of the family passes,
// anything else is refused naming both classes.
void checkFamily(const ebs_Object& objectA, uint32 familyA, const char* signatureA) {
  const ebs_ClassId& family = eim_classIdOf(familyA);
  if (!objectA.isA(family)) {
    throw ert_Error("%s : cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name, family.name);
  }
}

[[noreturn]] void notAvailable(const eim_PreImage& preImageA, const char* signatureA) {
  throw ert_Error("%s:\nFunction is not available in %s", signatureA, preImageA.classId().name);
}

void requireByteImage(const eim_PreImage& preImageA, const char* signatureA) {
  if (!preImageA.hasByteImage()) throw ert_Error("%s:\npre image has no byte image", signatureA);
}

}  // namespace

ebs_Object& eim_PreImage::operator=(const ebs_Object& objectA) {
  checkFamily(objectA, eim_CID_PreImage, "ebs_Object& eim_PreImage::operator=( const ebs_Object& objectA )");
  return operator=(static_cast<const eim_PreImage&>(objectA));
}

bool eim_PreImage::operator==(const ebs_Object& objectA) const {
  return objectA.isA(eim_classIdOf(eim_CID_PreImage));
}

const ebs_ClassId& eim_PreImage::classId() const { return eim_classIdOf(eim_CID_PreImage); }

eim_PreImage& eim_PreImage::operator=(const eim_PreImage&) { return *this; }

void eim_PreImage::getByteImage(eim_ByteImage&) const {
  notAvailable(*this, "void eim_PreImage::getByteImage( eim_ByteImage& imageA ) const");
}

void eim_PreImage::getUVByteImage(eim_UVByteImage&) const {
  notAvailable(*this, "void eim_PreImage::getUVByteImage( eim_UVByteImage& imageA ) const");
}

void eim_PreImage::getSegmLCByteImage(eim_SegmLCByteImage& imageA) const {
  const char* signature = "void eim_PreImage::getSegmLCByteImage( eim_SegmLCByteImage& imageA ) const";
  requireByteImage(*this, signature);
  if (!hasUVByteImage()) {
    eim_ByteImage gray;
    getByteImage(gray);
    imageA = static_cast<const eim_Image&>(gray);
    return;
  }
  // Both planes come from the class registry and are attached before they
  // are filled, so the target keeps them even when a fill fails.
  ebs_ObjectRef yRef(eim_classIdOf(eim_CID_ByteImage));
  ebs_ObjectRef uvRef(eim_classIdOf(eim_CID_UVByteImage));
  imageA.imagePtr(yRef.ptr(), uvRef.ptr());
  getByteImage(static_cast<eim_ByteImage&>(*yRef.get()));
  getUVByteImage(static_cast<eim_UVByteImage&>(*uvRef.get()));
}

void eim_PreImage::getRGBByteImage(eim_RGBByteImage& imageA) const {
  requireByteImage(*this, "virtual void eim_PreImage::getRGBByteImage( eim_RGBByteImage& imageA ) const");
  if (!hasUVByteImage()) {
    eim_ByteImage gray;
    getByteImage(gray);
    imageA = static_cast<const eim_Image&>(gray);
    return;
  }
  eim_SegmLCByteImage colour;
  getSegmLCByteImage(colour);
  imageA = static_cast<const eim_Image&>(colour);
}

void eim_PreImage::getImage(eim_Image& imageA) const {
  const char* signature = "void eim_PreImage::getImage( eim_Image& imageA ) const";
  if (imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    getByteImage(static_cast<eim_ByteImage&>(imageA));
  } else if (imageA.isA(eim_classIdOf(eim_CID_SegmLCByteImage))) {
    getSegmLCByteImage(static_cast<eim_SegmLCByteImage&>(imageA));
  } else if (imageA.isA(eim_classIdOf(eim_CID_UVByteImage))) {
    getUVByteImage(static_cast<eim_UVByteImage&>(imageA));
  } else if (imageA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    getRGBByteImage(static_cast<eim_RGBByteImage&>(imageA));
  } else {
    throw ert_Error("%s:\ncannot convert to image %s", signature, imageA.classId().name);
  }
}

ebs_Object& eim_PreImageCreator::operator=(const ebs_Object& objectA) {
  checkFamily(objectA, eim_CID_PreImageCreator, "ebs_Object& eim_PreImageCreator::operator=( const ebs_Object& objectA )");
  return operator=(static_cast<const eim_PreImageCreator&>(objectA));
}

bool eim_PreImageCreator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(eim_classIdOf(eim_CID_PreImageCreator));
}

const ebs_ClassId& eim_PreImageCreator::classId() const { return eim_classIdOf(eim_CID_PreImageCreator); }

eim_PreImageCreator& eim_PreImageCreator::operator=(const eim_PreImageCreator&) { return *this; }

ebs_ObjectRef eim_PreImageCreator::createPreImage(const eim_Image& imageA) const {
  ebs_ObjectRef refL(preImageClassId());
  createPreImage(imageA, static_cast<eim_PreImage&>(refL.object(eim_classIdOf(eim_CID_PreImage))));
  return refL;
}

ebs_ObjectRef eim_PreImageCreator::createPreImage(const char* fileA) const {
  ebs_ObjectRef refL(preImageClassId());
  createPreImage(fileA, static_cast<eim_PreImage&>(refL.object(eim_classIdOf(eim_CID_PreImage))));
  return refL;
}

ebs_Object& eim_ImageVecMap::operator=(const ebs_Object& objectA) {
  checkFamily(objectA, eim_CID_ImageVecMap, "ebs_Object& eim_ImageVecMap::operator=( const ebs_Object& objectA )");
  return operator=(static_cast<const eim_ImageVecMap&>(objectA));
}

bool eim_ImageVecMap::operator==(const ebs_Object& objectA) const {
  return objectA.isA(eim_classIdOf(eim_CID_ImageVecMap));
}

const ebs_ClassId& eim_ImageVecMap::classId() const { return eim_classIdOf(eim_CID_ImageVecMap); }

eim_ImageVecMap& eim_ImageVecMap::operator=(const eim_ImageVecMap&) { return *this; }

ets_FloatVec eim_ImageVecMap::operator()(const eim_Image& imageA) const {
  ets_FloatVec vecL;
  map(imageA, vecL);
  return vecL;
}

ets_FloatVec eim_ImageVecMap::map(const eim_Image& imageA) const { return operator()(imageA); }
