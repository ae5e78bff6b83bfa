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

// I420 to packed layouts (BT.601 limited range for RGB).
#define YUV_I420_TO_PACKED(Name)                                                          \
  [[nodiscard]] int Name(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,    \
                         int src_stride_u, const uint8_t* src_v, int src_stride_v,         \
                         uint8_t* dst, int dst_stride, int width, int height)
YUV_I420_TO_PACKED(I420ToARGB);
YUV_I420_TO_PACKED(I420ToBGRA);
YUV_I420_TO_PACKED(I420ToABGR);
YUV_I420_TO_PACKED(I420ToRGBA);
YUV_I420_TO_PACKED(I420ToRGB24);
YUV_I420_TO_PACKED(I420ToRAW);
YUV_I420_TO_PACKED(I420ToRGB565);
YUV_I420_TO_PACKED(I420ToARGB1555);
YUV_I420_TO_PACKED(I420ToARGB4444);
YUV_I420_TO_PACKED(I420ToYUY2);
YUV_I420_TO_PACKED(I420ToUYVY);
// 4:2:2 sources: one chroma row per luma row; contiguous planes run as one row.
YUV_I420_TO_PACKED(I422ToYUY2);
YUV_I420_TO_PACKED(I422ToUYVY);
#undef YUV_I420_TO_PACKED

// I420 to semi-planar: a negative height writes the destination bottom-up.
[[nodiscard]] int I420ToNV12(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_uv,
                             int dst_stride_uv, int width, int height);
[[nodiscard]] int I420ToNV21(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_vu,
                             int dst_stride_vu, int width, int height);

// I420 to planar layouts with other chroma sizes, resampled bilinearly.
// Pointers are not tested; -1 for a zero width or height.
#define YUV_I420_TO_PLANAR(Name)                                                           \
  [[nodiscard]] int Name(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,     \
                         int src_stride_u, const uint8_t* src_v, int src_stride_v,          \
                         uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u, \
                         uint8_t* dst_v, int dst_stride_v, int width, int height)
YUV_I420_TO_PLANAR(I420ToI444);
YUV_I420_TO_PLANAR(I420ToI422);
YUV_I420_TO_PLANAR(I420ToI411);
#undef YUV_I420_TO_PLANAR

// Writes the I420 image into dst_sample in the layout named by fourcc (after
// CanonicalFourCC). dst_sample_stride 0 selects the natural stride; planar
// and semi-planar layouts are packed one plane after another (their stride
// argument is used only by NV12 and NV21, whose pair plane then starts after
// height strided luma rows when the stride exceeds the width). -1 for
// unknown codes (MJPG among them), for a negative height with a planar or
// semi-planar destination, for a negative NV12 or NV21 stride, and for a
// natural stride past the int range with more than one row.
[[nodiscard]] int ConvertFromI420(const uint8_t* y, int y_stride, const uint8_t* u, int u_stride,
                                  const uint8_t* v, int v_stride, uint8_t* dst_sample,
                                  int dst_sample_stride, int width, int height, uint32_t fourcc);

// One full-range pixel; exposed for tests.
void JPEGYuvPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* b, uint8_t* g, uint8_t* r);

}  // namespace yuv

#endif  // YUV_CONVERT_FROM_I420_H_
