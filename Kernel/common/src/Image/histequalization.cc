#include "Kernel/common/src/Image/histequalization.h"

#include <algorithm>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const char kWholeSig[] = "eim_HistEqualization::equalize( const eim_Image&, eim_Image& )";
const char kRectSig[] = "eim_HistEqualization::equalize( const eim_Image&, const ets_IntRect&, eim_Image& )";
const char kPolygonSig[] = "eim_HistEqualization::equalize( const eim_Image&, const ets_FloatPolygon&, eim_Image& )";

// The source's pixels and the destination as gray images, or the refusal
// naming the first image of another type; nothing changes before.
struct Gray {
  const eim_PixelStore<uint8>* src;
  eim_ByteImage* dst;
};

Gray grayImages(const eim_Image& srcA, eim_Image& dstA, const char* sigA) {
  Gray gray{eim_pixelStoreOf<uint8>(srcA), nullptr};
  if (gray.src == nullptr || srcA.imageType() != eim_BYTE_IMAGE) {
    throw ert_Error("%s: image type \"%s\" not supported", sigA, eim_string(srcA.imageType()).cStr());
  }
  gray.dst = dstA.imageType() == eim_BYTE_IMAGE ? dynamic_cast<eim_ByteImage*>(&dstA) : nullptr;
  if (gray.dst == nullptr) {
    throw ert_Error("%s: image type \"%s\" not supported", sigA, eim_string(dstA.imageType()).cStr());
  }
  return gray;
}

// The rectangle's clipping: a maximum at or past the edge becomes the last
// column or row (so that one is never counted), a minimum below 0 becomes 0.
struct Box {
  int32 minX, minY, maxX, maxY;
};

Box clippedBox(int32 minXA, int32 minYA, int32 maxXA, int32 maxYA, const eim_PixelStore<uint8>& imageA) {
  Box box{minXA, minYA, maxXA, maxYA};
  if (box.maxX >= imageA.widthE) box.maxX = imageA.widthE - 1;
  if (box.maxY >= imageA.heightE) box.maxY = imageA.heightE - 1;
  box.minX = std::max(box.minX, 0);
  box.minY = std::max(box.minY, 0);
  return box;
}

// The source as a gray image: itself, or a copy for an image that only
// reports the gray type.
const eim_ByteImage& grayOf(const eim_Image& imageA, eim_ByteImage& copyA) {
  if (const eim_ByteImage* gray = dynamic_cast<const eim_ByteImage*>(&imageA)) return *gray;
  copyA = imageA;
  return copyA;
}

void zeroed(ebs_IntArr& histA) {
  histA.size(256);
  std::fill_n(histA.data, 256, 0);
}

}  // namespace

const ebs_ClassId& eim_HistEqualization::classId() const { return eim_classIdOf(eim_CID_HistEqualization); }

esm_OutStream& eim_HistEqualization::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_Version(100).write(outA);
  return outA;
}

esm_InStream& eim_HistEqualization::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(100).checkNewer(stored, classId());
  return inA;
}

void eim_HistEqualization::equalize(const eim_Image& srcA, eim_Image& dstA) const {
  Gray gray = grayImages(srcA, dstA, kWholeSig);
  eim_ByteImage copy;
  const eim_ByteImage& src = grayOf(srcA, copy);
  ebs_IntArr hist;
  histogram(src, hist);
  applyHistogram(src, hist, *gray.dst);
}

void eim_HistEqualization::equalize(const eim_Image& srcA, const ets_IntRect& rectA, eim_Image& dstA) const {
  Gray gray = grayImages(srcA, dstA, kRectSig);
  eim_ByteImage copy;
  const eim_ByteImage& src = grayOf(srcA, copy);
  // A rectangle whose clipped corners cross (one that misses the image, or
  // an inverted one) has no section to cut: it copies the source, as an
  // empty one does. Clipped corners that meet (a maximum of 0, say) cut an
  // empty section and count nothing.
  const Box box = clippedBox(rectA.vecMin.x, rectA.vecMin.y, rectA.vecMax.x, rectA.vecMax.y, src);
  const bool misses = box.minX > box.maxX || box.minY > box.maxY;
  if (rectA.isEmpty() || misses) {
    *gray.dst = static_cast<const eim_Image&>(src);
    return;
  }
  ebs_IntArr hist;
  histogram(src, rectA, hist);
  applyHistogram(src, hist, *gray.dst);
}

void eim_HistEqualization::equalize(const eim_Image& srcA, const ets_FloatPolygon& polygonA, eim_Image& dstA) const {
  Gray gray = grayImages(srcA, dstA, kPolygonSig);
  eim_ByteImage copy;
  const eim_ByteImage& src = grayOf(srcA, copy);
  if (polygonA.area() == 0.0f) {
    *gray.dst = static_cast<const eim_Image&>(src);
    return;
  }
  ebs_IntArr hist;
  histogram(src, polygonA, hist);
  applyHistogram(src, hist, *gray.dst);
}

void eim_HistEqualization::histogram(const eim_ByteImage& imageA, ebs_IntArr& histA) const {
  // Four partial counts: neighbouring equal pixels do not wait on one
  // another's increment.
  int32 parts[4][256] = {};
  const uint8* p = imageA.data;
  const int32 n = imageA.size();
  int32 i = 0;
  for (; i + 4 <= n; i += 4) {
    ++parts[0][p[i]];
    ++parts[1][p[i + 1]];
    ++parts[2][p[i + 2]];
    ++parts[3][p[i + 3]];
  }
  for (; i < n; ++i) ++parts[0][p[i]];
  zeroed(histA);
  for (int32 v = 0; v < 256; ++v) histA.data[v] = parts[0][v] + parts[1][v] + parts[2][v] + parts[3][v];
}

void eim_HistEqualization::histogram(const eim_ByteImage& imageA, const ets_IntRect& rectA, ebs_IntArr& histA) const {
  Box box = clippedBox(rectA.vecMin.x, rectA.vecMin.y, rectA.vecMax.x, rectA.vecMax.y, imageA);
  zeroed(histA);
  for (int32 y = box.minY; y < box.maxY; ++y) {
    const uint8* row = imageA.row(y);
    for (int32 x = box.minX; x < box.maxX; ++x) ++histA.data[row[x]];
  }
}

void eim_HistEqualization::histogram(const eim_ByteImage& imageA, const ets_FloatPolygon& polygonA,
                                     ebs_IntArr& histA) const {
  ets_FloatRect bounds = polygonA.boundingBox();
  Box box = clippedBox(ebs_truncToInt32(bounds.vecMin.x), ebs_truncToInt32(bounds.vecMin.y),
                       ebs_truncToInt32(bounds.vecMax.x), ebs_truncToInt32(bounds.vecMax.y), imageA);
  zeroed(histA);
  for (int32 y = box.minY; y < box.maxY; ++y) {
    const uint8* row = imageA.row(y);
    for (int32 x = box.minX; x < box.maxX; ++x) {
      if (polygonA.isInside(static_cast<float>(x), static_cast<float>(y))) ++histA.data[row[x]];
    }
  }
}

void eim_HistEqualization::applyHistogram(const eim_ByteImage& srcA, const ebs_IntArr& histA,
                                          eim_ByteImage& dstA) const {
  // A source viewing a part of the destination's block: the resize below
  // may free the pixels still to be mapped. It is mapped from a copy.
  if (&dstA != &srcA && dstA.holdsPartOf(srcA)) {
    eim_ByteImage aside;
    aside = static_cast<const eim_Image&>(srcA);
    applyHistogram(aside, histA, dstA);
    return;
  }
  // The table has one entry per bin: a gray value at or beyond a shorter
  // histogram's last bin would be looked up past its end.
  const int32 bins = std::min(histA.size(), 256);
  if (bins < 256 && srcA.size() > 0) {
    const int32 top = *std::max_element(srcA.data, srcA.data + srcA.size());
    if (top >= bins) {
      throw ert_RangeError("void eim_HistEqualization::applyHistogram( const eim_ByteImage&, const ebs_IntArr&, "
                           "eim_ByteImage& ) const: gray value %d beyond a histogram of %d bins",
                           top, histA.size());
    }
  }
  uint8 table[256] = {};
  int64 total = 0;
  for (int32 i = 0; i < histA.size(); ++i) total += histA.data[i];
  if (total > 0) {
    // c × 255 in 64 bits: a region of more than 8,421,504 pixels would
    // overflow 32.
    int64 c = 0;
    for (int32 i = 0; i < bins; ++i) {
      c += histA.data[i];
      table[i] = static_cast<uint8>(std::clamp<int64>(c * 255 / total, 0, 255));
    }
  }
  if (&dstA != &srcA) dstA.size(srcA.width(), srcA.height());
  const uint8* from = srcA.data;
  uint8* to = dstA.data;
  const int32 n = srcA.size();
  for (int32 i = 0; i < n; ++i) to[i] = table[from[i]];
}
