#include "Kernel/common/src/PreImage/codingplanes.h"

#include <cmath>
#include <cstdint>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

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
  const int64_t w = imageA.width(), h = imageA.height();
  int64_t n = 0, s1 = 0, s2 = 0;
  // The row step divides by the height: an empty plane measures nothing.
  if (h > 0) {
    // The radius is stored data: its products wrap instead of overflowing.
    auto wrapped = [](uint64_t valueA) { return static_cast<int64_t>(valueA); };
    const uint64_t r = static_cast<uint64_t>(static_cast<int64_t>(radiusA));
    const int64_t q = (w * 256) / h;
    const int64_t r2 = wrapped(static_cast<uint64_t>(wrapped(r * static_cast<uint64_t>(w) * r) / 10000) *
                               static_cast<uint64_t>(w));
    for (int64_t j = 0; j < h; ++j) {
      const int64_t yj = (128 - h * q + 2 * j * q) >> 8;
      const int64_t inner = wrapped(static_cast<uint64_t>(r2) - static_cast<uint64_t>(yj * yj));
      const uint8* row = imageA.row(static_cast<int32>(j));
      for (int64_t i = 0; i < w; ++i) {
        const int64_t x = 2 * i - w;
        if (x * x >= inner) continue;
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
