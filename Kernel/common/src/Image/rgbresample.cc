// The colour image's rescale and warps. Stored pixels depend on the single-
// precision steps to the bit: coordinates are accumulated by additions, row
// values of the bilinear pass are truncated to integers before the vertical
// step, warp samples are rounded to nearest with ties to even.
#include <cmath>

#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

// Every pixel of selfA the edge-clamped bilinear sample of srcA at the
// position posA gives, per channel, rounded to nearest (ties to even). A
// source without pixels gives black.
template <class Pos>
void warpColours(eim_RGBByteImage& selfA, const eim_RGBByteImage& srcA, int32 widthA, int32 heightA, Pos posA) {
  selfA.size(widthA, heightA);
  if (srcA.size() == 0) {
    selfA.fill(ebs_RGB());
    return;
  }
  posA([&](int32 xA, int32 yA, float sxA, float syA) {
    auto channel = [&](auto pickA) {
      float v = std::nearbyint(eim_internal::edgeSample(srcA, sxA, syA, pickA));
      return static_cast<uint8>(!(v > 0) ? 0 : v >= 255 ? 255 : v);
    };
    selfA.row(yA)[xA] = ebs_RGB(channel([](const ebs_RGB& pA) { return pA.r; }),
                                channel([](const ebs_RGB& pA) { return pA.g; }),
                                channel([](const ebs_RGB& pA) { return pA.b; }));
  });
}

}  // namespace

ets_IntRect eim_RGBByteImage::rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA,
                                      int32 heightA) {
  if (imageA.imageType() != eim_RGB_BYTE_IMAGE && imageA.imageType() != eim_RGB_FLOAT_IMAGE) {
    throw ert_Error("eim_RGBByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 ): only color image "
                    "types are supported");
  }
  eim_internal::checkRescale(*this, sectionA, widthA, heightA);
  if (sectionA.vecMax.x == sectionA.vecMin.x || sectionA.vecMax.y == sectionA.vecMin.y || widthA == 0 ||
      heightA == 0) {
    size(0, 0);
    return sectionA;
  }
  if (workImageE.isNull() || workImageE->imageType() != eim_RGB_BYTE_IMAGE) workImageE.create(eim_RGB_BYTE_IMAGE);
  eim_RGBByteImage& work = static_cast<eim_RGBByteImage&>(*workImageE);
  ets_IntRect result;
  if (!eim_internal::halveFromSource(work, imageA, sectionA, widthA, heightA, result)) {
    work.copy(imageA, sectionA);
    result = eim_internal::halveSection(*this, work, sectionA, widthA, heightA, eim_internal::PairMean(),
                                        eim_internal::PairMean());
  }
  if (work.widthE == widthA && work.heightE == heightA) {
    operator=(static_cast<const eim_Image&>(work));
    return result;
  }
  size(widthA, heightA);
  // Row values are integers per channel: truncated apart, capped at 255.
  eim_internal::bilinearBytes(&work.data[0].r, work.widthE, work.heightE, 3, true, &data[0].r, widthA, heightA);
  return result;
}

eim_Image& eim_RGBByteImage::warp(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA) {
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  bool colour = imageA.isA(eim_classIdOf(eim_CID_RGBByteImage));
  if (!colour && !imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument");
  }
  // A copy taken before this image changes (the source is this image or a
  // view borrowing its block); a gray source made colour.
  if (&imageA == this || eim_viewsPartOf<ebs_RGB>(*this, imageA) ||
      dynamic_cast<const eim_RGBByteImage*>(&imageA) == nullptr) {
    source.adopt(new eim_RGBByteImage(imageA));
  }
  ets_Float2DAlt inverse(altA);
  inverse.invert();
  warpColours(*this, static_cast<const eim_RGBByteImage&>(*source), widthA, heightA,
              [&](auto sampleA) { eim_internal::forwardWarpPositions(inverse, widthA, heightA, sampleA); });
  return *this;
}

eim_Image& eim_RGBByteImage::warpInverse(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA,
                                         int32 heightA) {
  if (!imageA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    throw ert_Error("warpInverse: only eim_RGBByteImage allowed as first argument");
  }
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  if (&imageA == this || eim_viewsPartOf<ebs_RGB>(*this, imageA) ||
      dynamic_cast<const eim_RGBByteImage*>(&imageA) == nullptr) {
    source.adopt(new eim_RGBByteImage(imageA));
  }
  const ets_VectorMap2D& map = altA;
  warpColours(*this, static_cast<const eim_RGBByteImage&>(*source), widthA, heightA,
              [&](auto sampleA) { eim_internal::inverseWarpPositions(map, widthA, heightA, sampleA); });
  return *this;
}
