#include "Kernel/common/src/Image/segmlcbyteimage.h"

#include "Kernel/common/src/Image/imagelib.h"

eim_SegmLCByteImage::eim_SegmLCByteImage() : log2SizeRatioE(0), uvOffsetXE(0), uvOffsetYE(0) {
  yImagePtrE.adopt(new eim_ByteImage());
  uvImagePtrE.adopt(new eim_UVByteImage());
}

eim_Image& eim_SegmLCByteImage::operator=(const eim_Image&) {
  throw ert_NotImplementedError("eim_Image& eim_SegmLCByteImage::operator=( const eim_Image& imageA ): not available "
                                "yet");
}

void eim_SegmLCByteImage::downsampleBy2(const eim_SegmLCByteImage&, const eim_YuvSampleType&) {
  throw ert_NotImplementedError("eim_SegmLCByteImage::downsampleBy2( const eim_SegmLCByteImage&, const "
                                "eim_YuvSampleType& ): not available yet");
}

const ebs_ClassId& eim_SegmLCByteImage::classId() const { return eim_classIdOf(eim_CID_SegmLCByteImage); }

void eim_SegmLCByteImage::free() {
  yImagePtrE->clear();
  uvImagePtrE->clear();
}

bool eim_SegmLCByteImage::ownData() const {
  throw ert_NotImplementedError("bool eim_SegmLCByteImage::ownData() const: not implemented, use yOwnData() or "
                                "uvOwnData() instead");
}

int32 eim_SegmLCByteImage::allocatedSize() const {
  throw ert_NotImplementedError("int32 eim_SegmLCByteImage::allocatedSize() const: not implemented, doesn't make much "
                                "sense here");
}
