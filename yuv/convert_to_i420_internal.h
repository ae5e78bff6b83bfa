// The two-row ARGB scratch loop shared by the conversions to I420 that pass
// through ARGB (24- and 16-bit RGB, Bayer mosaics): each pair of source rows
// becomes two aligned ARGB rows, then one chroma row and two luma rows.
// Internal to yuv/.
#ifndef YUV_CONVERT_TO_I420_INTERNAL_H_
#define YUV_CONVERT_TO_I420_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <limits>

#include "yuv/cpu_id.h"
#include "yuv/planar_internal.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"
#include "yuv/row_scratch.h"

namespace yuv {

// For a negative *height: makes it positive, points the three planes of an
// I420 image at their last rows (chroma row (height + 1) / 2 - 1) and negates
// the strides, so the image is walked bottom-up. Does nothing otherwise.
// False when a stride to negate is INT_MIN: the call then fails.
template <typename T>
[[nodiscard]] inline bool FlipI420Planes(T** y, int* stride_y, T** u, int* stride_u, T** v,
                                         int* stride_v, int* height) {
  if (*height >= 0) return true;
  *height = -*height;
  const int halfheight = SubsampledSize(*height, 1);
  return WalkUpward(*y, *stride_y, *height) && WalkUpward(*u, *stride_u, halfheight) &&
         WalkUpward(*v, *stride_v, halfheight);
}

// Nothing more is needed before the rows are made.
struct RowsReady {
  bool operator()() const { return true; }
};

// make_row(source row index, ARGB row) fills one scratch row. Returns 0, or
// -1 with nothing written when the scratch rows cannot be allocated, a
// pair of them would lie more than INT_MAX bytes apart, or ready() (run
// once the scratch is had) fails.
template <typename MakeRow, typename Ready = RowsReady>
int ARGBRowsToI420(MakeRow make_row, int width, int height, uint8_t* dst_y, int dst_stride_y,
                   uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                   Ready ready = Ready()) {
  auto uv_row = ARGBToUVRow;
  auto y_row = ARGBToYRow;
  // The scratch rows are aligned; the luma rows are aligned when dst_y is.
  ChooseRow(&uv_row, Pattern::kA, kCpuHasSSSE3, 16, width, true, kARGBToUVRow_SSSE3);
  ChooseRow(&y_row, Pattern::kA, kCpuHasSSSE3, 16, width, Aligned16(dst_y, dst_stride_y),
            kARGBToYRow_SSSE3);
  // Formed in int, 4 * width wraps from 2^29 pixels on and the scratch rows
  // come out shorter than the pixels written into them; the pairs hand the
  // row size to the chroma row as its int stride, so with a pair to convert
  // a row past that range is refused.
  const int64_t row_size = (int64_t{width} * 4 + 15) & ~int64_t{15};
  if (height > 1 && row_size > std::numeric_limits<int>::max()) return -1;
  if (static_cast<uint64_t>(row_size) > (std::numeric_limits<size_t>::max() - 63) / 2) return -1;
  AlignedScratch scratch(static_cast<size_t>(row_size) * 2);
  if (!scratch.ok()) return -1;
  // What the rows need besides the scratch (a source taken aside), once the
  // scratch is had.
  if (!ready()) return -1;
  uint8_t* row0 = scratch.get();
  uint8_t* row1 = row0 + row_size;
  int y = 0;
  for (; y < height - 1; y += 2) {
    make_row(y, row0);
    make_row(y + 1, row1);
    uv_row(row0, static_cast<int>(row_size), dst_u, dst_v, width);
    y_row(row0, dst_y, width);
    y_row(row1, dst_y + dst_stride_y, width);
    dst_y += static_cast<ptrdiff_t>(dst_stride_y) * 2;
    dst_u += dst_stride_u;
    dst_v += dst_stride_v;
  }
  if (height & 1) {
    make_row(y, row0);
    uv_row(row0, 0, dst_u, dst_v, width);
    y_row(row0, dst_y, width);
  }
  return 0;
}

}  // namespace yuv

#endif  // YUV_CONVERT_TO_I420_INTERNAL_H_
