// Conversions of whole images to packed 32-bit pixels (mostly ARGB: bytes B,
// G, R, A in memory) and to RGB565. Every function takes per image or plane a
// pointer to its first byte and a stride in bytes, then width and height in
// pixels; it returns 0, or -1 without writing anything for a null pointer,
// width <= 0 or height == 0. A negative height turns the result upside down.
// YUV input is BT.601 limited range (YuvPixel). Reentrant.
#ifndef YUV_CONVERT_ARGB_H_
#define YUV_CONVERT_ARGB_H_

#include <cstdint>

namespace yuv {

[[nodiscard]] int UYVYToARGB(const uint8_t* src_uyvy, int src_stride_uyvy,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int YUY2ToARGB(const uint8_t* src_yuy2, int src_stride_yuy2,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int NV12ToARGB(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_uv, int src_stride_uv,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int NV21ToARGB(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_vu, int src_stride_vu,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
// M420: per pair of image rows two Y rows then one row of U,V pairs, all one
// stride apart. An odd height ends with a whole group (the last Y row, a row
// that is not read, the chroma row), as M420ToI420 reads it.
[[nodiscard]] int M420ToARGB(const uint8_t* src_m420, int src_stride_m420,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int I444ToARGB(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_u, int src_stride_u,
                             const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int I422ToARGB(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_u, int src_stride_u,
                             const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int I411ToARGB(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_u, int src_stride_u,
                             const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int I422ToBGRA(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_u, int src_stride_u,
                             const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_bgra, int dst_stride_bgra, int width,
                             int height);
[[nodiscard]] int I422ToABGR(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_u, int src_stride_u,
                             const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_abgr, int dst_stride_abgr, int width,
                             int height);
[[nodiscard]] int I422ToRGBA(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_u, int src_stride_u,
                             const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_rgba, int dst_stride_rgba, int width,
                             int height);
// Gray copied unchanged into B, G, R; alpha 255.
[[nodiscard]] int I400ToARGB(const uint8_t* src_y, int src_stride_y,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
// Limited-range luma expanded to full-range gray (the luma part of YuvPixel).
[[nodiscard]] int YToARGB(const uint8_t* src_y, int src_stride_y,
                          uint8_t* dst_argb, int dst_stride_argb, int width,
                          int height);
[[nodiscard]] int RGB565ToARGB(const uint8_t* src_rgb565, int src_stride_rgb565,
                               uint8_t* dst_argb, int dst_stride_argb,
                               int width, int height);
[[nodiscard]] int ARGB1555ToARGB(const uint8_t* src_argb1555,
                                 int src_stride_argb1555, uint8_t* dst_argb,
                                 int dst_stride_argb, int width, int height);
[[nodiscard]] int ARGB4444ToARGB(const uint8_t* src_argb4444,
                                 int src_stride_argb4444, uint8_t* dst_argb,
                                 int dst_stride_argb, int width, int height);
[[nodiscard]] int RGB24ToARGB(const uint8_t* src_rgb24, int src_stride_rgb24,
                              uint8_t* dst_argb, int dst_stride_argb, int width,
                              int height);
[[nodiscard]] int RAWToARGB(const uint8_t* src_raw, int src_stride_raw,
                            uint8_t* dst_argb, int dst_stride_argb, int width,
                            int height);
[[nodiscard]] int NV12ToRGB565(const uint8_t* src_y, int src_stride_y,
                               const uint8_t* src_uv, int src_stride_uv,
                               uint8_t* dst_rgb565, int dst_stride_rgb565,
                               int width, int height);
[[nodiscard]] int NV21ToRGB565(const uint8_t* src_y, int src_stride_y,
                               const uint8_t* src_vu, int src_stride_vu,
                               uint8_t* dst_rgb565, int dst_stride_rgb565,
                               int width, int height);

}  // namespace yuv

#endif  // YUV_CONVERT_ARGB_H_
