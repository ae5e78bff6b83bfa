#include "Kernel/common/src/BinaryFaceCue/imagehelpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/PoseFeature/facenormalize.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

// The window of the extractors as a background-suppressed, normalised float
// patch of 2(w >> 1) x 2(h >> 1) pixels, and the ring's radii on the
// spectrum.
struct Band {
  int32 hw;
  int32 hh;
  float rMin;
  float rMax;
};

// The window's first column (or row), centreA - halfA, as the section copy
// takes it. A centre within halfA of the int32 ends (2147483647 + 8,
// -2147483648 - 8) overflowed the corners. Past the image the copy repeats
// its edge pixels, so such a window, lying wholly beyond one edge, reads the
// same pixels as the one moved to that edge, whose corners fit.
int32 windowStart(int32 centreA, int32 halfA, int32 sideA, const char* sigA) {
  const int64 low = static_cast<int64>(centreA) - halfA;
  const int64 span = 2 * static_cast<int64>(halfA);
  auto fits = [](int64 vA) { return vA >= INT32_MIN && vA <= INT32_MAX; };
  if (fits(low) && fits(low + span)) return static_cast<int32>(low);
  // A negative side is the copy's to refuse, wherever the window lies.
  if (span < 0) return 0;
  // Below the int32 range: every pixel is the first column (row).
  if (low < 0) return static_cast<int32>(-span);
  const int64 edge = std::max<int64>(static_cast<int64>(sideA) - 1, 0);
  if (low >= edge && fits(edge + span)) return static_cast<int32>(edge);
  throw ert_RangeError("%s:\nthe window of %lli pixels at %i reaches past an image side of %i", sigA,
                       static_cast<long long>(span), centreA, sideA);
}

Band cutPatch(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA, float fMinA, float fMaxA,
              eim_FloatImage& patchA, const char* sigA) {
  Band band;
  band.hw = widthA >> 1;
  band.hh = heightA >> 1;
  const int32 x0 = windowStart(xA, band.hw, imageA.width(), sigA);
  const int32 y0 = windowStart(yA, band.hh, imageA.height(), sigA);
  patchA.copy(imageA, ets_IntRect(x0, y0, static_cast<int32>(x0 + 2 * static_cast<int64>(band.hw)),
                                  static_cast<int32>(y0 + 2 * static_cast<int64>(band.hh))));
  vfr_suppressBackground(patchA);
  vfh_normalizeImage(patchA);
  const double r = band.hw * 0.31830988618379069;
  band.rMin = static_cast<float>(fMinA * r);
  band.rMax = static_cast<float>(fMaxA * r);
  return band;
}

float radius(const Band& bandA, int32 uA, int32 vA) {
  const float dv = static_cast<float>(bandA.hh - vA);
  const float du = static_cast<float>(bandA.hw - uA);
  return std::sqrt(dv * dv + du * du);
}

}  // namespace

const uint8 vfh_bitCountTable[256] = {
#define VFH_B2(n) n, n + 1, n + 1, n + 2
#define VFH_B4(n) VFH_B2(n), VFH_B2(n + 1), VFH_B2(n + 1), VFH_B2(n + 2)
#define VFH_B6(n) VFH_B4(n), VFH_B4(n + 1), VFH_B4(n + 1), VFH_B4(n + 2)
    VFH_B6(0), VFH_B6(1), VFH_B6(1), VFH_B6(2)
#undef VFH_B6
#undef VFH_B4
#undef VFH_B2
};

namespace {

// The count as int32: 2^26 words or more may differ in more bits than it
// holds (counted in 64 bits, such a count is refused, not wrapped).
int32 countOf(int64 countA, const char* signatureA) {
  if (countA > 0x7fffffff) {
    throw ert_Error("%s:\n%lld differing bits do not fit int32", signatureA, static_cast<long long>(countA));
  }
  return static_cast<int32>(countA);
}

}  // namespace

int32 vfh_bitDistance(const uint32* aA, const uint32* bA, int32 sizeA) {
  int64 d = 0;
  int32 i = 0;
  // sizeA - i, not i + 4: at a size near the largest int32 the sum overflowed.
  for (; sizeA - i >= 4; i += 4) {
    d += std::popcount(aA[i] ^ bA[i]) + std::popcount(aA[i + 1] ^ bA[i + 1]) +
         std::popcount(aA[i + 2] ^ bA[i + 2]) + std::popcount(aA[i + 3] ^ bA[i + 3]);
  }
  for (; i < sizeA; ++i) d += std::popcount(aA[i] ^ bA[i]);
  return countOf(d, "int32 vfh_bitDistance( const uint32* aA, const uint32* bA, int32 sizeA )");
}

int32 vfh_bitDistanceMul(const uint32* aA, const uint32* bA, int32 sizeA) {
  int64 d = 0;
  for (int32 i = 0; i < sizeA; ++i) {
    uint32 x = aA[i] ^ bA[i];
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0fu;
    d += static_cast<int32>((x * 0x01010101u) >> 24);
  }
  return countOf(d, "int32 vfh_bitDistanceMul( const uint32* aA, const uint32* bA, int32 sizeA )");
}

int32 vfh_bitDistance256(const uint32* aA, const uint32* bA) {
  int32 d = 0;
  for (int32 i = 0; i < 8; ++i) d += vfh_tableBitCount(aA[i] ^ bA[i]);
  return d;
}

int32 vfh_bitDistance1024(const uint32* aA, const uint32* bA) {
  int32 d = 0;
  for (int32 i = 0; i < 32; ++i) d += vfh_tableBitCount(aA[i] ^ bA[i]);
  return d;
}

int32 vfh_bitDistance1024Wide(const uint32* aA, const uint32* bA) { return vfh_bitDistance(aA, bA, 32); }

void vfh_downScale(const eim_ByteImage& inImageA, int32 factorA, eim_ByteImage& outImageA) {
  static const char kSig[] =
      "void vfh_downScale( const eim_ByteImage& inImageA, const eim_IntRect& sectionA, int32 factorA, eim_ByteImage& "
      "outImageA )";
  if (&inImageA == &outImageA) throw ert_Error("%s:\ninImageA and outImageA are identical", kSig);
  if (factorA <= 0) throw ert_Error("%s:\ninvalid factor", kSig);
  if (factorA == 1) {
    outImageA = inImageA;
    return;
  }
  // A block of 2^31 pixels or more per side is larger than any image.
  if (factorA > 31) {
    outImageA.size(0, 0);
    return;
  }
  const int32 shift = factorA - 1;
  const int32 b = 1 << shift;
  const int32 w = inImageA.width();
  const int32 outW = w >> shift;
  const int32 outH = inImageA.height() >> shift;
  outImageA.size(outW, outH);
  const float s = static_cast<float>(1.0 / (static_cast<double>(b) * b));
  for (int32 y = 0; y < outH; ++y) {
    for (int32 x = 0; x < outW; ++x) {
      // 64-bit: a block may hold up to 2^30 x 2^30 / 4 pixels of 255.
      int64 sum = 0;
      for (int32 j = 0; j < b; ++j) {
        const uint8* row = inImageA.data + (static_cast<int64>(y) * b + j) * w + static_cast<int64>(x) * b;
        for (int32 i = 0; i < b; ++i) sum += row[i];
      }
      outImageA.data[static_cast<int64>(y) * outW + x] =
          static_cast<uint8>(std::nearbyint(static_cast<float>(sum) * s));
    }
  }
}

// The same steps as the recognition library's normaliser: one implementation.
void vfh_normalizeImage(eim_FloatImage& imageA) { vfr_normalizeVec(imageA); }

void vfh_bandVec(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA, ets_FloatVec& vecA,
                 float fMinA, float fMaxA) {
  eim_FloatImage patch;
  const Band band = cutPatch(imageA, xA, yA, widthA, heightA, fMinA, fMaxA, patch,
                             "void vfh_bandVec( const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 "
                             "heightA, ets_FloatVec& vecA, float fMinA, float fMaxA )");
  eim_FloatImage spectrum;
  egc_FFT2D fft;
  fft.imageTrafo(patch, spectrum, false);
  vecA.size(band.hh * widthA);
  // An odd window's last column reads on into the spectrum's next row (its
  // row stride is its width); the upper half rows read keep that inside.
  int32 count = 0;
  for (int32 v = 0; v < band.hh; ++v) {
    for (int32 u = 0; u < widthA; ++u) {
      const float r = radius(band, u, v);
      if (band.rMin <= r && r < band.rMax) vecA[count++] = r * spectrum.data[static_cast<int64>(v) * spectrum.width() + u];
    }
  }
  vecA.size(count);
  vecA.normalize();
}

void vfh_bandImage(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                   eim_FloatImage& outImageA, float fMinA, float fMaxA) {
  eim_FloatImage patch;
  const Band band = cutPatch(imageA, xA, yA, widthA, heightA, fMinA, fMaxA, patch,
                             "void vfh_bandImage( const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 "
                             "heightA, eim_FloatImage& outImageA, float fMinA, float fMaxA )");
  egc_FFT2D fft;
  fft.imageTrafo(patch, outImageA, false);
  // An odd window's last row and column lie outside the spectrum.
  const int32 rows = std::min(heightA, outImageA.height());
  const int32 columns = std::min(widthA, outImageA.width());
  for (int32 v = 0; v < rows; ++v) {
    for (int32 u = 0; u < columns; ++u) {
      const float r = radius(band, u, v);
      float& p = outImageA.data[static_cast<int64>(v) * outImageA.width() + u];
      p = band.rMin <= r && r < band.rMax ? p * r : 0.0f;
    }
  }
}
