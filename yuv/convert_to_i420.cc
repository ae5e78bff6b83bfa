// Conversions into I420 from planar and semi-planar layouts: copies, chroma
// resampled by the plane scaler, and interleaved chroma split into two planes.
#include "yuv/convert_to_i420.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "yuv/convert_to_i420_internal.h"
#include "yuv/cpu_id.h"
#include "yuv/planar_internal.h"
#include "yuv/planar_functions.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"
#include "yuv/scale.h"

namespace yuv {

namespace {

int HalfSize(int v) { return SubsampledSize(v, 1); }

// A source of rows rows of row_bytes sharing bytes with an I420
// destination's planes (width x height, chroma halved; a negative height
// covers the same rows) is read from a copy: the planes were written over
// source rows, and the chroma after the luma, still to be read. False when
// the copy cannot be had.
[[nodiscard]] bool TakeAsideFromI420(SourceAside& aside, const uint8_t*& src, int& src_stride,
                                     int64_t row_bytes, int rows, const uint8_t* dst_y,
                                     int dst_stride_y, const uint8_t* dst_u, int dst_stride_u,
                                     const uint8_t* dst_v, int dst_stride_v, int width,
                                     int height) {
  if (height == std::numeric_limits<int>::min()) return true;  // refused where it is turned over
  const int rows_y = std::abs(height);
  const int halfwidth = HalfSize(width);
  const int halfheight = HalfSize(rows_y);
  return aside.Take(src, src_stride, dst_y, dst_stride_y, row_bytes, rows, false, width, rows_y) &&
         aside.Take(src, src_stride, dst_u, dst_stride_u, row_bytes, rows, false, halfwidth,
                    halfheight) &&
         aside.Take(src, src_stride, dst_v, dst_stride_v, row_bytes, rows, false, halfwidth,
                    halfheight);
}

// 4:2:2, 4:4:4 and 4:1:1 to 4:2:0: luma is scaled (a copy at equal sizes),
// chroma of src_chroma_width x height goes to half size in both directions.
int PlanarToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                 const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
                 uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                 int height, int src_chroma_width) {
  // A missing plane reached the scaler, which read or wrote through it.
  if (!src_y || !src_u || !src_v || !dst_y || !dst_u || !dst_v) return -1;
  if (NoRows(width) || NoRows(height) || src_chroma_width == 0) return -1;
  const int dst_width = std::abs(width);
  const int dst_height = std::abs(height);
  const int dst_chroma_width = HalfSize(dst_width);
  const int dst_chroma_height = HalfSize(dst_height);
  // Turned over here rather than by the scaler, which refuses a stride of
  // INT_MIN without a word: 0 said the image was converted.
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src_y, src_stride_y, height) || !WalkUpward(src_u, src_stride_u, height) ||
        !WalkUpward(src_v, src_stride_v, height)) {
      return -1;
    }
  }
  ScalePlane(src_y, src_stride_y, width, height, dst_y, dst_stride_y, dst_width, dst_height,
             kFilterBilinear);
  ScalePlane(src_u, src_stride_u, src_chroma_width, height, dst_u, dst_stride_u,
             dst_chroma_width, dst_chroma_height, kFilterBilinear);
  ScalePlane(src_v, src_stride_v, src_chroma_width, height, dst_v, dst_stride_v,
             dst_chroma_width, dst_chroma_height, kFilterBilinear);
  return 0;
}

// NV12, NV21 and M420: luma rows may alternate between two strides (M420
// keeps its chroma rows between luma row pairs); chroma is split into U, V.
int BiplanarToI420(const uint8_t* src_y, int src_stride_y0, int src_stride_y1,
                   const uint8_t* src_uv, int src_stride_uv, uint8_t* dst_y, int dst_stride_y,
                   uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                   int height) {
  if (!src_uv || !src_y || !dst_u || !dst_y || !dst_v || width <= 0 || NoRows(height)) return -1;
  // Luma rows one stride apart (not M420's, which takes its whole source
  // aside) and the chroma plane, each against the planes written.
  if (height == std::numeric_limits<int>::min()) return -1;  // no int turns it over
  const bool one_stride = src_stride_y0 == src_stride_y1;
  SourceAside y_aside, uv_aside;
  if ((one_stride &&
       !TakeAsideFromI420(y_aside, src_y, src_stride_y0, width, std::abs(height), dst_y, dst_stride_y,
                          dst_u, dst_stride_u, dst_v, dst_stride_v, width, height)) ||
      !TakeAsideFromI420(uv_aside, src_uv, src_stride_uv, 2 * int64_t{HalfSize(width)},
                         HalfSize(std::abs(height)), dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v,
                         dst_stride_v, width, height)) {
    return -1;
  }
  if (one_stride) src_stride_y1 = src_stride_y0;
  if (!FlipI420Planes(&dst_y, &dst_stride_y, &dst_u, &dst_stride_u, &dst_v, &dst_stride_v, &height)) {
    return -1;
  }
  int halfwidth = HalfSize(width);
  int halfheight = HalfSize(height);
  int luma_width = width;
  int luma_height = height;
  Coalesce(src_stride_y0 == width && src_stride_y1 == width && dst_stride_y == width, luma_width,
           luma_height, src_stride_y0, src_stride_y1, dst_stride_y);
  Coalesce(dst_stride_u == halfwidth && EqualsProduct(src_stride_uv, halfwidth, 2) &&
               dst_stride_v == halfwidth,
           halfwidth, halfheight, src_stride_uv, dst_stride_u, dst_stride_v);
  auto split = SplitUVRow;
  const bool uv_aligned =
      Aligned16(src_uv, src_stride_uv, dst_u, dst_stride_u, dst_v, dst_stride_v);
  ChooseRow(&split, Pattern::kA, kCpuHasSSE2, 16, halfwidth, uv_aligned, kSplitUVRow_SSE2);

  if (src_stride_y0 == src_stride_y1) {
    CopyPlane(src_y, src_stride_y0, dst_y, dst_stride_y, luma_width, luma_height);
  } else {
    auto copy = CopyRow;
    ChooseRow(&copy, Pattern::kD, kCpuHasX86, 4, luma_width, true, kCopyRow_X86);
    ChooseRow(&copy, Pattern::kD, kCpuHasSSE2, 32, luma_width,
              Aligned16(src_y, src_stride_y0, src_stride_y1, dst_y, dst_stride_y),
              kCopyRow_SSE2);
    ChooseRow(&copy, Pattern::kD, kCpuHasERMS, 1, luma_width, true, kCopyRow_ERMS);
    int y = 0;
    for (; y < luma_height - 1; y += 2) {
      copy(src_y, dst_y, luma_width);
      copy(src_y + src_stride_y0, dst_y + dst_stride_y, luma_width);
      src_y += src_stride_y0 + src_stride_y1;
      dst_y += static_cast<ptrdiff_t>(dst_stride_y) * 2;
    }
    if (y < luma_height) copy(src_y, dst_y, luma_width);
  }
  for (int y = 0; y < halfheight; ++y) {
    split(src_uv, dst_u, dst_v, halfwidth);
    src_uv += src_stride_uv;
    dst_u += dst_stride_u;
    dst_v += dst_stride_v;
  }
  return 0;
}

}  // namespace

int I420Copy(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
             const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
             uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
             int height) {
  if (!src_y || !src_u || !src_v || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height)) {
    return -1;
  }
  if (!FlipI420Planes(&src_y, &src_stride_y, &src_u, &src_stride_u, &src_v, &src_stride_v, &height)) {
    return -1;
  }
  const int halfwidth = HalfSize(width);
  const int halfheight = HalfSize(height);
  CopyPlane(src_y, src_stride_y, dst_y, dst_stride_y, width, height);
  CopyPlane(src_u, src_stride_u, dst_u, dst_stride_u, halfwidth, halfheight);
  CopyPlane(src_v, src_stride_v, dst_v, dst_stride_v, halfwidth, halfheight);
  return 0;
}

int I422ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  return PlanarToI420(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                      dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height,
                      SubsampledSize(width, 1));
}

int I444ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  return PlanarToI420(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                      dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height,
                      width);
}

int I411ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  return PlanarToI420(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                      dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height,
                      SubsampledSize(width, 2));
}

int I400ToI420(const uint8_t* src_y, int src_stride_y, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  if (!src_y || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src_y, src_stride_y, height)) return -1;
  }
  const int halfwidth = HalfSize(width);
  const int halfheight = HalfSize(height);
  CopyPlane(src_y, src_stride_y, dst_y, dst_stride_y, width, height);
  SetPlane(dst_u, dst_stride_u, halfwidth, halfheight, 128);
  SetPlane(dst_v, dst_stride_v, halfwidth, halfheight, 128);
  return 0;
}

int NV12ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv, int src_stride_uv,
               uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
               uint8_t* dst_v, int dst_stride_v, int width, int height) {
  return BiplanarToI420(src_y, src_stride_y, src_stride_y, src_uv, src_stride_uv, dst_y,
                        dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height);
}

int NV21ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu, int src_stride_vu,
               uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
               uint8_t* dst_v, int dst_stride_v, int width, int height) {
  // The first byte of each pair is V: hand the V plane over as "U".
  return BiplanarToI420(src_y, src_stride_y, src_stride_y, src_vu, src_stride_vu, dst_y,
                        dst_stride_y, dst_v, dst_stride_v, dst_u, dst_stride_u, width, height);
}

int M420ToI420(const uint8_t* src_m420, int src_stride_m420, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  // The luma rows alternate between one and two strides and the chroma rows
  // lie three apart; formed in int, those strides overflowed for rows more
  // than INT_MAX / 3 bytes apart, and such a layout is refused.
  if (!src_m420 || !RowFits(std::abs(int64_t{src_stride_m420}) * 3)) return -1;
  // A source sharing bytes with the planes written is read from a copy of
  // its groups of three rows (a last odd row's whole group).
  SourceAside aside;
  if (width > 0 && height != std::numeric_limits<int>::min() && dst_y && dst_u && dst_v) {
    const int rows = std::abs(height);
    if (!TakeAsideFromI420(aside, src_m420, src_stride_m420, width, 3 * (rows / 2 + (rows & 1)), dst_y,
                           dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height)) {
      return -1;
    }
  }
  return BiplanarToI420(src_m420, src_stride_m420, src_stride_m420 * 2,
                        src_m420 + static_cast<ptrdiff_t>(src_stride_m420) * 2,
                        src_stride_m420 * 3, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v,
                        dst_stride_v, width, height);
}

namespace {

// False for a height of INT_MIN, which no int can turn over, and for a
// stride of INT_MIN that a flip would negate.
[[nodiscard]] bool FlipSource(const uint8_t** src, int* src_stride, int* height) {
  if (*height == std::numeric_limits<int>::min()) return false;
  if (*height < 0) {
    *height = -*height;
    return WalkUpward(*src, *src_stride, *height);
  }
  return true;
}

// Family A: each source row becomes an ARGB scratch row first.
template <typename Fn>
int ThroughARGB(const uint8_t* src, int src_stride, uint8_t* dst_y, int dst_stride_y,
                uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                int height, Fn to_argb, int flag, int step, const VectorTiers<Fn>& tiers,
                int src_bpp) {
  if (!src || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height)) return -1;
  if (!FlipSource(&src, &src_stride, &height)) return -1;
  ChooseRow(&to_argb, Pattern::kA, flag, step, width, true, tiers);
  // Taken aside once the scratch rows are had, so that a conversion refused
  // for its scratch reads no pixel.
  SourceAside aside;
  return ARGBRowsToI420(
      [&](int y, uint8_t* argb) {
        to_argb(src + static_cast<ptrdiff_t>(y) * src_stride, argb, width);
      },
      width, height, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, [&] {
        return TakeAsideFromI420(aside, src, src_stride, int64_t{width} * src_bpp, height, dst_y,
                                 dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width,
                                 height);
      });
}

// Families B and C: chroma of each row pair, then the two luma rows; an odd
// last row pairs with itself.
template <typename UVFn, typename YFn>
int RowPairsToI420(const uint8_t* src, int src_stride, uint8_t* dst_y, int dst_stride_y,
                   uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                   int height, UVFn uv_row, YFn y_row) {
  int y = 0;
  for (; y < height - 1; y += 2) {
    uv_row(src, src_stride, dst_u, dst_v, width);
    y_row(src, dst_y, width);
    y_row(src + src_stride, dst_y + dst_stride_y, width);
    src += static_cast<ptrdiff_t>(src_stride) * 2;
    dst_y += static_cast<ptrdiff_t>(dst_stride_y) * 2;
    dst_u += dst_stride_u;
    dst_v += dst_stride_v;
  }
  if (height & 1) {
    uv_row(src, 0, dst_u, dst_v, width);
    y_row(src, dst_y, width);
  }
  return 0;
}

template <typename UVFn, typename YFn>
int FourBytesToI420(const uint8_t* src, int src_stride, uint8_t* dst_y, int dst_stride_y,
                    uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                    int width, int height, UVFn uv_row, const VectorTiers<UVFn>& uv_tiers,
                    YFn y_row, const VectorTiers<YFn>& y_tiers) {
  if (!src || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height)) return -1;
  if (!FlipSource(&src, &src_stride, &height)) return -1;
  SourceAside aside;
  if (!TakeAsideFromI420(aside, src, src_stride, int64_t{width} * 4, height, dst_y, dst_stride_y,
                         dst_u, dst_stride_u, dst_v, dst_stride_v, width, height)) {
    return -1;
  }
  const bool src_aligned = Aligned16(src, src_stride);
  ChooseRow(&uv_row, Pattern::kA, kCpuHasSSSE3, 16, width, src_aligned, uv_tiers);
  ChooseRow(&y_row, Pattern::kA, kCpuHasSSSE3, 16, width,
            src_aligned && Aligned16(dst_y, dst_stride_y), y_tiers);
  return RowPairsToI420(src, src_stride, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v,
                        dst_stride_v, width, height, uv_row, y_row);
}

template <typename UVFn, typename YFn>
int Packed422ToI420(const uint8_t* src, int src_stride, uint8_t* dst_y, int dst_stride_y,
                    uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                    int width, int height, UVFn uv_row, const VectorTiers<UVFn>& uv_tiers,
                    YFn y_row, const VectorTiers<YFn>& y_tiers) {
  // A missing plane was read or written through a null pointer; it is
  // refused with the conversion's own error (an empty image, which touches
  // no plane, still gives 0). Nothing else is checked: a width below 1
  // converts nothing.
  if (height != 0 && (!src || !dst_y || !dst_u || !dst_v)) return -1;
  if (!FlipSource(&src, &src_stride, &height)) return -1;
  // Each pixel pair's four bytes, a last odd pixel's pair whole.
  SourceAside aside;
  if (width > 0 &&
      !TakeAsideFromI420(aside, src, src_stride, 4 * (int64_t{width} / 2 + (width & 1)), height,
                         dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width,
                         height)) {
    return -1;
  }
  const bool src_aligned = Aligned16(src, src_stride);
  ChooseRow(&uv_row, Pattern::kA, kCpuHasSSE2, 16, width, src_aligned, uv_tiers);
  ChooseRow(&y_row, Pattern::kA, kCpuHasSSE2, 16, width,
            src_aligned && Aligned16(dst_y, dst_stride_y), y_tiers);
  return RowPairsToI420(src, src_stride, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v,
                        dst_stride_v, width, height, uv_row, y_row);
}

}  // namespace

#define YUV_THROUGH_ARGB(Name, Row, Flag, Step, Tiers, Bpp)                                     \
  int Name(const uint8_t* src, int src_stride, uint8_t* dst_y, int dst_stride_y,                \
           uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,       \
           int height) {                                                                        \
    return ThroughARGB(src, src_stride, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v,         \
                       dst_stride_v, width, height, Row, Flag, Step, Tiers, Bpp);                \
  }
YUV_THROUGH_ARGB(RGB24ToI420, RGB24ToARGBRow, kCpuHasSSSE3, 16, kRGB24ToARGBRow_SSSE3, 3)
YUV_THROUGH_ARGB(RAWToI420, RAWToARGBRow, kCpuHasSSSE3, 16, kRAWToARGBRow_SSSE3, 3)
YUV_THROUGH_ARGB(RGB565ToI420, RGB565ToARGBRow, kCpuHasSSE2, 8, kRGB565ToARGBRow_SSE2, 2)
YUV_THROUGH_ARGB(ARGB1555ToI420, ARGB1555ToARGBRow, kCpuHasSSE2, 8, kARGB1555ToARGBRow_SSE2, 2)
YUV_THROUGH_ARGB(ARGB4444ToI420, ARGB4444ToARGBRow, kCpuHasSSE2, 8, kARGB4444ToARGBRow_SSE2, 2)
#undef YUV_THROUGH_ARGB

#define YUV_ROWS_TO_I420(Name, Body, Order, Isa)                                                \
  int Name(const uint8_t* src, int src_stride, uint8_t* dst_y, int dst_stride_y,                \
           uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,       \
           int height) {                                                                        \
    return Body(src, src_stride, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, \
                width, height, Order##ToUVRow, k##Order##ToUVRow_##Isa, Order##ToYRow,           \
                k##Order##ToYRow_##Isa);                                                        \
  }
YUV_ROWS_TO_I420(ARGBToI420, FourBytesToI420, ARGB, SSSE3)
YUV_ROWS_TO_I420(BGRAToI420, FourBytesToI420, BGRA, SSSE3)
YUV_ROWS_TO_I420(ABGRToI420, FourBytesToI420, ABGR, SSSE3)
YUV_ROWS_TO_I420(RGBAToI420, FourBytesToI420, RGBA, SSSE3)
YUV_ROWS_TO_I420(YUY2ToI420, Packed422ToI420, YUY2, SSE2)
YUV_ROWS_TO_I420(UYVYToI420, Packed422ToI420, UYVY, SSE2)
#undef YUV_ROWS_TO_I420

int Q420ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_yuy2,
               int src_stride_yuy2, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
               int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width, int height) {
  if (!src_y || !src_yuy2 || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height)) return -1;
  if (!FlipI420Planes(&dst_y, &dst_stride_y, &dst_u, &dst_stride_u, &dst_v, &dst_stride_v, &height)) {
    return -1;
  }
  auto copy = CopyRow;
  ChooseRow(&copy, Pattern::kD, kCpuHasX86, 4, width, true, kCopyRow_X86);
  ChooseRow(&copy, Pattern::kD, kCpuHasSSE2, 32, width,
            Aligned16(src_y, src_stride_y, dst_y, dst_stride_y), kCopyRow_SSE2);
  ChooseRow(&copy, Pattern::kD, kCpuHasERMS, 1, width, true, kCopyRow_ERMS);
  auto uv_row = YUY2ToUV422Row;
  auto y_row = YUY2ToYRow;
  const bool yuy2_aligned = Aligned16(src_yuy2, src_stride_yuy2);
  ChooseRow(&uv_row, Pattern::kA, kCpuHasSSE2, 16, width, yuy2_aligned, kYUY2ToUV422Row_SSE2);
  ChooseRow(&y_row, Pattern::kA, kCpuHasSSE2, 16, width,
            yuy2_aligned && Aligned16(dst_y, dst_stride_y), kYUY2ToYRow_SSE2);
  int y = 0;
  for (; y < height - 1; y += 2) {
    copy(src_y, dst_y, width);
    src_y += src_stride_y;
    uv_row(src_yuy2, dst_u, dst_v, width);
    y_row(src_yuy2, dst_y + dst_stride_y, width);
    src_yuy2 += src_stride_yuy2;
    dst_y += static_cast<ptrdiff_t>(dst_stride_y) * 2;
    dst_u += dst_stride_u;
    dst_v += dst_stride_v;
  }
  if (height & 1) {
    copy(src_y, dst_y, width);
    uv_row(src_yuy2, dst_u, dst_v, width);
  }
  return 0;
}

}  // namespace yuv
