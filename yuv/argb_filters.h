// Neighbourhood filters on ARGB images (bytes B, G, R, A): the integral image
// and the constant-cost box blur built on it, and Sobel edge images from the
// green channel. Results: 0, or -1 with nothing written for a null pointer,
// width <= 0, height == 0 (ARGBComputeCumulativeSum: height <= 0), a radius
// that clamps to 0, a row of more than INT_MAX bytes, or a scratch block that
// cannot be obtained. A negative height walks the source from its last row.
// Reentrant.
#ifndef YUV_ARGB_FILTERS_H_
#define YUV_ARGB_FILTERS_H_

#include <cstdint>

namespace yuv {

// Writes `height` integral rows (4 sums per pixel, B, G, R, A) into cumsum,
// rows cumsum_stride values apart (-1 for rows that would overlap, a stride
// of fewer than 4 * width values either way). Sums wrap modulo 2^32.
[[nodiscard]] int ARGBComputeCumulativeSum(const uint8_t* src_argb,
                                           int src_stride_argb,
                                           int32_t* cumsum, int cumsum_stride,
                                           int width, int height);

// Box blur of the given radius, clamped to min(radius, height, width / 2 - 1).
// cumsum is a caller buffer of 2 * radius + 2 rows (of the clamped radius) of
// at least 4 * width values, cumsum_stride values apart; with SSE2 kernels it
// must start on a 16-byte boundary with a stride that is a multiple of 4.
// The box of a pixel never sums the first column or the first row (they only
// bound the integral differences). A one-row image has no rows to average:
// it is copied unchanged. -1 as well, on images of more than one row, for a
// null cumsum, a stride below 4 * width values, and a radius whose largest
// box holds more than 2^31 / 255 pixels (its sums no longer fit the signed
// 32-bit differences).
[[nodiscard]] int ARGBBlur(const uint8_t* src_argb, int src_stride_argb,
                           uint8_t* dst_argb, int dst_stride_argb,
                           int32_t* cumsum, int cumsum_stride, int width,
                           int height, int radius);

// Combines a row of horizontal and a row of vertical edge strengths into a
// destination row: (sobelx, sobely, dst, width).
using SobelOutputRowFn = void (*)(const uint8_t* src_sobelx,
                                  const uint8_t* src_sobely, uint8_t* dst,
                                  int width);

// Runs the Sobel operator over the green channel (border pixels repeated) and
// hands each row's edges to `output`.
[[nodiscard]] int ARGBSobelCommon(const uint8_t* src_argb, int src_stride_argb,
                                  uint8_t* dst, int dst_stride, int width,
                                  int height, SobelOutputRowFn output);
// Gray ARGB edges: s = min(x + y, 255) as (s, s, s, 255).
[[nodiscard]] int ARGBSobel(const uint8_t* src_argb, int src_stride_argb,
                            uint8_t* dst_argb, int dst_stride_argb, int width,
                            int height);
// One byte per pixel: min(x + y, 255).
[[nodiscard]] int ARGBSobelToPlane(const uint8_t* src_argb,
                                   int src_stride_argb, uint8_t* dst_y,
                                   int dst_stride_y, int width, int height);
// B = vertical, G = min(sum, 255), R = horizontal, A = 255.
[[nodiscard]] int ARGBSobelXY(const uint8_t* src_argb, int src_stride_argb,
                              uint8_t* dst_argb, int dst_stride_argb,
                              int width, int height);

}  // namespace yuv

#endif  // YUV_ARGB_FILTERS_H_
