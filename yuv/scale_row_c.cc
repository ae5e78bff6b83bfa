// Plain scaling row kernels: the reference results, and the fallback whenever
// the processor, the width or the alignment rules out a SIMD kernel.
#include "yuv/scale_row.h"

#include <cstring>

namespace yuv {

// Every kernel whose index is a multiple of its loop count (2 x i, 4 x i,
// 4 x j bytes of an ARGB pixel) counts in ptrdiff_t: in int the index
// overflowed on rows of 2 GiB, from 2^29 or 2^30 outputs on.
void ScaleRowDown2_C(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  // Keeps the right sample of each pair; the SIMD form picks the same one, so both give equal
  // bytes.
  for (ptrdiff_t i = 0; i < dst_width; ++i) dst[i] = src[2 * i + 1];
}

void ScaleRowDown2Linear_C(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  for (ptrdiff_t i = 0; i < dst_width; ++i) dst[i] = (src[2 * i] + src[2 * i + 1] + 1) >> 1;
}

void ScaleRowDown2Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width) {
  // With a stride of 0 both rows are the same one and the formula shrinks to the linear kernel's:
  // (2a + 2b + 2) >> 2 equals (a + b + 1) >> 1.
  const uint8_t* t = src + src_stride;
  for (ptrdiff_t i = 0; i < dst_width; ++i) {
    dst[i] = (src[2 * i] + src[2 * i + 1] + t[2 * i] + t[2 * i + 1] + 2) >> 2;
  }
}

void ScaleRowDown4_C(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  for (ptrdiff_t i = 0; i < dst_width; ++i) dst[i] = src[4 * i + 2];
}

void ScaleRowDown4Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width) {
  for (ptrdiff_t i = 0; i < dst_width; ++i) {
    // Starting at 8, half of the divisor 16, turns the final shift into rounding to nearest; the
    // largest sum, 16 * 255 + 8 = 4088, still gives 255.
    int sum = 8;
    for (int r = 0; r < 4; ++r) {
      const uint8_t* row = src + r * src_stride + 4 * i;
      sum += row[0] + row[1] + row[2] + row[3];
    }
    dst[i] = static_cast<uint8_t>(sum >> 4);
  }
}

void ScaleRowDown34_C(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  // Each turn writes three samples whatever is left of the width, so dst_width must be a multiple
  // of 3 or the last group runs past the row. This holds for all the 3/4 and 3/8 kernels here.
  for (int i = 0; i < dst_width; i += 3, src += 4, dst += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[3];
  }
}

namespace {

// The horizontal 3/4 filter of one group of 4 samples.
inline void Filter34(const uint8_t* s, int a[3]) {
  // The outer outputs lean 3:1 towards the edge samples and the middle one is an even mix. For 10,
  // 20, 30, 40 this gives 52 >> 2 = 13, 51 >> 1 = 25 and 152 >> 2 = 38.
  a[0] = (s[0] * 3 + s[1] + 2) >> 2;
  a[1] = (s[1] + s[2] + 1) >> 1;
  a[2] = (s[2] + s[3] * 3 + 2) >> 2;
}

}  // namespace

void ScaleRowDown34_0_Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                            int dst_width) {
  // The row at src weighs three times the row at src + src_stride, so src must be the nearer row;
  // a negative stride makes the row above the lighter one. With a stride of 0 the result is
  // exactly a[k], since (4a + 2) >> 2 is a.
  const uint8_t* t = src + src_stride;
  for (int i = 0; i < dst_width; i += 3, src += 4, t += 4, dst += 3) {
    int a[3], b[3];
    Filter34(src, a);
    Filter34(t, b);
    for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>((a[k] * 3 + b[k] + 2) >> 2);
  }
}

void ScaleRowDown34_1_Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                            int dst_width) {
  const uint8_t* t = src + src_stride;
  for (int i = 0; i < dst_width; i += 3, src += 4, t += 4, dst += 3) {
    int a[3], b[3];
    Filter34(src, a);
    Filter34(t, b);
    // Both rows weigh the same here, which suits an output row lying midway between them.
    for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>((a[k] + b[k] + 1) >> 1);
  }
}

void ScaleRowDown38_C(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  for (int i = 0; i < dst_width; i += 3, src += 8, dst += 3) {
    // Eight source samples become three by taking columns 0, 3 and 6, the left edges of the 3, 3
    // and 2 column boxes that the box forms average.
    dst[0] = src[0];
    dst[1] = src[3];
    dst[2] = src[6];
  }
}

void ScaleRowDown38_3_Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                            int dst_width) {
  const uint8_t* t = src + src_stride;
  const uint8_t* u = src + 2 * src_stride;
  for (int i = 0; i < dst_width; i += 3, src += 8, t += 8, u += 8, dst += 3) {
    int c[8];
    for (int k = 0; k < 8; ++k) c[k] = src[k] + t[k] + u[k];
    // Division by multiplication: 7281 is 65536 / 9 rounded down, for boxes of 3x3, and 10922 is
    // 65536 / 6, for the last box of 2x3. The results truncate, so nine samples of 255 give (2295
    // * 7281) >> 16 = 254.
    dst[0] = static_cast<uint8_t>(((c[0] + c[1] + c[2]) * 7281) >> 16);
    dst[1] = static_cast<uint8_t>(((c[3] + c[4] + c[5]) * 7281) >> 16);
    dst[2] = static_cast<uint8_t>(((c[6] + c[7]) * 10922) >> 16);
  }
}

void ScaleRowDown38_2_Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                            int dst_width) {
  const uint8_t* t = src + src_stride;
  for (int i = 0; i < dst_width; i += 3, src += 8, t += 8, dst += 3) {
    int c[8];
    for (int k = 0; k < 8; ++k) c[k] = src[k] + t[k];
    // Over two rows the wide boxes hold six samples, hence 10922, while the last one holds four
    // and divides exactly by a shift, again without rounding. A flat area of 255 therefore gives
    // 254, 254, 255.
    dst[0] = static_cast<uint8_t>(((c[0] + c[1] + c[2]) * 10922) >> 16);
    dst[1] = static_cast<uint8_t>(((c[3] + c[4] + c[5]) * 10922) >> 16);
    dst[2] = static_cast<uint8_t>((c[6] + c[7]) >> 2);
  }
}

// Positions run in 64 bits inside every column kernel, so the last step past
// the end of a long row cannot overflow; results equal the 32-bit walk
// wherever that one stays in range.
void ScaleCols_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  // A negative dx walks the row from right to left; x must then start on the rightmost sample
  // wanted.
  int64_t pos = x;
  for (int j = 0; j < dst_width; ++j, pos += dx) dst[j] = src[pos >> 16];
}

void ScaleColsUp2_C(uint8_t* dst, const uint8_t* src, int dst_width, int, int) {
  // Each source sample is written twice, whatever x and dx say; an odd width ends with a single
  // copy.
  for (int j = 0; j < dst_width; ++j) dst[j] = src[j >> 1];
}

namespace {

// A fraction of 0 never reads the right neighbour: the result is the left
// sample either way, and a mirrored walk can sit exactly on the last sample.
inline void FilterColsPlane(uint8_t* dst, const uint8_t* src, int dst_width, int64_t x,
                            int64_t dx) {
  for (int j = 0; j < dst_width; ++j, x += dx) {
    const int64_t xi = x >> 16;
    const int frac = static_cast<int>(x & 0xffff);
    const int a = src[xi];
    const int b = frac ? src[xi + 1] : a;
    // The difference may be negative and the shift then rounds down: from 20 to 10 at a fraction
    // of 0x5555 the step is -218450 >> 16 = -4, giving 16. The result stays between a and b, so
    // the cast loses nothing.
    dst[j] = static_cast<uint8_t>(a + (((b - a) * frac) >> 16));
  }
}

inline void FilterColsARGB(uint8_t* dst, const uint8_t* src, int dst_width, int64_t x,
                           int64_t dx) {
  for (ptrdiff_t j = 0; j < dst_width; ++j, x += dx) {
    const int64_t xi = x >> 16;
    // Only the top 7 bits of the fraction count, so a position less than 512/65536 past a pixel is
    // treated as lying on it and the right neighbour is not read.
    const int f = static_cast<int>((x >> 9) & 0x7f);
    const uint8_t* a = src + xi * 4;
    const uint8_t* b = f ? a + 4 : a;
    for (int c = 0; c < 4; ++c) {
      // The weights add up to 127 while the shift divides by 128, so even a flat area darkens a
      // little: 255 becomes (255 * 127) >> 7 = 253. The SIMD form uses the same weights, so
      // changing them here alone would part the two.
      dst[4 * j + c] = static_cast<uint8_t>((a[c] * (127 - f) + b[c] * f) >> 7);
    }
  }
}

}  // namespace

void ScaleFilterCols_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  FilterColsPlane(dst, src, dst_width, x, dx);
}

void ScaleFilterCols64_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  // The shared walk already runs in 64 bits, so this gives the same bytes as ScaleFilterCols_C.
  FilterColsPlane(dst, src, dst_width, x, dx);
}

void ScaleAddRows_C(const uint8_t* src, ptrdiff_t src_stride, uint16_t* dst, int src_width,
                    int src_height) {
  for (int x = 0; x < src_width; ++x) {
    const uint8_t* s = src + x;
    uint32_t sum = 0;
    for (int y = 0; y < src_height; ++y, s += src_stride) {
      sum += *s;
      // Clamping after each addition matches the saturating adds of ScaleAddRows_SSE2. Up to 257
      // rows of 255 fit exactly (257 * 255 = 65535); taller boxes can lose brightness.
      if (sum > 65535) sum = 65535;
    }
    dst[x] = static_cast<uint16_t>(sum);
  }
}

void ScaleAddCols1_C(int dst_width, int boxheight, int x, int dx, const uint16_t* src,
                     uint8_t* dst) {
  (void)x;  // the integer-step walk always starts at column 0
  // The fraction of dx is dropped, so this kernel fits whole steps only, and dx must be at least
  // 65536 or the division below is by zero.
  const int boxwidth = dx >> 16;
  // A reciprocal in 16.16 saves a division per output. For a 3x3 box it is 7281 and truncates
  // slightly low; for 4x4 it is 4096 and exact, a sum of 1600 giving 100. Unsaturated sums times
  // scale stay within 255 * 65536, which fits 32 bits.
  const uint32_t scale = static_cast<uint32_t>(65536 / (boxwidth * boxheight));
  for (int i = 0; i < dst_width; ++i, src += boxwidth) {
    uint32_t sum = 0;
    for (int k = 0; k < boxwidth; ++k) sum += src[k];
    dst[i] = static_cast<uint8_t>((sum * scale) >> 16);
  }
}

void ScaleAddCols2_C(int dst_width, int boxheight, int x, int dx, const uint16_t* src,
                     uint8_t* dst) {
  const int minboxwidth = dx >> 16;
  // With a fractional step a box spans either the whole part of dx or one column more, so two
  // reciprocals cover both cases.
  const uint32_t scale[2] = {static_cast<uint32_t>(65536 / (minboxwidth * boxheight)),
                             static_cast<uint32_t>(65536 / ((minboxwidth + 1) * boxheight))};
  int64_t pos = x;
  for (int i = 0; i < dst_width; ++i) {
    const int64_t ix = pos >> 16;
    pos += dx;
    // The width comes from the difference of the truncated positions, so neighbouring boxes meet
    // without gap or overlap. With dx = 2.5 and x = 0 the first box takes columns 0 and 1, the
    // second columns 2 to 4.
    const int boxwidth = static_cast<int>((pos >> 16) - ix);
    uint32_t sum = 0;
    for (int k = 0; k < boxwidth; ++k) sum += src[ix + k];
    dst[i] = static_cast<uint8_t>((sum * scale[boxwidth - minboxwidth]) >> 16);
  }
}

// The halving rows index the source at 8 x i in ptrdiff_t: in int that
// overflowed from 2^28 outputs on.
void ScaleARGBRowDown2_C(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  // The offset of 4 selects the second pixel of each pair, like the odd sample in the plane
  // kernel.
  for (ptrdiff_t i = 0; i < dst_width; ++i) memcpy(dst + 4 * i, src + 8 * i + 4, 4);
}

void ScaleARGBRowDown2Linear_C(const uint8_t* src, ptrdiff_t, uint8_t* dst, int dst_width) {
  for (ptrdiff_t i = 0; i < dst_width; ++i) {
    for (int c = 0; c < 4; ++c) {
      dst[4 * i + c] = static_cast<uint8_t>((src[8 * i + c] + src[8 * i + 4 + c] + 1) >> 1);
    }
  }
}

void ScaleARGBRowDown2Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                            int dst_width) {
  const uint8_t* t = src + src_stride;
  for (ptrdiff_t i = 0; i < dst_width; ++i) {
    for (int c = 0; c < 4; ++c) {
      const ptrdiff_t k = 8 * i + c;
      dst[4 * i + c] = static_cast<uint8_t>((src[k] + src[k + 4] + t[k] + t[k + 4] + 2) >> 2);
    }
  }
}

void ScaleARGBRowDownStep_C(const uint8_t* src, ptrdiff_t, int src_step, uint8_t* dst,
                            int dst_width) {
  // Widened before multiplying, so a negative step stays negative as a byte offset and large steps
  // do not overflow int.
  const ptrdiff_t step = static_cast<ptrdiff_t>(src_step) * 4;
  for (ptrdiff_t i = 0; i < dst_width; ++i, src += step) memcpy(dst + 4 * i, src, 4);
}

void ScaleARGBRowDownStepBox_C(const uint8_t* src, ptrdiff_t src_stride, int src_step,
                               uint8_t* dst, int dst_width) {
  const ptrdiff_t step = static_cast<ptrdiff_t>(src_step) * 4;
  for (ptrdiff_t i = 0; i < dst_width; ++i, src += step) {
    const uint8_t* t = src + src_stride;
    for (int c = 0; c < 4; ++c) {
      // The box is the pixel at src and its right neighbour in both rows, even when the step is
      // negative or larger than 2. Every sampled position thus needs one more readable pixel to
      // its right.
      dst[4 * i + c] = static_cast<uint8_t>((src[c] + src[c + 4] + t[c] + t[c + 4] + 2) >> 2);
    }
  }
}

void ScaleARGBCols_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  int64_t pos = x;
  for (ptrdiff_t j = 0; j < dst_width; ++j, pos += dx) {
    memcpy(dst + 4 * j, src + (pos >> 16) * 4, 4);
  }
}

void ScaleARGBCols64_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  // Nothing differs from ScaleARGBCols_C, whose position is 64 bits wide already.
  ScaleARGBCols_C(dst, src, dst_width, x, dx);
}

void ScaleARGBColsUp2_C(uint8_t* dst, const uint8_t* src, int dst_width, int, int) {
  for (ptrdiff_t j = 0; j < dst_width; ++j) memcpy(dst + 4 * j, src + (j >> 1) * 4, 4);
}

void ScaleARGBFilterCols_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  FilterColsARGB(dst, src, dst_width, x, dx);
}

void ScaleARGBFilterCols64_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx) {
  FilterColsARGB(dst, src, dst_width, x, dx);
}

}  // namespace yuv
