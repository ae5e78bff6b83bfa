// The colour image's rescale and warps. Stored pixels depend on the single-
// precision steps to the bit: coordinates are accumulated by additions, row
// values of the bilinear pass are truncated to integers before the vertical
// step, warp samples are rounded to nearest with ties to even.
#include <cmath>

#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

inline int32 clampByte(int32 valueA) { return valueA <= 0 ? 0 : valueA > 255 ? 255 : valueA; }

// trunc( ) of a float known to lie well inside the int32 range.
inline int32 trunc32(float valueA) { return static_cast<int32>(valueA); }

// The bilinear pass of rescale from workA (sw x sh) into selfA (sized w x h
// by the caller). Each used row gives an integer value per channel: the two
// weighted neighbours truncated and clamped apart, their sum capped at 255;
// the rows are then blended in float and truncated. A zero weight gives the
// first neighbour exactly (trunc( p × 1 ) + trunc( q × 0 ) = p), so that
// case skips the arithmetic. No pixel outside workA is read.
void bilinearPass(const eim_RGBByteImage& workA, eim_RGBByteImage& selfA) {
  int32 sw = workA.widthE, sh = workA.heightE, w = selfA.widthE, h = selfA.heightE;
  float stepX = eim_internal::rescaleStep(w, sw), stepY = eim_internal::rescaleStep(h, sh);
  float fy = 0;
  for (int32 j = 0; j < h; ++j, fy += stepY) {
    int32 y0 = trunc32(fy);
    float ty = fy + 1;
    int32 y1 = trunc32(ty);
    float wy = y0 != y1 ? ty - static_cast<float>(y1) : 0.0f;
    // A last row (or a single one) is used alone, as is any row of weight 0.
    bool rowAlone = (y1 >= sh && y0 >= sh - 1) || wy == 0;
    if (y0 > sh - 1) y0 = sh - 1;
    const uint8* upper = reinterpret_cast<const uint8*>(workA.row(y0));
    const uint8* lower = rowAlone ? upper : reinterpret_cast<const uint8*>(workA.row(y0 + 1));
    uint8* dst = reinterpret_cast<uint8*>(selfA.row(j));
    float fx = 0;
    for (int32 i = 0; i < w; ++i, fx += stepX, dst += 3) {
      int32 x0 = trunc32(fx);
      float tx = 1 + fx;
      int32 x1 = trunc32(tx);
      float wx = x0 != x1 ? tx - static_cast<float>(x1) : 0.0f;
      bool columnAlone = (x1 >= sw && x0 >= sw - 1) || wx == 0;
      if (x0 > sw - 1) x0 = sw - 1;
      const uint8* u = upper + 3 * static_cast<int64>(x0);
      const uint8* l = lower + 3 * static_cast<int64>(x0);
      int32 top[3], bottom[3];
      for (int32 c = 0; c < 3; ++c) {
        if (columnAlone) {
          top[c] = u[c];
          bottom[c] = l[c];
        } else {
          float keep = 1 - wx;
          top[c] = std::min(255, clampByte(trunc32(static_cast<float>(u[c]) * keep)) +
                                     clampByte(trunc32(static_cast<float>(u[c + 3]) * wx)));
          bottom[c] = std::min(255, clampByte(trunc32(static_cast<float>(l[c]) * keep)) +
                                        clampByte(trunc32(static_cast<float>(l[c + 3]) * wx)));
        }
      }
      for (int32 c = 0; c < 3; ++c) {
        int32 v = top[c];
        if (!rowAlone) {
          v = clampByte(trunc32((1 - wy) * static_cast<float>(top[c]) + wy * static_cast<float>(bottom[c])));
        }
        dst[c] = static_cast<uint8>(v);
      }
    }
  }
}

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
  work.copy(imageA, sectionA);
  ets_IntRect result =
      eim_internal::halveSection(*this, work, sectionA, widthA, heightA, eim_internal::PairMean(), eim_internal::PairMean());
  if (work.widthE == widthA && work.heightE == heightA) {
    operator=(static_cast<const eim_Image&>(work));
    return result;
  }
  size(widthA, heightA);
  bilinearPass(work, *this);
  return result;
}

eim_Image& eim_RGBByteImage::warp(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA) {
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  bool colour = imageA.isA(eim_classIdOf(eim_CID_RGBByteImage));
  if (!colour && !imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument");
  }
  // A copy taken before this image changes; a gray source made colour.
  if (&imageA == this || dynamic_cast<const eim_RGBByteImage*>(&imageA) == nullptr) {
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
  if (&imageA == this || dynamic_cast<const eim_RGBByteImage*>(&imageA) == nullptr) {
    source.adopt(new eim_RGBByteImage(imageA));
  }
  const ets_VectorMap2D& map = altA;
  warpColours(*this, static_cast<const eim_RGBByteImage&>(*source), widthA, heightA,
              [&](auto sampleA) { eim_internal::inverseWarpPositions(map, widthA, heightA, sampleA); });
  return *this;
}
