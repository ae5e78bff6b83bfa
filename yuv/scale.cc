// The plane scaler and the I420 entry points built on it. ScalePlane picks one
// of ten paths from the sizes and the filter: copy, vertical only, the exact
// ratios 3/4, 1/2, 3/8 and 1/4, box averaging, bilinear up and down, and
// point sampling.
#include "yuv/scale.h"

#include <algorithm>
#include <cstdlib>

#include "yuv/cpu_id.h"
#include "yuv/planar_functions.h"
#include "yuv/planar_internal.h"
#include "yuv/scale_internal.h"
#include "yuv/scale_row.h"
#include "yuv/row_scratch.h"

namespace yuv {

namespace {

using RowDownFn = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, int);

void ScalePlaneDown2(int dst_width, int dst_height, int src_stride, int dst_stride,
                     const uint8_t* src, uint8_t* dst, FilterMode filtering) {
  const ptrdiff_t row_stride = static_cast<ptrdiff_t>(src_stride) * 2;
  RowDownFn kernel = ScaleRowDown2Box_C;
  ptrdiff_t kernel_stride = src_stride;
  if (filtering == kFilterNone) {
    // The kernel takes the odd columns; moving down one row takes the odd rows.
    src += src_stride;
    kernel = ScaleRowDown2_C;
    kernel_stride = 0;
  } else if (filtering == kFilterLinear) {
    kernel = ScaleRowDown2Linear_C;
    kernel_stride = 0;
  }
  if (TestCpuFlag(kCpuHasSSE2) && dst_width % 16 == 0) {
    const bool aligned = IsAligned16(src) &&
                         IsAligned16(filtering == kFilterNone ? 0 : ptrdiff_t{src_stride}) &&
                         IsAligned16(row_stride) && IsAligned16(dst) &&
                         IsAligned16(ptrdiff_t{dst_stride});
    if (filtering == kFilterNone) {
      kernel = aligned ? ScaleRowDown2_SSE2 : ScaleRowDown2_Unaligned_SSE2;
    } else if (filtering == kFilterLinear) {
      kernel = aligned ? ScaleRowDown2Linear_SSE2 : ScaleRowDown2Linear_Unaligned_SSE2;
    } else {
      kernel = aligned ? ScaleRowDown2Box_SSE2 : ScaleRowDown2Box_Unaligned_SSE2;
    }
  }
  for (int y = 0; y < dst_height; ++y, src += row_stride, dst += dst_stride) {
    kernel(src, kernel_stride, dst, dst_width);
  }
}

void ScalePlaneDown4(int dst_width, int dst_height, int src_stride, int dst_stride,
                     const uint8_t* src, uint8_t* dst, FilterMode filtering) {
  const ptrdiff_t row_stride = static_cast<ptrdiff_t>(src_stride) * 4;
  RowDownFn kernel = ScaleRowDown4Box_C;
  ptrdiff_t kernel_stride = filtering == kFilterBox ? src_stride : 0;
  if (filtering == kFilterNone) {
    src += static_cast<ptrdiff_t>(src_stride) * 2;
    kernel = ScaleRowDown4_C;
  }
  if (TestCpuFlag(kCpuHasSSE2) && dst_width % 8 == 0 && IsAligned16(row_stride) &&
      IsAligned16(src) && IsAligned16(filtering == kFilterNone ? 0 : ptrdiff_t{src_stride})) {
    kernel = filtering == kFilterNone ? ScaleRowDown4_SSE2 : ScaleRowDown4Box_SSE2;
  }
  for (int y = 0; y < dst_height; ++y, src += row_stride, dst += dst_stride) {
    kernel(src, kernel_stride, dst, dst_width);
  }
}

void ScalePlaneDown34(int dst_width, int dst_height, int src_stride, int dst_stride,
                      const uint8_t* src, uint8_t* dst, FilterMode filtering) {
  RowDownFn row0 = ScaleRowDown34_C;
  RowDownFn row1 = ScaleRowDown34_C;
  if (filtering != kFilterNone) {
    row0 = ScaleRowDown34_0_Box_C;
    row1 = ScaleRowDown34_1_Box_C;
  }
  if (TestCpuFlag(kCpuHasSSSE3) && dst_width % 24 == 0 && IsAligned16(src) &&
      IsAligned16(ptrdiff_t{src_stride})) {
    if (filtering == kFilterNone) {
      row0 = row1 = ScaleRowDown34_SSSE3;
    } else {
      row0 = ScaleRowDown34_0_Box_SSSE3;
      row1 = ScaleRowDown34_1_Box_SSSE3;
    }
  }
  const ptrdiff_t stride = src_stride;
  const ptrdiff_t filter_stride = filtering == kFilterLinear ? 0 : stride;
  int y = 0;
  for (; y < dst_height - 2; y += 3) {
    row0(src, filter_stride, dst, dst_width);
    dst += dst_stride;
    row1(src + stride, filter_stride, dst, dst_width);
    dst += dst_stride;
    // The third row is filtered upward: source rows 3 and 2, weighted 3:1.
    row0(src + stride * 3, -filter_stride, dst, dst_width);
    dst += dst_stride;
    src += stride * 4;
  }
  if (dst_height % 3 == 2) {
    row0(src, filter_stride, dst, dst_width);
    dst += dst_stride;
    row1(src + stride, 0, dst, dst_width);
  } else if (dst_height % 3 == 1) {
    row0(src, 0, dst, dst_width);
  }
}

void ScalePlaneDown38(int dst_width, int dst_height, int src_height, int src_stride,
                      int dst_stride, const uint8_t* src, uint8_t* dst, FilterMode filtering) {
  RowDownFn row3 = ScaleRowDown38_C;
  RowDownFn row2 = ScaleRowDown38_C;
  if (filtering != kFilterNone) {
    row3 = ScaleRowDown38_3_Box_C;
    row2 = ScaleRowDown38_2_Box_C;
  }
  if (TestCpuFlag(kCpuHasSSSE3) && dst_width % 24 == 0 && IsAligned16(src) &&
      IsAligned16(ptrdiff_t{src_stride})) {
    if (filtering == kFilterNone) {
      row3 = row2 = ScaleRowDown38_SSSE3;
    } else {
      row3 = ScaleRowDown38_3_Box_SSSE3;
      row2 = ScaleRowDown38_2_Box_SSSE3;
    }
  }
  const ptrdiff_t stride = src_stride;
  const ptrdiff_t filter_stride = filtering == kFilterLinear ? 0 : stride;
  // Source heights that are not a multiple of 8 leave the last group short:
  // a kernel whose rows would pass the last source row starts on the last row
  // and filters horizontally only, so nothing outside the source is read.
  int group_row = 0;
  auto run = [&](RowDownFn kernel, int offset, ptrdiff_t kstride, int rows) {
    const int avail = src_height - group_row;
    if (offset >= avail) offset = avail - 1;
    if (kstride != 0 && offset + rows > avail) kstride = 0;
    kernel(src + offset * stride, kstride, dst, dst_width);
    dst += dst_stride;
  };
  const int rows3 = filtering == kFilterNone ? 1 : 3;
  const int rows2 = filtering == kFilterNone ? 1 : 2;
  int y = 0;
  for (; y < dst_height - 2; y += 3) {
    run(row3, 0, filter_stride, rows3);
    run(row3, 3, filter_stride, rows3);
    run(row2, 6, filter_stride, rows2);
    src += stride * 8;
    group_row += 8;
  }
  if (dst_height % 3 == 2) {
    run(row3, 0, filter_stride, rows3);
    run(row3, 3, 0, 1);
  } else if (dst_height % 3 == 1) {
    run(row3, 0, 0, 1);
  }
}

void ReverseRow(uint8_t* row, int width) { std::reverse(row, row + width); }

// Box averaging. A mirrored source is averaged as the unmirrored one and each
// output row reversed, so every output is the mean of a real source box.
bool ScalePlaneBox(int src_width, int src_height, int dst_width, int dst_height, int src_stride,
                   int dst_stride, const uint8_t* src, uint8_t* dst) {
  const bool mirror = src_width < 0;
  src_width = std::abs(src_width);
  int x = 0, y = 0, dx = 0, dy = 0;
  ScaleSlope(src_width, src_height, dst_width, dst_height, kFilterBox, &x, &y, &dx, &dy);
  const int64_t max_y = static_cast<int64_t>(src_height) << 16;
  int64_t pos_y = y;
  if (src_width % 16 != 0) {
    for (int j = 0; j < dst_height; ++j, dst += dst_stride) {
      const int64_t iy = pos_y >> 16;
      pos_y = std::min(pos_y + dy, max_y);
      const int64_t boxheight = (pos_y >> 16) - iy;
      const uint8_t* rows = src + iy * src_stride;
      int64_t pos_x = x;
      for (int i = 0; i < dst_width; ++i) {
        const int64_t ix = pos_x >> 16;
        pos_x += dx;
        const int64_t boxwidth = (pos_x >> 16) - ix;
        uint64_t sum = 0;
        for (int64_t r = 0; r < boxheight; ++r) {
          const uint8_t* p = rows + r * src_stride + ix;
          for (int64_t c = 0; c < boxwidth; ++c) sum += p[c];
        }
        const uint64_t area = static_cast<uint64_t>(boxwidth * boxheight);
        dst[i] = static_cast<uint8_t>(area ? sum / area : 0);
      }
      if (mirror) ReverseRow(dst, dst_width);
    }
    return true;
  }
  AlignedScratch sums(static_cast<size_t>(src_width) * 2);
  if (!sums.get()) return false;
  uint16_t* row = reinterpret_cast<uint16_t*>(sums.get());
  void (*add_rows)(const uint8_t*, ptrdiff_t, uint16_t*, int, int) = ScaleAddRows_C;
  if (TestCpuFlag(kCpuHasSSE2) && IsAligned16(src) && IsAligned16(ptrdiff_t{src_stride})) {
    add_rows = ScaleAddRows_SSE2;
  }
  void (*add_cols)(int, int, int, int, const uint16_t*, uint8_t*) =
      (dx & 0xffff) ? ScaleAddCols2_C : ScaleAddCols1_C;
  for (int j = 0; j < dst_height; ++j, dst += dst_stride) {
    const int64_t iy = pos_y >> 16;
    pos_y = std::min(pos_y + dy, max_y);
    const int boxheight = static_cast<int>((pos_y >> 16) - iy);
    add_rows(src + iy * src_stride, src_stride, row, src_width, boxheight);
    add_cols(dst_width, boxheight, x, dx, row, dst);
    if (mirror) ReverseRow(dst, dst_width);
  }
  return true;
}

ScaleColsFn ChooseFilterCols(int abs_src_width) {
  if (abs_src_width >= 32768) return ScaleFilterCols64_C;
  if (TestCpuFlag(kCpuHasSSSE3)) return ScaleFilterCols_SSSE3;
  return ScaleFilterCols_C;
}

bool ScalePlaneBilinearDown(int src_width, int src_height, int dst_width, int dst_height,
                            int src_stride, int dst_stride, const uint8_t* src, uint8_t* dst,
                            FilterMode filtering) {
  int x = 0, y = 0, dx = 0, dy = 0;
  ScaleSlope(src_width, src_height, dst_width, dst_height, filtering, &x, &y, &dx, &dy);
  src_width = std::abs(src_width);
  return ScaleRowsFilterDown(src, src_stride, src_height, src_width, dst, dst_stride, dst_width,
                      dst_height, x, dx, y, dy, filtering, ChooseFilterCols(src_width));
}

bool ScalePlaneBilinearUp(int src_width, int src_height, int dst_width, int dst_height,
                          int src_stride, int dst_stride, const uint8_t* src, uint8_t* dst,
                          FilterMode filtering) {
  int x = 0, y = 0, dx = 0, dy = 0;
  ScaleSlope(src_width, src_height, dst_width, dst_height, filtering, &x, &y, &dx, &dy);
  src_width = std::abs(src_width);
  ScaleColsFn cols = ChooseFilterCols(src_width);
  if (filtering == kFilterNone) {
    cols = (dst_width == 2 * src_width && x <= 0x7fff) ? ScaleColsUp2_C : ScaleCols_C;
  }
  return ScaleRowsFilterUp(src, src_stride, src_height, dst, dst_stride, dst_width, dst_height, 1, x,
                    dx, y, dy, filtering, cols);
}

void ScalePlaneSimple(int src_width, int src_height, int dst_width, int dst_height,
                      int src_stride, int dst_stride, const uint8_t* src, uint8_t* dst) {
  int x = 0, y = 0, dx = 0, dy = 0;
  ScaleSlope(src_width, src_height, dst_width, dst_height, kFilterNone, &x, &y, &dx, &dy);
  src_width = std::abs(src_width);
  // Twice the width in 64 bits: a source of INT_MAX (or, for its chroma, past
  // 2^30) columns sampled down to one pixel overflowed an int here.
  const ScaleColsFn cols =
      (dst_width == int64_t{2} * src_width && x <= 0x7fff) ? ScaleColsUp2_C : ScaleCols_C;
  const PlaneColumns columns(cols, dst_width, x, dx);
  int64_t pos_y = y;
  for (int j = 0; j < dst_height; ++j, dst += dst_stride, pos_y += dy) {
    columns.Run(dst, src + (pos_y >> 16) * src_stride);
  }
}

// Formed wide: v + 1 overflowed for INT_MAX and 1 - v for INT_MIN.
int HalfSize(int v) {
  const int64_t w = v;
  return static_cast<int>(w >= 0 ? (w + 1) >> 1 : -((1 - w) >> 1));
}

// ScalePlane, false when a path's scratch rows could not be had or a source
// to turn over has a stride of INT_MIN (nothing is written then).
bool ScalePlaneRows(const uint8_t* src, int src_stride, int src_width, int src_height,
                    uint8_t* dst, int dst_stride, int dst_width, int dst_height,
                    FilterMode filtering) {
  filtering = ScaleFilterReduce(src_width, src_height, dst_width, dst_height, filtering);
  if (src_height < 0) {
    src_height = -src_height;
    if (!WalkUpward(src, src_stride, src_height)) return false;
  }
  // A source sharing bytes with the destination is read from a copy: the
  // paths below write destination rows over source rows they still read.
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, std::abs(int64_t{src_width}), src_height, false,
                  dst_width, dst_height)) {
    return false;
  }
  if (dst_width == src_width && dst_height == src_height) {
    CopyPlane(src, src_stride, dst, dst_stride, dst_width, dst_height);
    return true;
  }
  if (dst_width == src_width) {
    // Height changes only; this path starts at row 0 without centring.
    ScalePlaneVertical(src_height, dst_width, dst_height, src_stride, dst_stride, src, dst, 0, 0,
                       FixedDiv(src_height, dst_height), 1, filtering);
    return true;
  }
  const int64_t sw = src_width;  // signed: a mirrored source never matches a ratio
  const int64_t sh = src_height;
  const int64_t dw = dst_width;
  const int64_t dh = dst_height;
  if (dw <= std::abs(sw) && dh <= sh) {
    if (4 * dw == 3 * sw && 4 * dh == 3 * sh) {
      ScalePlaneDown34(dst_width, dst_height, src_stride, dst_stride, src, dst, filtering);
      return true;
    }
    if (2 * dw == sw && 2 * dh == sh) {
      ScalePlaneDown2(dst_width, dst_height, src_stride, dst_stride, src, dst, filtering);
      return true;
    }
    if (8 * dw == 3 * sw && dh == (3 * sh + 7) / 8) {
      ScalePlaneDown38(dst_width, dst_height, src_height, src_stride, dst_stride, src, dst,
                       filtering);
      return true;
    }
    if (sw == 4 * dw && sh == 4 * dh && filtering != kFilterBilinear) {
      ScalePlaneDown4(dst_width, dst_height, src_stride, dst_stride, src, dst, filtering);
      return true;
    }
  }
  if (filtering == kFilterBox && 2 * dh < sh) {
    return ScalePlaneBox(src_width, src_height, dst_width, dst_height, src_stride, dst_stride, src,
                         dst);
  }
  if (filtering != kFilterNone && dh > sh) {
    return ScalePlaneBilinearUp(src_width, src_height, dst_width, dst_height, src_stride,
                                dst_stride, src, dst, filtering);
  }
  if (filtering != kFilterNone) {
    return ScalePlaneBilinearDown(src_width, src_height, dst_width, dst_height, src_stride,
                                  dst_stride, src, dst, filtering);
  }
  ScalePlaneSimple(src_width, src_height, dst_width, dst_height, src_stride, dst_stride, src,
                   dst);
  return true;
}

}  // namespace

void ScalePlane(const uint8_t* src, int src_stride, int src_width, int src_height, uint8_t* dst,
                int dst_stride, int dst_width, int dst_height, FilterMode filtering) {
  // Sides it cannot step through (a source side of 0 or INT_MIN, whose
  // mirror negation overflowed, an empty destination, steps past 16.16) are
  // left undone, as I420Scale refuses them.
  if (!ScaleStepsFit(src_width, src_height, dst_width, dst_height, filtering)) return;
  (void)ScalePlaneRows(src, src_stride, src_width, src_height, dst, dst_stride, dst_width,
                       dst_height, filtering);
}

int I420Scale(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
              const uint8_t* src_v, int src_stride_v, int src_width, int src_height,
              uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
              int dst_stride_v, int dst_width, int dst_height, FilterMode filtering) {
  if (!src_y || !src_u || !src_v || !dst_y || !dst_u || !dst_v || src_width == 0 ||
      src_height == 0 || dst_width < 1 || dst_height < 1) {
    return -1;
  }
  const int src_halfwidth = HalfSize(src_width);
  int src_halfheight = HalfSize(src_height);
  const int dst_halfwidth = HalfSize(dst_width);
  const int dst_halfheight = HalfSize(dst_height);
  if (!ScaleStepsFit(src_width, src_height, dst_width, dst_height, filtering) ||
      !ScaleStepsFit(src_halfwidth, src_halfheight, dst_halfwidth, dst_halfheight, filtering)) {
    return -1;
  }
  // The three planes are turned over here, so that a chroma stride of
  // INT_MIN is refused before the Y plane is scaled (the plane scaler would
  // refuse it only after).
  if (src_height < 0) {
    src_height = -src_height;
    src_halfheight = -src_halfheight;
    if (!WalkUpward(src_y, src_stride_y, src_height) ||
        !WalkUpward(src_u, src_stride_u, src_halfheight) ||
        !WalkUpward(src_v, src_stride_v, src_halfheight)) {
      return -1;
    }
  }
  // A chroma source sharing bytes with a plane written before it is read
  // (the Y plane, and for V the U plane) is read from a copy: an image
  // enlarged onto its own planes wrote its Y rows over its chroma first.
  // Each plane's own destination is checked as it is scaled.
  SourceAside u_aside, v_aside_y, v_aside_u;
  const int64_t src_chroma_bytes = std::abs(int64_t{src_halfwidth});
  if (!u_aside.Take(src_u, src_stride_u, dst_y, dst_stride_y, src_chroma_bytes, src_halfheight, false,
                    dst_width, dst_height) ||
      !v_aside_y.Take(src_v, src_stride_v, dst_y, dst_stride_y, src_chroma_bytes, src_halfheight,
                      false, dst_width, dst_height) ||
      !v_aside_u.Take(src_v, src_stride_v, dst_u, dst_stride_u, src_chroma_bytes, src_halfheight,
                      false, dst_halfwidth, dst_halfheight)) {
    return -1;
  }
  // A plane whose scratch rows could not be had is not scaled: the image is
  // not done, and 0 said it was.
  const bool done =
      ScalePlaneRows(src_y, src_stride_y, src_width, src_height, dst_y, dst_stride_y, dst_width,
                     dst_height, filtering) &&
      ScalePlaneRows(src_u, src_stride_u, src_halfwidth, src_halfheight, dst_u, dst_stride_u,
                     dst_halfwidth, dst_halfheight, filtering) &&
      ScalePlaneRows(src_v, src_stride_v, src_halfwidth, src_halfheight, dst_v, dst_stride_v,
                     dst_halfwidth, dst_halfheight, filtering);
  return done ? 0 : -1;
}

int Scale(const uint8_t* src_y, const uint8_t* src_u, const uint8_t* src_v, int src_stride_y,
          int src_stride_u, int src_stride_v, int src_width, int src_height, uint8_t* dst_y,
          uint8_t* dst_u, uint8_t* dst_v, int dst_stride_y, int dst_stride_u, int dst_stride_v,
          int dst_width, int dst_height, bool interpolate) {
  return I420Scale(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, src_width,
                   src_height, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v,
                   dst_width, dst_height, interpolate ? kFilterBox : kFilterNone);
}

int ScaleOffset(const uint8_t* src, int src_width, int src_height, uint8_t* dst, int dst_width,
                int dst_height, int dst_yoffset, bool interpolate) {
  if (!src || !dst || src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1 ||
      dst_yoffset < 0 || dst_yoffset >= dst_height) {
    return -1;
  }
  dst_yoffset &= ~1;
  const int src_halfwidth = HalfSize(src_width);
  const int src_halfheight = HalfSize(src_height);
  const int dst_halfwidth = HalfSize(dst_width);
  const int dst_halfheight = HalfSize(dst_height);
  // Formed wide: twice an offset past 2^30 overflowed int (it is refused below as
  // a height under 1).
  const int aheight = static_cast<int>(int64_t{dst_height} - int64_t{dst_yoffset} * 2);
  const ptrdiff_t src_luma = static_cast<ptrdiff_t>(src_width) * src_height;
  const ptrdiff_t dst_luma = static_cast<ptrdiff_t>(dst_width) * dst_height;
  const ptrdiff_t dst_chroma_skip = static_cast<ptrdiff_t>(dst_yoffset >> 1) * dst_halfwidth;
  const uint8_t* src_u = src + src_luma;
  const uint8_t* src_v = src_u + static_cast<ptrdiff_t>(src_halfwidth) * src_halfheight;
  uint8_t* dst_y = dst + static_cast<ptrdiff_t>(dst_yoffset) * dst_width;
  uint8_t* dst_u = dst + dst_luma + dst_chroma_skip;
  uint8_t* dst_v =
      dst + dst_luma + static_cast<ptrdiff_t>(dst_halfwidth) * dst_halfheight + dst_chroma_skip;
  return I420Scale(src, src_width, src_u, src_halfwidth, src_v, src_halfwidth, src_width,
                   src_height, dst_y, dst_width, dst_u, dst_halfwidth, dst_v, dst_halfwidth,
                   dst_width, aheight, interpolate ? kFilterBox : kFilterNone);
}

}  // namespace yuv
