#include "Kernel/common/src/Image/segmlcbyteimage.h"

#include <algorithm>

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

eim_SegmLCByteImage::eim_SegmLCByteImage(const eim_SegmLCByteImage& imageA)
    : ert_RefCounted(),
      eim_Image(imageA),
      log2SizeRatioE(imageA.log2SizeRatioE),
      uvOffsetXE(imageA.uvOffsetXE),
      uvOffsetYE(imageA.uvOffsetYE) {
  yImagePtrE.adopt(new eim_ByteImage(*imageA.yImagePtrE));
  uvImagePtrE.adopt(new eim_UVByteImage(*imageA.uvImagePtrE));
}

namespace {

// ceil( aA / 2^shiftA ) by arithmetic shifts; a ratio read from outside
// may be anything, so shifts stay within the int32 width.
int32 ceilShift(int32 aA, int32 shiftA) {
  shiftA = std::clamp(shiftA, 0, 31);
  int64 q = static_cast<int64>(aA) >> shiftA;
  return static_cast<int32>((q << shiftA) < aA ? q + 1 : q);
}

}  // namespace

int32 eim_SegmLCByteImage::uvWidth() const { return ceilShift(width() + uvOffsetXE, log2SizeRatioE); }

int32 eim_SegmLCByteImage::uvHeight() const { return ceilShift(height() + uvOffsetYE, log2SizeRatioE); }

bool eim_SegmLCByteImage::operator==(const eim_SegmLCByteImage& imageA) const {
  if (log2SizeRatioE != imageA.log2SizeRatioE || uvOffsetXE != imageA.uvOffsetXE || uvOffsetYE != imageA.uvOffsetYE) {
    return false;
  }
  return yImagePtrE->isSameType(*imageA.yImagePtrE) && uvImagePtrE->isSameType(*imageA.uvImagePtrE);
}

void eim_SegmLCByteImage::resetLayout() {
  log2SizeRatioE = 0;
  uvOffsetXE = 0;
  uvOffsetYE = 0;
}

void eim_SegmLCByteImage::size(int32 widthA, int32 heightA, int32 log2SizeRatioA) {
  log2SizeRatioE = log2SizeRatioA;
  uvOffsetXE = 0;
  uvOffsetYE = 0;
  size(widthA, heightA);
}

void eim_SegmLCByteImage::log2SizeRatio(int32, const eim_YuvSampleType&) {
  throw ert_NotImplementedError("void eim_SegmLCByteImage::log2SizeRatio( int32 log2SizeRatioA, const "
                                "eim_YuvSampleType& sampleTypeA ): chrominance resampling not implemented");
}
