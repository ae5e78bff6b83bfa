// The renderer's shared drawing machinery: the output canvas (image sized and
// filled, depth buffer) and the scan conversion of one triangle.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_RENDER_INTERNAL_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_RENDER_INTERNAL_H_

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace vtp_render {

const float kMaxFloat = 3.4028235e38f;

inline uint8 grayOf(const ebs_RGB& cA) { return static_cast<uint8>((19596u * cA.r + 38469u * cA.g + 7471u * cA.b + 32768u) >> 16); }

// rint in float, clamped to [loA, hiA] first so that no value outside int32
// (or NaN, which goes to loA) reaches the conversion.
inline int32 rintClamped(float vA, float loA, float hiA) {
  if (std::isnan(vA)) return static_cast<int32>(loA);
  return static_cast<int32>(std::nearbyint(std::fmax(loA, std::fmin(vA, hiA))));
}

using vtp_internal::normalized;

inline float inverseOf(float vA) { return vA != 0.0f ? static_cast<float>(1.0 / static_cast<double>(vA)) : 0.0f; }

inline bool finite(const ets_Float3DVec& pA) { return std::isfinite(pA.x) && std::isfinite(pA.y) && std::isfinite(pA.z); }

// The output of one render call: the image sized and filled, the depth
// buffer, and how a pixel is written.
class Canvas {
 public:
  Canvas(const char* signatureA, const vtp_Renderer& rA, eim_Image& imageA, int32 widthA, int32 heightA)
      : width_(widthA), height_(heightA) {
    // The depth buffer is a float image of the output's size: a negative
    // size, or one beyond the image limit (where the pixel count would wrap
    // int32), meets that image's own size error before anything changes;
    // a buffer that cannot be had raises the library's "Failed to allocate"
    // error, never std::bad_alloc.
    depth_.size(widthA, heightA);
    const int64 count = static_cast<int64>(widthA) * heightA;
    std::fill(depth_.data, depth_.data + count, kMaxFloat);
    imageA.size(widthA, heightA);
    if (imageA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
      rgb_ = static_cast<eim_RGBByteImage&>(imageA).data;
      static_cast<eim_RGBByteImage&>(imageA).fill(rA.backgroundColorE);
    } else if (imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
      grey_ = static_cast<eim_ByteImage&>(imageA).data;
      static_cast<eim_ByteImage&>(imageA).fill(grayOf(rA.backgroundColorE));
    } else {
      throw ert_Error("%s:\ntype of imageA (%s) not supported", signatureA, imageA.classId().name);
    }
  }
  int32 width() const { return width_; }
  int32 height() const { return height_; }
  // Takes the pixel when zA is nearer than what it holds.
  bool test(int32 xA, int32 yA, float zA) {
    float& d = depth_.data[static_cast<int64>(yA) * width_ + xA];
    if (!(zA < d)) return false;
    d = zA;
    return true;
  }
  void put(int32 xA, int32 yA, const ebs_RGB& cA) {
    const int64 i = static_cast<int64>(yA) * width_ + xA;
    if (rgb_ != nullptr) rgb_[i] = cA;
    else grey_[i] = grayOf(cA);
  }
  bool isRgb() const { return rgb_ != nullptr; }
  ebs_RGB* rgb() { return rgb_; }
  uint8* grey() { return grey_; }

 private:
  int32 width_, height_;
  eim_FloatImage depth_;
  ebs_RGB* rgb_ = nullptr;
  uint8* grey_ = nullptr;
};

// The shared scan conversion of one triangle: for each span beginA( x, y )
// with the centre of its first pixel, then per pixel drawA( x, y ) when it
// passes the depth test and nextA() after every pixel.
template <class Begin, class Draw, class Next>
void scanTriangle(Canvas& canvasA, const ets_Float3DVec& p1A, const ets_Float3DVec& p2A, const ets_Float3DVec& p3A,
                  const ets_Float3DVec& nA, Begin beginA, Draw drawA, Next nextA) {
  // A canvas without columns has no pixel to draw, whatever its height: a
  // width of 0 allocates nothing, so a stored height of 2^31 - 1 had every
  // tall triangle walk two billion empty rows (and its bound h + 1 is no
  // int32 there).
  if (canvasA.width() <= 0) return;
  const float iz = nA.z != 0.0f ? 1.0f / -nA.z : 0.0f;
  auto depthAt = [&](float xA, float yA) { return ((xA - p1A.x) * nA.x + (yA - p1A.y) * nA.y) * iz + p1A.z; };
  const float h = static_cast<float>(canvasA.height()), w = static_cast<float>(canvasA.width());
  const float minY = std::fmin(std::fmin(p1A.y, p2A.y), p3A.y);
  const float maxY = std::fmax(std::fmax(p1A.y, p2A.y), p3A.y);
  const int32 y0 = std::max(0, rintClamped(minY, -1.0f, h + 1.0f));
  const int32 y1 = std::min(canvasA.height(), rintClamped(maxY, -1.0f, h + 1.0f));
  ets_Float2DVec a(p1A.x, p1A.y), b(p2A.x, p2A.y), c(p3A.x, p3A.y);
  if (!vtp_internal::sortedByY(a, b, c)) return;
  const ets_Float2DVec d = a - c;
  const float k = d.y != 0.0f ? 1.0f / d.y : 0.0f;
  const float t = (b.y - c.y) * k;
  ets_Float2DVec q(c.x + d.x * t, c.y + d.y * t);
  ets_Float2DVec m = b;
  if (m.x > q.x) std::swap(m, q);
  const ets_Float2DVec e1 = normalized(m - a), e2 = normalized(q - a), e3 = normalized(m - c), e4 = normalized(q - c);
  const float s1 = inverseOf(e1.y), s2 = inverseOf(e2.y), s3 = inverseOf(e3.y), s4 = inverseOf(e4.y);
  const float dz = nA.x * iz;
  for (int32 y = y0; y < y1; ++y) {
    const float yc = static_cast<float>(y) + 0.5f;
    float xl, xr;
    if (yc >= b.y) {
      xl = e1.x * s1 * (yc - a.y) + a.x;
      xr = e2.x * s2 * (yc - a.y) + a.x;
    } else {
      xl = e3.x * s3 * (yc - c.y) + c.x;
      xr = e4.x * s4 * (yc - c.y) + c.x;
    }
    const int32 xs = std::max(0, rintClamped(xl, -1.0f, w + 1.0f));
    const int32 xe = std::min(canvasA.width(), rintClamped(xr, -1.0f, w + 1.0f));
    float z = depthAt(static_cast<float>(xs) + 0.5f, yc);
    if (xs < xe) beginA(static_cast<float>(xs) + 0.5f, yc);
    for (int32 x = xs; x < xe; ++x, z += dz) {
      if (canvasA.test(x, y, z)) drawA(x, y);
      nextA();
    }
  }
}

}  // namespace vtp_render

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_RENDER_INTERNAL_H_
