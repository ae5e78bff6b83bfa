#include "yuv/convert_from_i420.h"

#include <cstddef>

#include "yuv/convert_from_i420_row.h"
#include "yuv/cpu_id.h"

namespace yuv {

namespace {

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void JPEGYuvPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* b, uint8_t* g, uint8_t* r) {
  const int cb = u - 128;
  const int cr = v - 128;
  // 1.402, 1.772, 0.34414 and 0.71414 in 16.16, rounded; the +32768 rounds
  // each chroma term to nearest before it meets the luma.
  *r = Clamp255(y + ((91881 * cr + 32768) >> 16));
  *g = Clamp255(y + ((-22554 * cb - 46802 * cr + 32768) >> 16));
  *b = Clamp255(y + ((116130 * cb + 32768) >> 16));
}

template <int kShift>
void JYuvToARGBRow_C(const uint8_t* src_y, const uint8_t* src_u, const uint8_t* src_v,
                     uint8_t* dst_argb, int width) {
  for (int x = 0; x < width; ++x, dst_argb += 4) {
    JPEGYuvPixel(src_y[x], src_u[x >> kShift], src_v[x >> kShift], dst_argb, dst_argb + 1,
                 dst_argb + 2);
    dst_argb[3] = 255;
  }
}

void J444ToARGBRow_C(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                     int width) {
  JYuvToARGBRow_C<0>(y, u, v, dst, width);
}
void J422ToARGBRow_C(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                     int width) {
  JYuvToARGBRow_C<1>(y, u, v, dst, width);
}
void J411ToARGBRow_C(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                     int width) {
  JYuvToARGBRow_C<2>(y, u, v, dst, width);
}

namespace {

using JRowFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);

// The vector kernel on whole steps of 8 pixels, the plain row on the rest.
template <JRowFn kVector, JRowFn kPlain, int kShift>
void JRowAny(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int width) {
  const int n = width & ~7;
  if (n) kVector(y, u, v, dst, n);
  kPlain(y + n, u + (n >> kShift), v + (n >> kShift), dst + 4 * n, width - n);
}

// One body for the four full-range conversions: chroma rows advance every
// 2^vshift luma rows.
int JYuvToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
               int width, int height, JRowFn row, int vshift) {
  if (!src_y || !src_u || !src_v || !dst_argb || width <= 0 || height == 0) return -1;
  if (height < 0) {
    height = -height;
    dst_argb += static_cast<ptrdiff_t>(height - 1) * dst_stride_argb;
    dst_stride_argb = -dst_stride_argb;
  }
  for (int y = 0; y < height; ++y) {
    row(src_y, src_u, src_v, dst_argb, width);
    src_y += src_stride_y;
    dst_argb += dst_stride_argb;
    if (((y + 1) & ((1 << vshift) - 1)) == 0) {
      src_u += src_stride_u;
      src_v += src_stride_v;
    }
  }
  return 0;
}

JRowFn ChooseJRow(int hshift, int width) {
  const bool simd = TestCpuFlag(kCpuHasSSE2) && width >= 8;
  switch (hshift) {
    case 0:
      return simd ? JRowAny<J444ToARGBRow_SSE2, J444ToARGBRow_C, 0> : J444ToARGBRow_C;
    case 1:
      return simd ? JRowAny<J422ToARGBRow_SSE2, J422ToARGBRow_C, 1> : J422ToARGBRow_C;
    default:
      return simd ? JRowAny<J411ToARGBRow_SSE2, J411ToARGBRow_C, 2> : J411ToARGBRow_C;
  }
}

}  // namespace

int J420ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
               int width, int height) {
  return JYuvToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                    dst_stride_argb, width, height, ChooseJRow(1, width), 1);
}

int J422ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
               int width, int height) {
  return JYuvToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                    dst_stride_argb, width, height, ChooseJRow(1, width), 0);
}

int J444ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
               int width, int height) {
  return JYuvToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                    dst_stride_argb, width, height, ChooseJRow(0, width), 0);
}

int J411ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
               int width, int height) {
  return JYuvToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                    dst_stride_argb, width, height, ChooseJRow(2, width), 0);
}

}  // namespace yuv
