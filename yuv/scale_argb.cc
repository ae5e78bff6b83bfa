// The ARGB scaler. Its paths are driven by the 16.16 steps: whole even steps
// take the halving, quartering-box and stepping kernels, a step of exactly 1.0
// copies or scales rows only, and everything else filters (up or down) or
// point-samples.
#include <algorithm>
#include <cstdlib>

#include "yuv/cpu_id.h"
#include "yuv/planar_functions.h"
#include "yuv/planar_internal.h"
#include "yuv/scale.h"
#include "yuv/scale_internal.h"
#include "yuv/scale_row.h"
#include "yuv/row_scratch.h"

namespace yuv {

namespace {

using RowDownFn = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, int);
using RowStepFn = void (*)(const uint8_t*, ptrdiff_t, int, uint8_t*, int);

void ScaleARGBDown2(int dst_width, int dst_height, int src_stride, int dst_stride,
                    const uint8_t* src, uint8_t* dst, int x, int y, int dy,
                    FilterMode filtering) {
  const ptrdiff_t row_stride = static_cast<ptrdiff_t>(dy >> 16) * src_stride;
  // Point sampling has x on a whole odd pixel and a kernel that takes the
  // second pixel of each pair, hence the start one pixel to the left.
  const int col = filtering == kFilterNone ? (x >> 16) - 1 : (x >> 16);
  src += static_cast<ptrdiff_t>(y >> 16) * src_stride + static_cast<ptrdiff_t>(col) * 4;
  RowDownFn kernel = ScaleARGBRowDown2Box_C;
  if (filtering == kFilterNone) kernel = ScaleARGBRowDown2_C;
  if (filtering == kFilterLinear) kernel = ScaleARGBRowDown2Linear_C;
  if (TestCpuFlag(kCpuHasSSE2) && dst_width % 4 == 0 && IsAligned16(src) &&
      IsAligned16(row_stride) && IsAligned16(dst) && IsAligned16(ptrdiff_t{dst_stride})) {
    kernel = ScaleARGBRowDown2Box_SSE2;
    if (filtering == kFilterNone) kernel = ScaleARGBRowDown2_SSE2;
    if (filtering == kFilterLinear) kernel = ScaleARGBRowDown2Linear_SSE2;
  }
  const ptrdiff_t kernel_stride = filtering == kFilterLinear ? 0 : src_stride;
  for (int j = 0; j < dst_height; ++j, src += row_stride, dst += dst_stride) {
    kernel(src, kernel_stride, dst, dst_width);
  }
}

// Each output is a 4 x 4 average formed by two levels of rounded 2 x 2
// averages; needs a vertical step of at least 4.0 (four rows per output row).
bool ScaleARGBDown4Box(int dst_width, int dst_height, int src_stride, int dst_stride,
                       const uint8_t* src, uint8_t* dst, int x, int y, int dy) {
  src += static_cast<ptrdiff_t>(y >> 16) * src_stride + static_cast<ptrdiff_t>(x >> 16) * 4;
  const ptrdiff_t row_stride = static_cast<ptrdiff_t>(dy >> 16) * src_stride;
  // Two source pixels per output in each ring row, 8 x dst_width bytes: past
  // an int (2^28 outputs on) the stepping path serves instead.
  if (!RowFits(int64_t{dst_width} * 8 + 15)) return false;
  const int row_size = RoundUp16(dst_width * 8);
  AlignedScratch ring(static_cast<size_t>(row_size) * 2);
  if (!ring.get()) return false;
  RowDownFn kernel = ScaleARGBRowDown2Box_C;
  if (TestCpuFlag(kCpuHasSSE2) && dst_width % 4 == 0 && IsAligned16(src) &&
      IsAligned16(row_stride) && IsAligned16(dst) && IsAligned16(ptrdiff_t{dst_stride})) {
    kernel = ScaleARGBRowDown2Box_SSE2;
  }
  uint8_t* row0 = ring.get();
  uint8_t* row1 = row0 + row_size;
  for (int j = 0; j < dst_height; ++j, src += row_stride, dst += dst_stride) {
    kernel(src, src_stride, row0, dst_width * 2);
    kernel(src + static_cast<ptrdiff_t>(src_stride) * 2, src_stride, row1, dst_width * 2);
    kernel(row0, row_size, dst, dst_width);
  }
  return true;
}

void ScaleARGBDownStep(int dst_width, int dst_height, int src_stride, int dst_stride,
                       const uint8_t* src, uint8_t* dst, int x, int dx, int y, int dy,
                       FilterMode filtering) {
  const int col_step = dx >> 16;
  const ptrdiff_t row_stride = static_cast<ptrdiff_t>(dy >> 16) * src_stride;
  src += static_cast<ptrdiff_t>(y >> 16) * src_stride + static_cast<ptrdiff_t>(x >> 16) * 4;
  RowStepFn kernel = filtering == kFilterNone ? ScaleARGBRowDownStep_C : ScaleARGBRowDownStepBox_C;
  if (TestCpuFlag(kCpuHasSSE2) && dst_width % 4 == 0 && IsAligned16(dst) &&
      IsAligned16(ptrdiff_t{dst_stride})) {
    kernel = filtering == kFilterNone ? ScaleARGBRowDownStep_SSE2 : ScaleARGBRowDownStepBox_SSE2;
  }
  const ptrdiff_t kernel_stride = filtering == kFilterLinear ? 0 : src_stride;
  for (int j = 0; j < dst_height; ++j, src += row_stride, dst += dst_stride) {
    kernel(src, kernel_stride, col_step, dst, dst_width);
  }
}

ScaleColsFn ChooseARGBFilterCols(int src_width) {
  if (src_width >= 32768) return ScaleARGBFilterCols64_C;
  if (TestCpuFlag(kCpuHasSSSE3)) return ScaleARGBFilterCols_SSSE3;
  return ScaleARGBFilterCols_C;
}

// src_x0 is how many pixels a clip has moved src along the row (negative
// when mirrored); x counts from there.
bool ScaleARGBBilinearDown(int src_width, int src_height, int dst_width, int dst_height,
                           int src_stride, int dst_stride, const uint8_t* src, uint8_t* dst,
                           int x, int dx, int y, int dy, FilterMode filtering, int64_t src_x0) {
  // Blend only the span of each source row that the outputs touch, widened to
  // whole groups of 4 pixels but never past either end of the source row. The
  // span is bounded on the row itself, not from the moved src: bounded from
  // there, a clip's span ran up to its offset past the row's end (and, when
  // mirrored, before its start).
  const int64_t xlast = x + static_cast<int64_t>(dst_width - 1) * dx;
  const int64_t xl = (((std::min<int64_t>(x, xlast) >> 16) + src_x0) & ~int64_t{3}) - src_x0;
  int64_t xr = ((std::max<int64_t>(x, xlast) >> 16) + src_x0 + 5) & ~int64_t{3};
  xr = std::min<int64_t>(xr, src_width) - src_x0;
  // The blend counts the span's bytes in int: a span of 2^29 pixels or more
  // (a shrink of a source that wide) is refused.
  if (!RowFits((xr - xl) * 4)) return false;
  const int span_bytes = static_cast<int>((xr - xl) * 4);
  src += xl * 4;
  x = static_cast<int>(x - (xl << 16));
  return ScaleRowsFilterDown(src, src_stride, src_height, span_bytes, dst, dst_stride, dst_width,
                             dst_height, x, dx, y, dy, filtering,
                             ChooseARGBFilterCols(src_width));
}

void ScaleARGBSimple(int src_width, int dst_width, int dst_height, int src_stride,
                     int dst_stride, const uint8_t* src, uint8_t* dst, int x, int dx, int y,
                     int dy) {
  ScaleColsFn cols = ScaleARGBCols_C;
  if (src_width >= 32768) {
    cols = ScaleARGBCols64_C;
  } else if (TestCpuFlag(kCpuHasSSE2)) {
    cols = ScaleARGBCols_SSE2;
  }
  // Doubling writes source pixel j >> 1 to pixel j, the walk's own result only
  // for a step of exactly one half from within the first half pixel. Chosen
  // on dst_width = 2 x src_width, a clip (whose dst_width is its own) of that
  // width doubled pixels of a scale by another ratio.
  if (x <= 0x7fff && dx == 0x8000) {
    cols = ScaleARGBColsUp2_C;
    if (TestCpuFlag(kCpuHasSSE2) && dst_width % 8 == 0 && IsAligned16(src) &&
        IsAligned16(ptrdiff_t{src_stride}) && IsAligned16(dst) &&
        IsAligned16(ptrdiff_t{dst_stride})) {
      cols = ScaleARGBColsUp2_SSE2;
    }
  }
  int64_t pos_y = y;
  for (int j = 0; j < dst_height; ++j, dst += dst_stride, pos_y += dy) {
    cols(dst, src + (pos_y >> 16) * src_stride, dst_width, x, dx);
  }
}

}  // namespace

bool ScaleARGB(const uint8_t* src, int src_stride, int src_width, int src_height, uint8_t* dst,
               int dst_stride, int dst_width, int dst_height, int clip_x, int clip_y,
               int clip_width, int clip_height, FilterMode filtering) {
  filtering = ScaleFilterReduce(src_width, src_height, dst_width, dst_height, filtering);
  if (src_height < 0) {
    src_height = -src_height;
    if (!WalkUpward(src, src_stride, src_height)) return false;
  }
  // A source sharing bytes with the destination is read from a copy: the
  // paths below write destination rows over source rows they still read.
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, 4 * std::abs(int64_t{src_width}), src_height,
                  false, 4 * int64_t{dst_width}, dst_height)) {
    return false;
  }
  int x = 0, y = 0, dx = 0, dy = 0;
  ScaleSlope(src_width, src_height, dst_width, dst_height, filtering, &x, &y, &dx, &dy);
  src_width = std::abs(src_width);
  int64_t src_x0 = 0;
  if (clip_x) {
    const int64_t c = static_cast<int64_t>(clip_x) * dx;
    x += static_cast<int>(c & 0xffff);
    src_x0 = c >> 16;
    src += src_x0 * 4;
    dst += static_cast<ptrdiff_t>(clip_x) * 4;
  }
  int64_t src_y0 = 0;
  if (clip_y) {
    const int64_t c = static_cast<int64_t>(clip_y) * dy;
    y += static_cast<int>(c & 0xffff);
    src_y0 = c >> 16;
    src += src_y0 * src_stride;
    dst += static_cast<ptrdiff_t>(clip_y) * dst_stride;
  }
  // Every path counts a destination row's 4 x clip_width bytes in int (the
  // kernels' pixel offsets, the blend's row), which wrapped from 2^29 pixels
  // on: such a row is refused.
  if (!RowFits(int64_t{clip_width} * 4)) return false;
  if (((dx | dy) & 0xffff) == 0) {
    if (!dx || !dy) {
      filtering = kFilterNone;
    } else if (!(dx & 0x10000) && !(dy & 0x10000)) {
      if (dx == 0x20000) {
        ScaleARGBDown2(clip_width, clip_height, src_stride, dst_stride, src, dst, x, y, dy,
                       filtering);
        return true;
      }
      // The quartering box reads four rows per output row; a vertical step of
      // 2.0 would run two rows past the source, so it steps instead.
      if (dx == 0x40000 && filtering == kFilterBox && dy >= 0x40000) {
        if (ScaleARGBDown4Box(clip_width, clip_height, src_stride, dst_stride, src, dst, x, y,
                              dy)) {
          return true;
        }
      }
      ScaleARGBDownStep(clip_width, clip_height, src_stride, dst_stride, src, dst, x, dx, y, dy,
                        filtering);
      return true;
    } else if ((dx & 0x10000) && (dy & 0x10000)) {
      filtering = kFilterNone;
      if (dx == 0x10000 && dy == 0x10000) {
        // The copy refuses a row past int bytes, as the paths below do.
        return ARGBCopy(src + static_cast<ptrdiff_t>(y >> 16) * src_stride +
                            static_cast<ptrdiff_t>(x >> 16) * 4,
                        src_stride, dst, dst_stride, clip_width, clip_height) == 0;
      }
    }
  }
  if (dx == 0x10000 && (x & 0xffff) == 0) {
    ScalePlaneVertical(src_height, clip_width, clip_height, src_stride, dst_stride, src, dst, x, y,
                       dy, 4, filtering);
    return true;
  }
  // The filtering paths answer false when their scratch rows could not be
  // had (nothing is written): the scale is not done, and 0 said it was.
  if (filtering != kFilterNone && dy < 0x10000) {
    // The enlarging rows clamp to the last source row counted from src: after
    // a clip's move that is the rows left below it. Counted as the whole
    // height, a clip near the bottom blended rows past the source's end.
    const int rows_left = static_cast<int>(src_height - src_y0);
    return ScaleRowsFilterUp(src, src_stride, rows_left, dst, dst_stride, clip_width,
                             clip_height, 4, x, dx, y, dy, filtering,
                             ChooseARGBFilterCols(src_width));
  }
  if (filtering != kFilterNone) {
    return ScaleARGBBilinearDown(src_width, src_height, clip_width, clip_height, src_stride,
                                 dst_stride, src, dst, x, dx, y, dy, filtering, src_x0);
  }
  ScaleARGBSimple(src_width, clip_width, clip_height, src_stride, dst_stride, src, dst, x, dx, y,
                  dy);
  return true;
}

int ARGBScaleClip(const uint8_t* src_argb, int src_stride_argb, int src_width, int src_height,
                  uint8_t* dst_argb, int dst_stride_argb, int dst_width, int dst_height,
                  int clip_x, int clip_y, int clip_width, int clip_height,
                  FilterMode filtering) {
  if (!src_argb || !dst_argb || src_width == 0 || src_height == 0 || dst_width < 1 ||
      dst_height < 1 || clip_x < 0 || clip_y < 0 ||
      static_cast<int64_t>(clip_x) + clip_width > dst_width ||
      static_cast<int64_t>(clip_y) + clip_height > dst_height ||
      !ScaleStepsFit(src_width, src_height, dst_width, dst_height, filtering)) {
    return -1;
  }
  // An empty rectangle inside the destination is a valid clip with nothing
  // to write. So is one of negative width or height, which the paths below
  // would not take as empty: the straight copy reads a negative height as a
  // flip and writes |clip_height| rows from clip_y on (past the destination
  // when the clip starts near its end), and the step-4 box path sizes its
  // rows from the negative width (an allocation of nearly 2^64 bytes).
  if (clip_width <= 0 || clip_height <= 0) return 0;
  return ScaleARGB(src_argb, src_stride_argb, src_width, src_height, dst_argb, dst_stride_argb,
                   dst_width, dst_height, clip_x, clip_y, clip_width, clip_height, filtering)
             ? 0
             : -1;
}

int ARGBScale(const uint8_t* src_argb, int src_stride_argb, int src_width, int src_height,
              uint8_t* dst_argb, int dst_stride_argb, int dst_width, int dst_height,
              FilterMode filtering) {
  return ARGBScaleClip(src_argb, src_stride_argb, src_width, src_height, dst_argb,
                       dst_stride_argb, dst_width, dst_height, 0, 0, dst_width, dst_height,
                       filtering);
}

}  // namespace yuv
