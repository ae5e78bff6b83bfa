// Conversions from planar YUV into packed and other planar layouts. They
// return 0, or -1 with nothing written for null planes, width <= 0 or
// height == 0 (the planar resamplers test sizes only); a negative height
// writes the packed destination bottom-up. Reentrant.
//
// The J-prefixed conversions take full-range (JFIF) samples, as JPEG images
// carry them: R = Y + 1.402 V', G = Y - 0.34414 U' - 0.71414 V',
// B = Y + 1.772 U' with U' = U - 128, V' = V - 128, in 16-bit fixed point
// rounded to nearest. Every other conversion here is BT.601 limited range.
#ifndef YUV_CONVERT_FROM_I420_H_
#define YUV_CONVERT_FROM_I420_H_

#include <cstdint>

namespace yuv {

// Full range, chroma shared by 2 x 2, 2 x 1, 1 x 1 and 4 x 1 pixels.
[[nodiscard]] int J420ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_argb, int dst_stride_argb, int width, int height);
[[nodiscard]] int J422ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_argb, int dst_stride_argb, int width, int height);
[[nodiscard]] int J444ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_argb, int dst_stride_argb, int width, int height);
[[nodiscard]] int J411ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_argb, int dst_stride_argb, int width, int height);

// One full-range pixel; exposed for tests.
void JPEGYuvPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* b, uint8_t* g, uint8_t* r);

}  // namespace yuv

#endif  // YUV_CONVERT_FROM_I420_H_
