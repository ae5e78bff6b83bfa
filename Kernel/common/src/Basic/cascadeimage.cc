#include "Kernel/common/src/Basic/cascadeimage.h"

#include "Kernel/common/src/Basic/error.h"

namespace {

// 255^2 * 33,025 is the largest squared sum below 2^31.
const int64 kMaxPixels = 33025;

inline int32 luma(int32 rA, int32 gA, int32 bA) { return (19596 * rA + 38469 * gA + 7471 * bA + 32768) >> 16; }

inline int32 clampByte(int32 vA) { return vA < 0 ? 0 : (vA > 255 ? 255 : vA); }

struct YRGB {
  static void channels(const uint8* pA, int32* cA) {
    cA[0] = luma(pA[0], pA[1], pA[2]);
    cA[1] = pA[0];
    cA[2] = pA[1];
    cA[3] = pA[2];
  }
};

// The shifts round toward minus infinity (arithmetic shift of a negative sum).
struct YUV0 {
  static void channels(const uint8* pA, int32* cA) {
    int32 r = pA[0], g = pA[1], b = pA[2];
    cA[0] = luma(r, g, b);
    cA[1] = clampByte(((-9568 * r - 18874 * g + 28443 * b + 32768) >> 16) + 128);
    cA[2] = clampByte(((40436 * r - 33883 * g - 6554 * b + 32768) >> 16) + 128);
    cA[3] = 0;
  }
};

template <class Channels>
void integral(const uint8* srcA, int32 strideA, int32 widthA, int32 heightA, int32* linA, int32* sqrA,
              const char* sigA) {
  if (widthA < 0 || heightA < 0 || strideA < widthA || static_cast<int64>(widthA) * heightA > kMaxPixels) {
    throw ert_Error("%s: image %i x %i with stride %i is negative, has overlapping rows or more than %lli pixels", sigA,
                    widthA, heightA, strideA, kMaxPixels);
  }
  const int64 cells = widthA + 1;
  for (int64 i = 0; i < 4 * cells; ++i) linA[i] = sqrA[i] = 0;
  for (int32 y = 0; y < heightA; ++y) {
    const uint8* p = srcA + 3 * static_cast<int64>(y) * strideA;
    const int32* linAbove = linA + 4 * cells * y;
    const int32* sqrAbove = sqrA + 4 * cells * y;
    int32* lin = linA + 4 * cells * (y + 1);
    int32* sqr = sqrA + 4 * cells * (y + 1);
    int32 rowLin[4] = {0, 0, 0, 0};
    int32 rowSqr[4] = {0, 0, 0, 0};
    for (int32 ch = 0; ch < 4; ++ch) lin[ch] = sqr[ch] = 0;
    for (int32 x = 0; x < widthA; ++x, p += 3) {
      int32 c[4];
      Channels::channels(p, c);
      for (int32 ch = 0; ch < 4; ++ch) {
        rowLin[ch] += c[ch];
        rowSqr[ch] += c[ch] * c[ch];
        lin[4 * (x + 1) + ch] = rowLin[ch] + linAbove[4 * (x + 1) + ch];
        sqr[4 * (x + 1) + ch] = rowSqr[ch] + sqrAbove[4 * (x + 1) + ch];
      }
    }
  }
}

}  // namespace

void vcf_integralYRGB(const uint8* srcA, int32 strideA, int32 widthA, int32 heightA, int32* linA, int32* sqrA) {
  integral<YRGB>(srcA, strideA, widthA, heightA, linA, sqrA,
                 "void vcf_integralYRGB( const uint8* srcA, int32 strideA, int32 widthA, int32 heightA, int32* linA, int32* sqrA )");
}

void vcf_integralYUV0(const uint8* srcA, int32 strideA, int32 widthA, int32 heightA, int32* linA, int32* sqrA) {
  integral<YUV0>(srcA, strideA, widthA, heightA, linA, sqrA,
                 "void vcf_integralYUV0( const uint8* srcA, int32 strideA, int32 widthA, int32 heightA, int32* linA, int32* sqrA )");
}

void vcf_mirrorPos(uint8& posA, uint8 extentA, uint8 sizeA) { posA = static_cast<uint8>(sizeA - posA - extentA); }

void vcf_turnPos(uint8& firstA, uint8& secondA, uint8 extentA, uint8 sizeA) {
  uint8 first = firstA;
  firstA = static_cast<uint8>(sizeA - secondA - extentA);
  secondA = first;
}

void vcf_turnPosBack(uint8& firstA, uint8& secondA, uint8 extentA, uint8 sizeA) {
  uint8 first = firstA;
  firstA = secondA;
  secondA = static_cast<uint8>(sizeA - first - extentA);
}
