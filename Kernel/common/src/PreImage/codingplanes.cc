#include "Kernel/common/src/PreImage/codingplanes.h"

#include <cmath>
#include <cstdint>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/PreImage/wrapping.h"

bool vpi_codingPlanes(const eim_Image& imageA, bool allowColorA, const char* signatureA,
                      const eim_ByteImage*& lumaA, const eim_UVByteImage*& chromaA) {
  if (const eim_ByteImage* gray = dynamic_cast<const eim_ByteImage*>(&imageA)) {
    lumaA = gray;
    chromaA = nullptr;
    return true;
  }
  const eim_SegmLCByteImage* colour = dynamic_cast<const eim_SegmLCByteImage*>(&imageA);
  if (colour == nullptr) return false;
  const eim_UVByteImage* chroma = nullptr;
  if (allowColorA) {
    const eim_ByteImage& y = colour->luminance();
    const eim_UVByteImage& uv = colour->uvImage();
    if (y.width() != uv.width() || y.height() != uv.height()) {
      throw ert_Error("%s:\nLuminance and crominance images differ in size.", signatureA);
    }
    if (colour->uvOffsetX() != 0 || colour->uvOffsetY() != 0) {
      throw ert_Error("%s:\nOffset between luminance and crominance image.", signatureA);
    }
    chroma = &uv;
  }
  lumaA = &colour->luminance();
  chromaA = chroma;
  return true;
}

float vpi_contrastFactor(const eim_ByteImage& imageA, int32 radiusA, float refContrastA) {
  if (!(refContrastA > 0.0f)) return 1.0f;
  const int32 w = imageA.width(), h = imageA.height();
  int64_t n = 0, s1 = 0, s2 = 0;
  // The row step divides by the height: an empty plane measures nothing.
  if (h > 0) {
    // The ellipse is defined in 32-bit integers; the radius is stored data,
    // so its products wrap instead of overflowing.
    const int32 q = vpi_wrapMul(w, 256) / h;
    const int32 r2 = vpi_wrapMul(vpi_wrapMul(vpi_wrapMul(radiusA, w), radiusA) / 10000, w);
    const int32 top = vpi_wrapSub(128, vpi_wrapMul(h, q));
    for (int32 j = 0; j < h; ++j) {
      const int32 yj = vpi_wrapAdd(top, vpi_wrapMul(vpi_wrapMul(2, j), q)) >> 8;
      const int32 inner = vpi_wrapSub(r2, vpi_wrapMul(yj, yj));
      const uint8* row = imageA.row(j);
      for (int32 i = 0; i < w; ++i) {
        const int32 x = vpi_wrapSub(vpi_wrapMul(2, i), w);
        if (vpi_wrapMul(x, x) >= inner) continue;
        ++n;
        s1 += row[i];
        s2 += static_cast<int64_t>(row[i]) * row[i];
      }
    }
  }
  double d = 0.0;
  if (n > 0) {
    float mean = static_cast<float>(s1) / static_cast<float>(n);
    float var = static_cast<float>(s2) / static_cast<float>(n) - mean * mean;
    d = var >= 0.0f ? std::sqrt(static_cast<double>(var)) : 0.0;
  }
  return static_cast<float>(d / static_cast<double>(refContrastA));
}
