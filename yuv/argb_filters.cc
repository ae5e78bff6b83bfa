#include "yuv/argb_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "yuv/planar_internal.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"
#include "yuv/row_scratch.h"

namespace yuv {

namespace {

using CumulativeSumRow = decltype(&ComputeCumulativeSumRow);
using AverageRow = decltype(&CumulativeSumToAverageRow);

CumulativeSumRow ChooseCumulativeSumRow() {
  CumulativeSumRow row = ComputeCumulativeSumRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 1, 1, true,
            kComputeCumulativeSumRow_SSE2);
  return row;
}

void ComputeCumulativeSum(const uint8_t* src, int src_stride, int32_t* cumsum,
                          int cumsum_stride, int width, int height,
                          CumulativeSumRow row) {
  std::memset(cumsum, 0, static_cast<size_t>(width) * 4 * sizeof(int32_t));
  const int32_t* previous = cumsum;
  for (int y = 0; y < height; ++y) {
    row(src, cumsum, previous, width);
    previous = cumsum;
    cumsum += cumsum_stride;
    src += src_stride;
  }
}

}  // namespace

int ARGBComputeCumulativeSum(const uint8_t* src, int src_stride,
                             int32_t* cumsum, int cumsum_stride, int width,
                             int height) {
  if (!src || !cumsum || width <= 0 || height <= 0) return -1;
  // The rows index 4 x width sums and bytes in int, which wrapped from 2^29
  // pixels on; rows closer than 4 x width values overlap, and each integral
  // row overwrote the sums of the row above before reading them.
  if (!RowFits(int64_t{width} * 4)) return -1;
  if (height > 1 && std::abs(int64_t{cumsum_stride}) < int64_t{width} * 4)
    return -1;
  // Sums written over the image they add up covered pixels not read yet:
  // an image sharing bytes with the sums goes aside.
  SourceAside aside;
  if (int64_t{cumsum_stride} * 4 <= std::numeric_limits<int>::max() &&
      int64_t{cumsum_stride} * 4 >= std::numeric_limits<int>::min() &&
      !aside.Take(src, src_stride, reinterpret_cast<const uint8_t*>(cumsum), cumsum_stride * 4,
                  int64_t{width} * 4, height, false, int64_t{width} * 16, height)) {
    return -1;
  }
  ComputeCumulativeSum(src, src_stride, cumsum, cumsum_stride, width, height,
                       ChooseCumulativeSumRow());
  return 0;
}

int ARGBBlur(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
             int32_t* cumsum, int cumsum_stride, int width, int height,
             int radius) {
  if (!src || !dst || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  radius = std::min(radius, height);
  radius = std::min(radius, width / 2 - 1);
  if (radius <= 0) return -1;
  // Each blurred row is written once the rows below it that its boxes reach
  // are summed, so the image works onto itself row for row; a destination
  // laid over other source rows (moved, turned over, another stride)
  // covered rows still to be summed, and such a source goes aside.
  SourceAside aside, ring_aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, int64_t{width} * 4, height, true)) return -1;
  if (height == 1) {
    // Every box of a one-row image is empty (the first row only bounds the
    // integral differences), so its area would be 0.
    std::memcpy(dst, src, static_cast<size_t>(width) * 4);
    return 0;
  }
  // The kernels index a row's 4 x width bytes and sums in int (wrapped from
  // 2^29 pixels on), and a ring stride below 4 x width values made each new
  // integral row overwrite the next one and the last run past the buffer. A
  // missing buffer was written through a null pointer.
  if (!cumsum || !RowFits(int64_t{width} * 4) || cumsum_stride < width * 4) return -1;
  // A box sum is a difference of wrapping 32-bit sums, read as a signed
  // value: it is exact only while it stays below 2^31, that is for boxes of
  // at most 2^31 / 255 pixels. A larger box (a white 2904 x 2904 image at
  // radius 1451) read its sum as negative and came out black. A box spans
  // at most 2 x radius + 1 columns and rows and never the first column or
  // row, which only bound the differences; a blur whose largest box passes
  // the bound is refused.
  constexpr int64_t kMaxBoxPixels = std::numeric_limits<int32_t>::max() / 255;
  const int64_t box_columns = std::min(2 * int64_t{radius} + 1, int64_t{width} - 1);
  const int64_t box_rows = std::min(2 * int64_t{radius} + 1, int64_t{height} - 1);
  if (box_columns * box_rows > kMaxBoxPixels) return -1;
  // The ring of sums laid over the image overwrote rows not summed yet:
  // an image sharing bytes with it goes aside.
  if (int64_t{cumsum_stride} * 4 <= std::numeric_limits<int>::max() &&
      !ring_aside.Take(src, src_stride, reinterpret_cast<const uint8_t*>(cumsum), cumsum_stride * 4,
                       int64_t{width} * 4, height, false, int64_t{width} * 16, 2 * radius + 2)) {
    return -1;
  }
  const CumulativeSumRow sum_row = ChooseCumulativeSumRow();
  AverageRow average = CumulativeSumToAverageRow;
  ChooseRow(&average, Pattern::kD, kCpuHasSSE2, 1, 1, true,
            kCumulativeSumToAverageRow_SSE2);

  ComputeCumulativeSum(src, src_stride, cumsum, cumsum_stride, width, radius,
                       sum_row);
  src += static_cast<ptrdiff_t>(radius) * src_stride;
  const ptrdiff_t ring_stride = cumsum_stride;
  int32_t* const ring_end = cumsum + (2 * radius + 2) * ring_stride;
  int32_t* bottom = cumsum + (radius - 1) * ring_stride;
  const int32_t* top = cumsum;

  for (int y = 0; y < height; ++y) {
    const int top_y = std::max(y - radius - 1, 0);
    const int bottom_y = std::min(y + radius, height - 1);
    const int rows = bottom_y - top_y;
    int area = radius * rows;
    int box_width = radius * 4;
    if (top_y != 0) {
      top += ring_stride;
      if (top >= ring_end) top = cumsum;
    }
    if (y + radius < height) {
      const int32_t* previous = bottom;
      bottom += ring_stride;
      if (bottom >= ring_end) bottom = cumsum;
      sum_row(src, bottom, previous, width);
      src += src_stride;
    }
    int x = 0;
    for (; x <= radius; ++x) {
      average(top, bottom, box_width, area, dst + 4 * x, 1);
      area += rows;
      box_width += 4;
    }
    const int middle = width - 2 * radius - 1;
    average(top, bottom, box_width, area, dst + 4 * x, middle);
    for (x += middle; x < width; ++x) {
      area -= rows;
      box_width -= 4;
      const ptrdiff_t column = 4 * static_cast<ptrdiff_t>(x - radius - 1);
      average(top + column, bottom + column, box_width, area, dst + 4 * x, 1);
    }
    dst += dst_stride;
  }
  return 0;
}

int ARGBSobelCommon(const uint8_t* src, int src_stride, uint8_t* dst,
                    int dst_stride, int width, int height,
                    SobelOutputRowFn output) {
  // The green and edge rows index a row's 4 x width bytes in int, which
  // wrapped from 2^29 pixels on: such a row is refused.
  if (!src || !dst || width <= 0 || NoRows(height) || !RowFits(int64_t{width} * 4))
    return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  // Each edge row is written once the source row below it is read, so the
  // image works onto itself row for row; a destination laid over other
  // source rows (moved, turned over, another stride) covered rows still to
  // be read, and such a source goes aside.
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, int64_t{width} * 4, height, true)) return -1;
  using GreenRow = decltype(&ARGBToBayerGGRow);
  GreenRow green = ARGBToBayerGGRow;
  const bool aligned = Aligned16(src, src_stride);
  ChooseRow(&green, Pattern::kB, kCpuHasSSE2, 8, width, aligned,
            kARGBToBayerGGRow_SSE2);
  ChooseRow(&green, Pattern::kB, kCpuHasSSSE3, 8, width, aligned,
            kARGBToBayerRow_SSSE3);
  // Green of each pixel of a four-pixel group, for the selector kernel.
  constexpr uint32_t kGreenSelector = 0x0D090501;
  auto sobel_x = SobelXRow;
  ChooseRow(&sobel_x, Pattern::kD, kCpuHasSSE2, 1, 1, true, kSobelXRow_SSE2);
  auto sobel_y = SobelYRow;
  ChooseRow(&sobel_y, Pattern::kD, kCpuHasSSE2, 1, 1, true, kSobelYRow_SSE2);

  // Luma rows keep one byte before and 16 after their pixels for the
  // repeated border pixels.
  const size_t k = (static_cast<size_t>(width) + 16 + 15) & ~size_t{15};
  AlignedScratch scratch(5 * k + 32);
  if (!scratch.ok()) return -1;
  uint8_t* row_sobelx = scratch.get();
  uint8_t* row_sobely = row_sobelx + k;
  uint8_t* row_y0 = row_sobely + k + 16;
  uint8_t* row_y1 = row_y0 + k;
  uint8_t* row_y2 = row_y1 + k;

  auto load_luma = [&](const uint8_t* argb, uint8_t* row, int after) {
    green(argb, row, kGreenSelector, width);
    row[-1] = row[0];
    std::memset(row + width, row[width - 1], static_cast<size_t>(after));
  };
  load_luma(src, row_y0, 16);
  load_luma(src, row_y1, 16);
  std::memset(row_y2 + width, 0, 16);

  for (int y = 0; y < height; ++y) {
    if (y < height - 1) src += src_stride;
    load_luma(src, row_y2, 1);
    sobel_x(row_y0 - 1, row_y1 - 1, row_y2 - 1, row_sobelx, width);
    sobel_y(row_y0 - 1, row_y2 - 1, row_sobely, width);
    output(row_sobelx, row_sobely, dst, width);
    uint8_t* const oldest = row_y0;
    row_y0 = row_y1;
    row_y1 = row_y2;
    row_y2 = oldest;
    dst += dst_stride;
  }
  return 0;
}

namespace {

SobelOutputRowFn ChooseSobelOutput(SobelOutputRowFn row,
                                   const VectorTiers<SobelOutputRowFn>& tiers,
                                   const uint8_t* dst, int dst_stride,
                                   int width) {
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 16, width,
            Aligned16(dst, dst_stride), tiers);
  return row;
}

}  // namespace

int ARGBSobel(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
              int width, int height) {
  return ARGBSobelCommon(
      src, src_stride, dst, dst_stride, width, height,
      ChooseSobelOutput(SobelRow, kSobelRow_SSE2, dst, dst_stride, width));
}

int ARGBSobelToPlane(const uint8_t* src, int src_stride, uint8_t* dst,
                     int dst_stride, int width, int height) {
  return ARGBSobelCommon(src, src_stride, dst, dst_stride, width, height,
                         ChooseSobelOutput(SobelToPlaneRow,
                                           kSobelToPlaneRow_SSE2, dst,
                                           dst_stride, width));
}

int ARGBSobelXY(const uint8_t* src, int src_stride, uint8_t* dst,
                int dst_stride, int width, int height) {
  return ARGBSobelCommon(
      src, src_stride, dst, dst_stride, width, height,
      ChooseSobelOutput(SobelXYRow, kSobelXYRow_SSE2, dst, dst_stride, width));
}

}  // namespace yuv
