#include "Kernel/common/src/PreImage/blocktransform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

namespace {

// Wrapping 32-bit arithmetic: u( x ) turns a value into its uint32 form,
// s( x ) the uint32 result back into int32 for the arithmetic shift.
inline uint32 u(int32 xA) { return static_cast<uint32>(xA); }
inline int32 s(uint32 xA) { return static_cast<int32>(xA); }

}  // namespace

void vpt_dct8(const int32* inA, int32* outA) {
  const uint32 x0 = u(inA[0]), x1 = u(inA[1]), x2 = u(inA[2]), x3 = u(inA[3]);
  const uint32 x4 = u(inA[4]), x5 = u(inA[5]), x6 = u(inA[6]), x7 = u(inA[7]);
  const uint32 b = (x0 + x7) + (x3 + x4);
  const uint32 a = (x0 + x7) - (x3 + x4);
  const uint32 d = (x1 + x6) + (x2 + x5);
  const uint32 c = (x1 + x6) - (x2 + x5);
  outA[0] = s(b + d);
  outA[4] = s((b - d) * 181u + 128u) >> 8;
  outA[2] = s(236u * a + 98u * c + 128u) >> 8;
  outA[6] = s(98u * a - 236u * c + 128u) >> 8;
  const uint32 e0 = x0 - x7, e1 = x1 - x6, e2 = x2 - x5, e3 = x3 - x4;
  outA[1] = s(251u * e0 + 213u * e1 + 142u * e2 + 50u * e3 + 128u) >> 8;
  outA[3] = s(213u * e0 - 50u * e1 - 251u * e2 - 142u * e3 + 128u) >> 8;
  outA[5] = s(142u * e0 - 251u * e1 + 50u * e2 + 213u * e3 + 128u) >> 8;
  outA[7] = s(50u * e0 - 142u * e1 + 213u * e2 - 251u * e3 + 128u) >> 8;
}

void vpt_idct8(const int32* inA, int32* outA) {
  const uint32 X0 = u(inA[0]), X1 = u(inA[1]), X2 = u(inA[2]), X3 = u(inA[3]);
  const uint32 X4 = u(inA[4]), X5 = u(inA[5]), X6 = u(inA[6]), X7 = u(inA[7]);
  const uint32 p = 32u * X0 + 45u * X4;
  const uint32 m = 32u * X0 - 45u * X4;
  const uint32 q = 59u * X2 + 24u * X6;
  const uint32 r = 24u * X2 - 59u * X6;
  const uint32 o0 = 62u * X1 + 53u * X3 + 35u * X5 + 12u * X7;
  const uint32 o1 = 53u * X1 - 12u * X3 - 62u * X5 - 35u * X7;
  const uint32 o2 = 35u * X1 - 62u * X3 + 12u * X5 + 53u * X7;
  const uint32 o3 = 12u * X1 - 35u * X3 + 53u * X5 - 62u * X7;
  outA[0] = s(p + q + 128u + o0) >> 8;
  outA[7] = s(p + q + 128u - o0) >> 8;
  outA[1] = s(m + r + 128u + o1) >> 8;
  outA[6] = s(m + r + 128u - o1) >> 8;
  outA[2] = s(m - r + 128u + o2) >> 8;
  outA[5] = s(m - r + 128u - o2) >> 8;
  outA[3] = s(p - q + 128u + o3) >> 8;
  outA[4] = s(p - q + 128u - o3) >> 8;
}

namespace {

// Each row of inA transformed into a column of outA, then each row of outA
// transformed in place through a temporary.
void twoPasses(void (*pointA)(const int32*, int32*), const int32* inA, int32* outA) {
  // The first pass writes columns of outA before it has read the later rows
  // of inA: a block given as both (or overlapping it) was transformed from
  // its half-overwritten self, so such a call transforms a copy instead.
  int32 copy[64];
  const std::less<const int32*> before;
  if (before(inA, outA + 64) && before(outA, inA + 64)) {
    std::copy(inA, inA + 64, copy);
    inA = copy;
  }
  int32 row[8];
  for (int32 r = 0; r < 8; ++r) {
    pointA(inA + 8 * r, row);
    for (int32 c = 0; c < 8; ++c) outA[8 * c + r] = row[c];
  }
  for (int32 r = 0; r < 8; ++r) {
    pointA(outA + 8 * r, row);
    for (int32 c = 0; c < 8; ++c) outA[8 * r + c] = row[c];
  }
}

}  // namespace

void vpt_dct8x8(const int32* inA, int32* outA) { twoPasses(vpt_dct8, inA, outA); }

void vpt_idct8x8(const int32* inA, int32* outA) { twoPasses(vpt_idct8, inA, outA); }

void vpt_writeWord(int32 valueA, uint8* dstA, int32 strideA) {
  const uint32 word = u(valueA) + 0x80808080u;
  // The plane offsets in the pointer's width: 2 and 3 times a stride above
  // 2^30 (planes of a group larger than 1 GB) overflowed int32 and wrote
  // before the buffer.
  const ptrdiff_t stride = strideA;
  dstA[0] = static_cast<uint8>(word);
  dstA[stride] = static_cast<uint8>(word >> 8);
  dstA[2 * stride] = static_cast<uint8>(word >> 16);
  dstA[3 * stride] = static_cast<uint8>(word >> 24);
}

int32 vpt_readWord(const uint8* srcA, int32 strideA) {
  // Wide offsets as in vpt_writeWord.
  const ptrdiff_t stride = strideA;
  const uint32 word = static_cast<uint32>(srcA[0]) | (static_cast<uint32>(srcA[stride]) << 8) |
                      (static_cast<uint32>(srcA[2 * stride]) << 16) | (static_cast<uint32>(srcA[3 * stride]) << 24);
  return s(word + 0x7f7f7f80u);
}

void vpt_writeFloatWord(float valueA, uint8* dstA, int32 strideA) {
  // Saturating: the plain conversion is undefined for NaN and beyond int32.
  int32 value = 0;
  if (valueA >= 2147483648.0f) {
    value = INT32_MAX;
  } else if (valueA <= -2147483648.0f) {
    value = INT32_MIN;
  } else if (valueA == valueA) {
    value = static_cast<int32>(std::nearbyint(valueA));
  }
  vpt_writeWord(value, dstA, strideA);
}

float vpt_readFloatWord(const uint8* srcA, int32 strideA) { return static_cast<float>(vpt_readWord(srcA, strideA)); }
