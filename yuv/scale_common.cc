// Filter reduction, 16.16 stepping and the vertical-only scaler shared by the
// plane and ARGB scalers.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "yuv/cpu_id.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"
#include "yuv/scale_internal.h"
#include "yuv/scale_row.h"
#include "yuv/row_scratch.h"

namespace yuv {

// Picks the filter, turns sizes into 16.16 start positions and steps, and runs the row loops that
// use them. ScaleStepsFit does the stepping arithmetic in 64 bits, so sizes can be refused before
// ScaleSlope narrows the same results to int. Both must work from the reduced filter, because the
// start positions depend on it. ScaleRowsFilterDown blends two source rows first and then samples
// columns, while ScaleRowsFilterUp samples columns first and blends the kept rows. PlaneColumns
// plans one column walk, which the enlarging loop then repeats for each source row it loads.
FilterMode ScaleFilterReduce(int src_width, int src_height, int dst_width, int dst_height,
                             FilterMode filtering) {
  // A value outside the four modes is point sampling, as the stepping takes
  // it: passed on, the paths that test for any filtering at all ran their
  // filters from point-sampling positions and read a pixel past the row.
  if (filtering < kFilterNone || filtering > kFilterBox) return kFilterNone;
  const int64_t sw = std::abs(static_cast<int64_t>(src_width));
  const int64_t sh = std::abs(static_cast<int64_t>(src_height));
  const int64_t dw = dst_width;
  const int64_t dh = dst_height;
  if (filtering == kFilterBox) {
    // Box only pays when an axis shrinks below half and none grows.
    if (dw * 2 >= sw && dh * 2 >= sh) filtering = kFilterBilinear;
    // An axis that keeps its size also ends box filtering: 100 x 100 to 40 x 90 stays box, but 100
    // x 100 to 40 x 100 becomes bilinear and then, in the next block, linear.
    if (dw >= sw || dh >= sh) filtering = kFilterBilinear;
  }
  if (filtering == kFilterBilinear) {
    if (sh == 1) filtering = kFilterLinear;
    // At these ratios a bilinear row position has no fraction, so blending adds nothing. For a
    // third, the step is 3.0 and the start 1.5 - 0.5 = 1.0, the middle row of each three.
    if (dh == sh || dh * 3 == sh) filtering = kFilterLinear;
    if (sw == 1) filtering = kFilterNone;
  }
  if (filtering == kFilterLinear) {
    if (sw == 1 || dw == sw || dw * 3 == sw) filtering = kFilterNone;
  }
  return filtering;
}

int FixedDiv_C(int num, int div) {
  return static_cast<int>((static_cast<int64_t>(num) << 16) / div);
}

int FixedDiv1_C(int num, int div) {
  // The extra 1 beyond 0x10000 keeps the last sample's right neighbour inside the row. For 4
  // pixels to 7 the step is 196607 / 6 = 32767, and the last position, 6 x 32767 = 196602, lies in
  // pixel 2 with neighbour 3. A step of 32768 would land on pixel 3 and need pixel 4. div must not
  // be 1.
  return static_cast<int>(((static_cast<int64_t>(num) << 16) - 0x00010001) / (div - 1));
}

int FixedDiv(int num, int div) { return FixedDiv_C(num, div); }

int FixedDiv1(int num, int div) { return FixedDiv1_C(num, div); }

namespace {

struct Slope {
  int64_t x = 0, y = 0, dx = 0, dy = 0;
};

// Half a step plus the offset s, with the sign of d mirrored. For a step of 2.0, s = -32768 gives
// 0.5, midway between pixels 0 and 1, and s = 0 gives 1.0, a whole pixel.
int64_t Center(int64_t d, int64_t s) { return d >= 0 ? (d >> 1) + s : -(((-d) >> 1) + s); }

int64_t Div64(int64_t num, int64_t div) { return (num << 16) / div; }
int64_t Div164(int64_t num, int64_t div) { return ((num << 16) - 0x00010001) / (div - 1); }

// ScaleSlope in 64 bits, so that ScaleStepsFit can see values that would not
// fit 32 bits. Starts from the caller's values (the "left unchanged" cases).
Slope ComputeSlope(int src_width, int src_height, int dst_width, int dst_height,
                   FilterMode filtering, Slope s) {
  const int64_t abs_w = std::abs(static_cast<int64_t>(src_width));
  const int64_t sh = src_height;
  // One-pixel destinations of very wide (tall) sources keep the division in
  // range by computing as if nothing shrank.
  int64_t dw = dst_width;
  int64_t dh = dst_height;
  // 32768 << 16 is 2^31, the first step that no longer fits an int. Using the source width as
  // divisor makes the step 1.0 instead.
  if (dst_width == 1 && src_width >= 32768) dw = src_width;
  if (dst_height == 1 && src_height >= 32768) dh = src_height;

  if (filtering == kFilterBox) {
    s.dx = Div64(abs_w, dw);
    s.dy = Div64(sh, dh);
    s.x = 0;
    s.y = 0;
  } else if (filtering == kFilterBilinear || filtering == kFilterLinear) {
    if (dw <= abs_w) {
      s.dx = Div64(abs_w, dw);
      s.x = Center(s.dx, -32768);
    } else if (dw > 1) {
      // Growing pins the first output to pixel 0 and spreads the rest up to the last pixel, unlike
      // the centred start above. The test for dw > 1 keeps the divisor dw - 1 from being zero.
      s.dx = Div164(abs_w, dw);
      s.x = 0;
    }
    if (filtering == kFilterLinear) {
      s.dy = Div64(sh, dh);
      // Linear filtering does not blend rows, so this start only has to select a whole row: no
      // half pixel is taken off, and a step of 3.0 starts at 1.5, which is row 1.
      s.y = s.dy >> 1;
    } else if (dh <= sh) {
      s.dy = Div64(sh, dh);
      s.y = Center(s.dy, -32768);
    } else if (dh > 1) {
      s.dy = Div164(sh, dh);
      s.y = 0;
    }
  } else {
    s.dx = Div64(abs_w, dw);
    s.dy = Div64(sh, dh);
    s.x = Center(s.dx, 0);
    s.y = Center(s.dy, 0);
  }
  if (src_width < 0) {
    // Runs after every mode has set its start, so the mirrored walk visits the same positions
    // backwards. Point sampling 4 pixels to 4 starts at 0.5 + 3 x 1.0 = 3.5 and reads pixels 3, 2,
    // 1, 0.
    s.x += (dw - 1) * s.dx;
    s.dx = -s.dx;
  }
  return s;
}

bool Fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

void ScaleSlope(int src_width, int src_height, int dst_width, int dst_height,
                FilterMode filtering, int* x, int* y, int* dx, int* dy) {
  Slope s{*x, *y, *dx, *dy};
  s = ComputeSlope(src_width, src_height, dst_width, dst_height, filtering, s);
  *x = static_cast<int>(s.x);
  *y = static_cast<int>(s.y);
  *dx = static_cast<int>(s.dx);
  *dy = static_cast<int>(s.dy);
}

bool ScaleStepsFit(int src_width, int src_height, int dst_width, int dst_height,
                   FilterMode filtering) {
  if (src_width == 0 || src_height == 0 || dst_width < 1 || dst_height < 1) return false;
  // INT_MIN has no positive counterpart in int, so taking the absolute height below would
  // overflow.
  if (src_width == std::numeric_limits<int>::min() ||
      src_height == std::numeric_limits<int>::min()) {
    return false;
  }
  filtering = ScaleFilterReduce(src_width, src_height, dst_width, dst_height, filtering);
  // The width keeps its sign because a mirrored start can overflow where a plain one does not:
  // 40000 pixels to 20000 has a step of 2.0, yet mirrored it starts near 40000 << 16, past 2^31.
  const Slope s = ComputeSlope(src_width, std::abs(src_height), dst_width, dst_height,
                               filtering, Slope{});
  return Fits32(s.x) && Fits32(s.y) && Fits32(s.dx) && Fits32(s.dy);
}

InterpolateRowFn ChooseInterpolateRow(int width_bytes, const void* src, ptrdiff_t src_stride,
                                      const void* dst, ptrdiff_t dst_stride) {
  InterpolateRowFn row = InterpolateRow;
  const bool aligned = Aligned16(src, src_stride, dst, dst_stride);
  ChooseRow(&row, Pattern::kA, kCpuHasSSE2, 16, width_bytes, aligned, kInterpolateRow_SSE2);
  ChooseRow(&row, Pattern::kA, kCpuHasSSSE3, 16, width_bytes, aligned, kInterpolateRow_SSSE3);
  return row;
}

void ScalePlaneVertical(int src_height, int dst_width, int dst_height, int src_stride,
                        int dst_stride, const uint8_t* src_argb, uint8_t* dst_argb, int x, int y,
                        int dy, int bpp, FilterMode filtering) {
  // Stops one unit short of the last row, so that the row after yy >> 16 is still among the
  // src_height rows counted from src. With 4 rows the limit is 196607: row 2, fraction 255. A
  // single row is held at position 0.
  const int64_t max_y = src_height > 1 ? static_cast<int64_t>(src_height - 1) * 65536 - 1 : 0;
  const uint8_t* src = src_argb + static_cast<ptrdiff_t>(x >> 16) * bpp;
  const int row_bytes = dst_width * bpp;
  const InterpolateRowFn interpolate =
      ChooseInterpolateRow(row_bytes, src, src_stride, dst_argb, dst_stride);
  int64_t pos = y;
  for (int j = 0; j < dst_height; ++j, pos += dy) {
    const int64_t yy = std::min(pos, max_y);
    const int fraction = filtering != kFilterNone ? static_cast<int>((yy >> 8) & 255) : 0;
    interpolate(dst_argb, src + static_cast<ptrdiff_t>(yy >> 16) * src_stride, src_stride,
                row_bytes, fraction);
    dst_argb += dst_stride;
  }
}

bool ScaleRowsFilterDown(const uint8_t* src, int src_stride, int src_height, int span_bytes,
                         uint8_t* dst, int dst_stride, int dst_width, int dst_height, int x,
                         int dx, int y, int dy, FilterMode filtering, ScaleColsFn cols) {
  // Here the limit is the last row itself, where the fraction is 0, so the row after it is given
  // no weight.
  const int64_t max_y = static_cast<int64_t>(src_height - 1) << 16;
  AlignedScratch buffer(static_cast<size_t>(span_bytes));
  if (!buffer.get()) return false;
  uint8_t* row = buffer.get();
  const InterpolateRowFn interpolate = ChooseInterpolateRow(span_bytes, src, src_stride, row, 0);
  int64_t pos_y = y;
  for (int j = 0; j < dst_height; ++j, dst += dst_stride) {
    pos_y = std::min(pos_y, max_y);
    const uint8_t* line = src + (pos_y >> 16) * src_stride;
    // Both branches sample from the same x, so src must already point at the first pixel of the
    // span and x must count from there.
    if (filtering == kFilterLinear) {
      cols(dst, line, dst_width, x, dx);
    } else {
      interpolate(row, line, src_stride, span_bytes, static_cast<int>((pos_y >> 8) & 255));
      cols(dst, row, dst_width, x, dx);
    }
    pos_y += dy;
  }
  return true;
}

PlaneColumns::PlaneColumns(ScaleColsFn cols, int dst_width, int x, int dx)
    : cols_(cols), dst_width_(dst_width), x_(x), dx_(dx), rest_x_(x) {
  // With nothing planned, columns_ stays 0 and rest_x_ stays x, so Run makes one kernel call for
  // the whole row. Kernels not named below end up the same way.
  if (dst_width < 16) return;
  if (cols == ScaleFilterCols_SSSE3) {
    PlanFilter();
  } else if ((cols == ScaleCols_C || cols == ScaleColsUp2_C) && TestCpuFlag(kCpuHasSSSE3)) {
    PlanPoint(cols == ScaleColsUp2_C);
  }
}

// ScaleCols_C samples src[(x + j * dx) >> 16], ScaleColsUp2_C src[j >> 1].
// Sixteen enlarging columns span at most 16 source bytes.
void PlaneColumns::PlanPoint(bool doubling) {
  if (!doubling && (x_ < 0 || dx_ <= 0 || dx_ >= 0x10000)) return;
  auto index = [&](int j) -> int64_t {
    return doubling ? j >> 1 : (int64_t{x_} + int64_t{j} * dx_) >> 16;
  };
  const int64_t last = index(dst_width_ - 1);
  const int whole = dst_width_ / 16;
  offsets_.reserve(whole);
  patterns_.reserve(static_cast<size_t>(whole) * 16);
  for (int b = 0; b < whole; ++b) {
    const int64_t first = index(16 * b);
    // A load must not pass the last sample. Doubling to 32 columns ends at source byte 15: block 0
    // loads bytes 0 to 15, but block 1 would load 8 to 23, so columns 16 to 31 are left to the
    // kernel.
    if (first + 15 > last) break;
    offsets_.push_back(static_cast<int32_t>(first));
    for (int k = 0; k < 16; ++k) patterns_.push_back(static_cast<uint8_t>(index(16 * b + k) - first));
    ++blocks_;
  }
  columns_ = 16 * blocks_;
  const int64_t rest = int64_t{x_} + int64_t{columns_} * dx_;
  // The kernel takes its start as an int, so a remainder that starts beyond that range cannot be
  // handed over and the whole plan is dropped.
  if (!doubling && rest > std::numeric_limits<int>::max()) {
    blocks_ = columns_ = 0;
    offsets_.clear();
    return;
  }
  rest_x_ = doubling ? x_ : static_cast<int>(rest);
  // The doubling kernel counts from its source pointer and not from x, so the pointer is what
  // moves. columns_ is a multiple of 16, which makes the half exact.
  rest_src_ = doubling ? columns_ / 2 : 0;
}

// ScaleFilterCols_SSSE3's walk: 32-bit positions wrapping as its own do, the
// pair (src[p >> 16], src[(p >> 16) + 1]) weighted (127 - f, f) with
// f = (p >> 9) & 0x7f. Its single-load test is kept: a block is prepared only
// while its load ends at or before the last column's left sample.
void PlaneColumns::PlanFilter() {
  const uint32_t step = static_cast<uint32_t>(dx_);
  // As unsigned, a negative step is huge, so this one test turns away mirrored walks as well as
  // steps of 1.0 or more.
  if (step >= 0x10000) return;
  filtered_ = true;
  const uint32_t start = static_cast<uint32_t>(x_);
  auto position = [&](int j) { return start + static_cast<uint32_t>(j) * step; };
  const uint32_t last = position(dst_width_ - 1) >> 16;
  const int whole = dst_width_ / 8;
  offsets_.reserve(whole);
  patterns_.reserve(static_cast<size_t>(whole) * 32);
  for (int b = 0; b < whole; ++b) {
    const uint32_t first = position(8 * b) >> 16;
    if (first + 15 > last) break;
    offsets_.push_back(static_cast<int32_t>(first));
    uint8_t pattern[32];
    for (int k = 0; k < 8; ++k) {
      const uint32_t p = position(8 * b + k);
      // The first 16 pattern bytes are load indices and the other 16 the matching weights, pair by
      // pair. In a block starting at byte 0, p = 0x18000 gives i = 1 and f = 64: bytes 1 and 2,
      // weighted 63 and 64.
      const uint8_t i = static_cast<uint8_t>((p >> 16) - first);
      const uint8_t f = static_cast<uint8_t>((p >> 9) & 0x7f);
      pattern[2 * k] = i;
      pattern[2 * k + 1] = static_cast<uint8_t>(i + 1);
      pattern[16 + 2 * k] = static_cast<uint8_t>(127 - f);
      pattern[16 + 2 * k + 1] = f;
    }
    patterns_.insert(patterns_.end(), pattern, pattern + 32);
    ++blocks_;
  }
  columns_ = 8 * blocks_;
  rest_x_ = static_cast<int>(position(columns_));
}

void PlaneColumns::Run(uint8_t* dst, const uint8_t* src) const {
  if (blocks_ > 0) {
    if (filtered_) {
      ScaleFilterColsBlocks_SSSE3(dst, src, blocks_, offsets_.data(), patterns_.data());
    } else {
      ScaleColsBlocks_SSSE3(dst, src, blocks_, offsets_.data(), patterns_.data());
    }
  }
  if (columns_ < dst_width_) {
    cols_(dst + columns_, src + rest_src_, dst_width_ - columns_, rest_x_, dx_);
  }
}

bool ScaleRowsFilterUp(const uint8_t* src, int src_stride, int src_height, uint8_t* dst,
                       int dst_stride, int dst_width, int dst_height, int bpp, int x, int dx,
                       int y, int dy, FilterMode filtering, ScaleColsFn cols) {
  const int64_t max_y = static_cast<int64_t>(src_height - 1) << 16;
  const int row_bytes = dst_width * bpp;
  const int row_size = RoundUp16(row_bytes);
  AlignedScratch ring(static_cast<size_t>(row_size) * 2);
  if (!ring.get()) return false;
  // The ring's rows are 16-byte aligned and row_size is a multiple of 16, so only the
  // destination's alignment is left to check.
  const InterpolateRowFn interpolate =
      ChooseInterpolateRow(row_bytes, nullptr, 0, dst, dst_stride);
  int64_t pos_y = std::min<int64_t>(y, max_y);
  int64_t lasty = pos_y >> 16;
  const uint8_t* next = src + lasty * src_stride;
  const PlaneColumns columns(cols, dst_width, x, dx);
  columns.Run(ring.get(), next);
  // The second ring row is the next source row unless the first is the last
  // (a clip of the ARGB scaler can start there; src_height > 1 alone read the
  // row past the end).
  if (lasty < src_height - 1) next += src_stride;
  columns.Run(ring.get() + row_size, next);
  next += src_stride;
  uint8_t* rowptr = ring.get();
  ptrdiff_t rowstride = row_size;
  for (int j = 0; j < dst_height; ++j, dst += dst_stride, pos_y += dy) {
    int64_t yi = pos_y >> 16;
    // With dy below 1.0 the row number rises by at most one per output row, so loading a single
    // row is enough to catch up.
    if (yi != lasty) {
      // Landing exactly on the last row counts as clamped too: the row after
      // it does not exist, and the output there uses the last row alone.
      if (pos_y >= max_y) {
        pos_y = max_y;
        yi = pos_y >> 16;
        // The ring already holds the last row as its second row. Loading it again over the older
        // one leaves both rows equal, so later positions past the end blend to the last row
        // whatever their fraction.
        next = src + yi * src_stride;
      }
      if (yi != lasty) {
        // The new row replaces the older one, and then the roles swap. With rows 0 and 1 held, row
        // 2 overwrites row 0, rowptr moves to row 1, and the negated stride leads from there to
        // row 2.
        columns.Run(rowptr, next);
        rowptr += rowstride;
        rowstride = -rowstride;
        lasty = yi;
        next += src_stride;
      }
    }
    if (filtering == kFilterLinear) {
      interpolate(dst, rowptr, 0, row_bytes, 0);
    } else {
      interpolate(dst, rowptr, rowstride, row_bytes, static_cast<int>((pos_y >> 8) & 255));
    }
  }
  return true;
}

}  // namespace yuv
