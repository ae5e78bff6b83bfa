#include "yuv/convert_from_i420.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "yuv/bayer.h"
#include "yuv/convert_from_i420_row.h"
#include "yuv/cpu_id.h"
#include "yuv/fourcc.h"
#include "yuv/planar_functions.h"
#include "yuv/planar_internal.h"
#include "yuv/row.h"
#include "yuv/convert_to_i420.h"
#include "yuv/row_dispatch.h"
#include "yuv/scale.h"

namespace yuv {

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
               int width, int height, JRowFn row, int hshift, int vshift) {
  if (!src_y || !src_u || !src_v || !dst_argb || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(dst_argb, dst_stride_argb, height)) return -1;
  }
  // Laid over its own planes (or over part of them) the pixels covered luma
  // and chroma rows not read yet: a plane sharing bytes with the image goes
  // aside.
  SourceAside y_aside, u_aside, v_aside;
  const SourceAside::Written argb = {dst_argb, dst_stride_argb, int64_t{width} * 4, height};
  const int64_t chroma_width = SubsampledSize(width, hshift);
  const int chroma_rows = SubsampledSize(height, vshift);
  if (!y_aside.TakeFromAny(src_y, src_stride_y, width, height, {argb}) ||
      !u_aside.TakeFromAny(src_u, src_stride_u, chroma_width, chroma_rows, {argb}) ||
      !v_aside.TakeFromAny(src_v, src_stride_v, chroma_width, chroma_rows, {argb})) {
    return -1;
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
                    dst_stride_argb, width, height, ChooseJRow(1, width), 1, 1);
}

int J422ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
               int width, int height) {
  return JYuvToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                    dst_stride_argb, width, height, ChooseJRow(1, width), 1, 0);
}

int J444ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
               int width, int height) {
  return JYuvToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                    dst_stride_argb, width, height, ChooseJRow(0, width), 0, 0);
}

int J411ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_argb, int dst_stride_argb,
               int width, int height) {
  return JYuvToARGB(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_argb,
                    dst_stride_argb, width, height, ChooseJRow(2, width), 2, 0);
}

namespace {

using I422RowFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int);

// The frame loop of every I420-to-packed conversion: checks, destination
// flipped for a negative height, one row per luma row, chroma rows advancing
// after every odd row (every row for 4:2:2 sources).
int YuvToPacked(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                const uint8_t* src_v, int src_stride_v, uint8_t* dst, int dst_stride, int width,
                int height, I422RowFn row, bool chroma_every_row) {
  for (int y = 0; y < height; ++y) {
    row(src_y, src_u, src_v, dst, width);
    src_y += src_stride_y;
    dst += dst_stride;
    if (chroma_every_row || (y & 1)) {
      src_u += src_stride_u;
      src_v += src_stride_v;
    }
  }
  return 0;
}

// Onto its own source (the packed image laid over the planes, or turned
// over onto them) each row covered luma and chroma rows not read yet: a
// plane sharing bytes with the destination, height rows of dst_row_bytes,
// goes aside. chroma_rows is the number of chroma rows read. False when a
// copy cannot be had.
[[nodiscard]] bool AsideFromPacked(SourceAside (&aside)[3], const uint8_t*& src_y,
                                   int& src_stride_y, const uint8_t*& src_u, int& src_stride_u,
                                   const uint8_t*& src_v, int& src_stride_v, int width,
                                   int height, int chroma_rows, const uint8_t* dst,
                                   int dst_stride, int64_t dst_row_bytes) {
  const SourceAside::Written packed = {dst, dst_stride, dst_row_bytes, height};
  const int64_t chroma_width = SubsampledSize(width, 1);
  return aside[0].TakeFromAny(src_y, src_stride_y, width, height, {packed}) &&
         aside[1].TakeFromAny(src_u, src_stride_u, chroma_width, chroma_rows, {packed}) &&
         aside[2].TakeFromAny(src_v, src_stride_v, chroma_width, chroma_rows, {packed});
}

// The bytes of a packed row: bytes_per_pixel for each pixel, or (0) whole
// groups of four bytes for two pixels of packed 4:2:2.
int64_t PackedRowBytes(int width, int bytes_per_pixel) {
  return bytes_per_pixel ? int64_t{width} * bytes_per_pixel
                         : 4 * int64_t{SubsampledSize(width, 1)};
}

bool RejectAndFlip(const uint8_t* src_y, const uint8_t* src_u, const uint8_t* src_v,
                   uint8_t** dst, int* dst_stride, int width, int* height) {
  if (!src_y || !src_u || !src_v || !*dst || width <= 0 || NoRows(*height)) return false;
  if (*height < 0) {
    *height = -*height;
    return WalkUpward(*dst, *dst_stride, *height);
  }
  return true;
}

// Row choice: wrapper from one step, vector kernel at whole steps, and for
// the 32-bit orders the aligned kernel when the destination rows are aligned.
template <typename Fn>
Fn ChoosePackedRow(Fn row, int flag, int step, int width, Pattern pattern, uint8_t* dst,
                   int dst_stride, const VectorTiers<Fn>& tiers) {
  ChooseRow(&row, pattern, flag, step, width, Aligned16(dst, dst_stride), tiers);
  return row;
}

#define YUV_DEFINE_I420_TO_PACKED(Name, Row, Flag, Step, Pat, Tiers, Bpp)                      \
  int Name(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,       \
           const uint8_t* src_v, int src_stride_v, uint8_t* dst, int dst_stride, int width,      \
           int height) {                                                                         \
    if (!RejectAndFlip(src_y, src_u, src_v, &dst, &dst_stride, width, &height)) return -1;       \
    SourceAside aside[3];                                                                        \
    if (!AsideFromPacked(aside, src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v,   \
                         width, height, SubsampledSize(height, 1), dst, dst_stride,              \
                         PackedRowBytes(width, Bpp))) {                                          \
      return -1;                                                                                 \
    }                                                                                            \
    const I422RowFn row =                                                                        \
        ChoosePackedRow(Row, Flag, Step, width, Pattern::Pat, dst, dst_stride, Tiers);           \
    return YuvToPacked(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst,       \
                       dst_stride, width, height, row, false);                                   \
  }

}  // namespace

YUV_DEFINE_I420_TO_PACKED(I420ToARGB, I422ToARGBRow, kCpuHasSSSE3, 8, kA, kI422ToARGBRow_SSSE3,
                          4)
YUV_DEFINE_I420_TO_PACKED(I420ToBGRA, I422ToBGRARow, kCpuHasSSSE3, 8, kA, kI422ToBGRARow_SSSE3,
                          4)
YUV_DEFINE_I420_TO_PACKED(I420ToABGR, I422ToABGRRow, kCpuHasSSSE3, 8, kA, kI422ToABGRRow_SSSE3,
                          4)
YUV_DEFINE_I420_TO_PACKED(I420ToRGBA, I422ToRGBARow, kCpuHasSSSE3, 8, kA, kI422ToRGBARow_SSSE3,
                          4)
YUV_DEFINE_I420_TO_PACKED(I420ToRGB24, I422ToRGB24Row, kCpuHasSSSE3, 8, kC,
                          kI422ToRGB24Row_SSSE3, 3)
YUV_DEFINE_I420_TO_PACKED(I420ToRAW, I422ToRAWRow, kCpuHasSSSE3, 8, kC, kI422ToRAWRow_SSSE3, 3)
YUV_DEFINE_I420_TO_PACKED(I420ToRGB565, I422ToRGB565Row, kCpuHasSSSE3, 8, kC,
                          kI422ToRGB565Row_SSSE3, 2)
YUV_DEFINE_I420_TO_PACKED(I420ToARGB1555, I422ToARGB1555Row, kCpuHasSSSE3, 8, kC,
                          kI422ToARGB1555Row_SSSE3, 2)
YUV_DEFINE_I420_TO_PACKED(I420ToARGB4444, I422ToARGB4444Row, kCpuHasSSSE3, 8, kC,
                          kI422ToARGB4444Row_SSSE3, 2)
YUV_DEFINE_I420_TO_PACKED(I420ToYUY2, I422ToYUY2Row, kCpuHasSSE2, 16, kC, kI422ToYUY2Row_SSE2,
                          0)
YUV_DEFINE_I420_TO_PACKED(I420ToUYVY, I422ToUYVYRow, kCpuHasSSE2, 16, kC, kI422ToUYVYRow_SSE2,
                          0)
#undef YUV_DEFINE_I420_TO_PACKED

namespace {

int I422ToPacked422(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                    int src_stride_u, const uint8_t* src_v, int src_stride_v, uint8_t* dst,
                    int dst_stride, int width, int height, I422RowFn plain,
                    const VectorTiers<I422RowFn>& tiers) {
  if (!RejectAndFlip(src_y, src_u, src_v, &dst, &dst_stride, width, &height)) return -1;
  SourceAside aside[3];
  if (!AsideFromPacked(aside, src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v,
                       width, height, height, dst, dst_stride, PackedRowBytes(width, 0))) {
    return -1;
  }
  Coalesce(src_stride_y == width && EqualsProduct(width, src_stride_u, 2) &&
               EqualsProduct(width, src_stride_v, 2) && EqualsProduct(dst_stride, width, 2),
           width, height, src_stride_y, src_stride_u, src_stride_v, dst_stride);
  const I422RowFn row =
      ChoosePackedRow(plain, kCpuHasSSE2, 16, width, Pattern::kC, dst, dst_stride, tiers);
  return YuvToPacked(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst,
                     dst_stride, width, height, row, true);
}

}  // namespace

int I422ToYUY2(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst, int dst_stride, int width,
               int height) {
  return I422ToPacked422(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst,
                         dst_stride, width, height, I422ToYUY2Row, kI422ToYUY2Row_SSE2);
}

int I422ToUYVY(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst, int dst_stride, int width,
               int height) {
  return I422ToPacked422(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst,
                         dst_stride, width, height, I422ToUYVYRow, kI422ToUYVYRow_SSE2);
}

int I420ToNV12(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_uv, int dst_stride_uv, int width, int height) {
  if (!src_y || !src_u || !src_v || !dst_y || !dst_uv || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(dst_y, dst_stride_y, height) ||
        !WalkUpward(dst_uv, dst_stride_uv, SubsampledSize(height, 1))) {
      return -1;
    }
  }
  int halfwidth = SubsampledSize(width, 1);
  int halfheight = SubsampledSize(height, 1);
  // Onto its own planes (an NV12 image laid over the I420 one it is made
  // from, or turned over onto itself) luma rows were read after the copy had
  // overwritten them and chroma after the pairs or the luma had: sources
  // that share bytes with a plane written before they are read go aside.
  SourceAside y_aside, u_aside_y, u_aside_uv, v_aside_y, v_aside_uv;
  const int64_t pair_bytes = 2 * int64_t{halfwidth};
  if (!y_aside.Take(src_y, src_stride_y, dst_y, dst_stride_y, width, height, true) ||
      !u_aside_y.Take(src_u, src_stride_u, dst_y, dst_stride_y, halfwidth, halfheight, false,
                      width, height) ||
      !u_aside_uv.Take(src_u, src_stride_u, dst_uv, dst_stride_uv, halfwidth, halfheight, false,
                       pair_bytes, halfheight) ||
      !v_aside_y.Take(src_v, src_stride_v, dst_y, dst_stride_y, halfwidth, halfheight, false,
                      width, height) ||
      !v_aside_uv.Take(src_v, src_stride_v, dst_uv, dst_stride_uv, halfwidth, halfheight, false,
                       pair_bytes, halfheight)) {
    return -1;
  }
  int luma_width = width;
  int luma_height = height;
  Coalesce(dst_stride_y == width && src_stride_y == width, luma_width, luma_height, src_stride_y,
           dst_stride_y);
  Coalesce(src_stride_u == halfwidth && src_stride_v == halfwidth &&
               EqualsProduct(dst_stride_uv, halfwidth, 2),
           halfwidth, halfheight, src_stride_u, src_stride_v, dst_stride_uv);
  auto merge = MergeUVRow;
  ChooseRow(&merge, Pattern::kA, kCpuHasSSE2, 16, halfwidth,
            Aligned16(src_u, src_stride_u, src_v, src_stride_v, dst_uv, dst_stride_uv),
            kMergeUVRow_SSE2);
  CopyPlane(src_y, src_stride_y, dst_y, dst_stride_y, luma_width, luma_height);
  for (int y = 0; y < halfheight; ++y) {
    merge(src_u, src_v, dst_uv, halfwidth);
    src_u += src_stride_u;
    src_v += src_stride_v;
    dst_uv += dst_stride_uv;
  }
  return 0;
}

int I420ToNV21(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_vu, int dst_stride_vu, int width, int height) {
  return I420ToNV12(src_y, src_stride_y, src_v, src_stride_v, src_u, src_stride_u, dst_y,
                    dst_stride_y, dst_vu, dst_stride_vu, width, height);
}

namespace {

int SignedHalf(int v) { return SubsampledSize(v, 1); }

// Luma scaled to |width| x |height| (a copy, or a flip for a negative
// height), chroma from half size to dst_chroma_width x dst_chroma_height.
int I420ToPlanar(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                 const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
                 uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                 int height, int dst_chroma_width, int dst_chroma_height) {
  // A missing plane reached the scaler, which read or wrote through it.
  if (!src_y || !src_u || !src_v || !dst_y || !dst_u || !dst_v) return -1;
  if (width == 0 || height == 0 || dst_chroma_width <= 0 || dst_chroma_height <= 0) return -1;
  const int dst_width = width < 0 ? -width : width;
  const int dst_height = height < 0 ? -height : height;
  // Turned over here rather than by the scaler, which refuses a stride of
  // INT_MIN without a word: 0 said the image was converted.
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src_y, src_stride_y, height) ||
        !WalkUpward(src_u, src_stride_u, SignedHalf(height)) ||
        !WalkUpward(src_v, src_stride_v, SignedHalf(height))) {
      return -1;
    }
  }
  // Onto its own planes (the destination laid over the source, or turned
  // over onto itself) a plane was read after the scaler had written over it:
  // a source sharing bytes with a plane written before it is read goes aside.
  // A negative width (a mirror) is left to the scaler.
  SourceAside y_aside, u_aside_y, u_aside_u, v_aside_y, v_aside_u, v_aside_v;
  if (width > 0) {
    const int chroma_width = SignedHalf(width), chroma_height = SignedHalf(height);
    if (!y_aside.Take(src_y, src_stride_y, dst_y, dst_stride_y, width, height, false,
                      dst_width, dst_height) ||
        !u_aside_y.Take(src_u, src_stride_u, dst_y, dst_stride_y, chroma_width, chroma_height,
                        false, dst_width, dst_height) ||
        !u_aside_u.Take(src_u, src_stride_u, dst_u, dst_stride_u, chroma_width, chroma_height,
                        false, dst_chroma_width, dst_chroma_height) ||
        !v_aside_y.Take(src_v, src_stride_v, dst_y, dst_stride_y, chroma_width, chroma_height,
                        false, dst_width, dst_height) ||
        !v_aside_u.Take(src_v, src_stride_v, dst_u, dst_stride_u, chroma_width, chroma_height,
                        false, dst_chroma_width, dst_chroma_height) ||
        !v_aside_v.Take(src_v, src_stride_v, dst_v, dst_stride_v, chroma_width, chroma_height,
                        false, dst_chroma_width, dst_chroma_height)) {
      return -1;
    }
  }
  ScalePlane(src_y, src_stride_y, width, height, dst_y, dst_stride_y, dst_width, dst_height,
             kFilterBilinear);
  ScalePlane(src_u, src_stride_u, SignedHalf(width), SignedHalf(height), dst_u, dst_stride_u,
             dst_chroma_width, dst_chroma_height, kFilterBilinear);
  ScalePlane(src_v, src_stride_v, SignedHalf(width), SignedHalf(height), dst_v, dst_stride_v,
             dst_chroma_width, dst_chroma_height, kFilterBilinear);
  return 0;
}

// A side of INT_MIN has no magnitude an int holds (negating it overflows):
// it counts as 0, which the conversion refuses before it touches a plane.
int Abs(int v) { return v == INT_MIN ? 0 : v < 0 ? -v : v; }

}  // namespace

int I420ToI444(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  return I420ToPlanar(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                      dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height,
                      Abs(width), Abs(height));
}

int I420ToI422(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  return I420ToPlanar(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                      dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height,
                      SubsampledSize(Abs(width), 1), Abs(height));
}

int I420ToI411(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  return I420ToPlanar(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                      dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height,
                      SubsampledSize(Abs(width), 2), Abs(height));
}

int ConvertFromI420(const uint8_t* y, int y_stride, const uint8_t* u, int u_stride,
                    const uint8_t* v, int v_stride, uint8_t* dst_sample, int dst_sample_stride,
                    int width, int height, uint32_t fourcc) {
  const uint32_t format = CanonicalFourCC(fourcc);
  if (!y || !u || !v || !dst_sample || width <= 0 || height == 0) return -1;
  auto stride_or = [dst_sample_stride](int natural) {
    return dst_sample_stride ? dst_sample_stride : natural;
  };
  using Packed = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int,
                         uint8_t*, int, int, int);
  struct PackedEntry {
    uint32_t format;
    Packed convert;
    int bytes_per_pixel;
  };
  static constexpr PackedEntry kPacked[] = {
      {kFourCCYUY2, I420ToYUY2, 2},       {kFourCCUYVY, I420ToUYVY, 2},
      {kFourCCRGBP, I420ToRGB565, 2},     {kFourCCRGBO, I420ToARGB1555, 2},
      {kFourCCR444, I420ToARGB4444, 2},   {kFourCC24BG, I420ToRGB24, 3},
      {kFourCCRAW, I420ToRAW, 3},         {kFourCCARGB, I420ToARGB, 4},
      {kFourCCBGRA, I420ToBGRA, 4},       {kFourCCABGR, I420ToABGR, 4},
      {kFourCCRGBA, I420ToRGBA, 4},       {kFourCCBGGR, I420ToBayerBGGR, 1},
      {kFourCCGBRG, I420ToBayerGBRG, 1},  {kFourCCGRBG, I420ToBayerGRBG, 1},
      {kFourCCRGGB, I420ToBayerRGGB, 1},
  };
  for (const PackedEntry& e : kPacked) {
    if (e.format == format) {
      // Formed in int, a natural stride wraps from a row of 2^31 bytes on
      // (negative first, so the rows after the first would be written back
      // from dst_sample). No int stride spaces such rows, so more than one
      // of them is refused; a single row never moves by its stride.
      const int64_t natural = int64_t{width} * e.bytes_per_pixel;
      const bool natural_fits = natural <= std::numeric_limits<int>::max();
      if (!dst_sample_stride && !natural_fits && height != 1 && height != -1) return -1;
      return e.convert(y, y_stride, u, u_stride, v, v_stride, dst_sample,
                       stride_or(natural_fits ? static_cast<int>(natural) : 0), width, height);
    }
  }
  if (format == kFourCCI400) {
    return I400Copy(y, y_stride, dst_sample, stride_or(width), width, height);
  }
  // The plane offsets below grow with the height; a flipped planar
  // destination would start before dst_sample, so it is refused.
  if (height < 0) return -1;
  const ptrdiff_t luma = static_cast<ptrdiff_t>(width) * height;
  const int halfwidth = SubsampledSize(width, 1);
  const int halfheight = SubsampledSize(height, 1);
  const int quarterwidth = SubsampledSize(width, 2);
  uint8_t* chroma = dst_sample + luma;
  if (format == kFourCCNV12 || format == kFourCCNV21) {
    // The pair plane starts at width x height, after the luma rows of any
    // stride up to the width (narrower strides only overlap luma rows with
    // each other, as asked). The rows of a wider stride reach past that
    // point, and the pairs written there would overwrite the last luma rows:
    // the plane then follows the strided rows. A negative stride lays the
    // luma rows back from dst_sample and the pair rows back from width x
    // height; down to -2 x width they stay clear of each other, but a
    // steeper one can bring a pair row onto a luma row, whose pixels the
    // pairs would overwrite. Pair row j meets luma row r only where
    // d = j - r is at least 1 and -d x stride lies strictly between
    // width x (height - 1) and width x height + 2 x halfwidth; such a stride
    // is refused, every other negative stride is used as given.
    const int stride = stride_or(width);
    if (stride < 0) {
      const int64_t step = -int64_t{stride};
      const int64_t clear_below = int64_t{width} * (height - 1);
      const int64_t clear_from = int64_t{width} * height + 2 * int64_t{halfwidth};
      const int64_t d = clear_below / step + 1;  // the first d past the luma rows
      if (d <= halfheight - 1 && d * step < clear_from) return -1;
    }
    const ptrdiff_t pairs = stride > width ? static_cast<ptrdiff_t>(stride) * height : luma;
    const auto convert = format == kFourCCNV12 ? I420ToNV12 : I420ToNV21;
    return convert(y, y_stride, u, u_stride, v, v_stride, dst_sample, stride, dst_sample + pairs,
                   stride, width, height);
  }
  // Three planes one after another; the V-first labels swap the chroma planes.
  auto planar = [&](auto convert, int chroma_width, int chroma_height, bool v_first) {
    uint8_t* first = chroma;
    uint8_t* second = chroma + static_cast<ptrdiff_t>(chroma_width) * chroma_height;
    uint8_t* dst_u = v_first ? second : first;
    uint8_t* dst_v = v_first ? first : second;
    return convert(y, y_stride, u, u_stride, v, v_stride, dst_sample, width, dst_u,
                   chroma_width, dst_v, chroma_width, width, height);
  };
  if (format == kFourCCI420 || format == kFourCCYU12 || format == kFourCCYV12) {
    return planar(I420Copy, halfwidth, halfheight, format == kFourCCYV12);
  }
  if (format == kFourCCI422 || format == kFourCCYV16) {
    return planar(I420ToI422, halfwidth, height, format == kFourCCYV16);
  }
  if (format == kFourCCI444 || format == kFourCCYV24) {
    return planar(I420ToI444, width, height, format == kFourCCYV24);
  }
  if (format == kFourCCI411) return planar(I420ToI411, quarterwidth, height, false);
  return -1;
}

}  // namespace yuv
