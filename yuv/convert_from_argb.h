// Conversions of whole ARGB images (bytes B, G, R, A) to gray planes, planar,
// semi-planar and packed YUV, and the 16- and 24-bit packed formats; and the
// split of packed 4:2:2 into planes. Arguments and results as in
// convert_argb.h: 0, or -1 with nothing written for a null pointer, width <= 0,
// height == 0 or a scratch block that cannot be obtained; a negative height
// turns the result upside down. Limited-range output is BT.601 studio range;
// J420 and I400 from ARGBToI400 are full range. Reentrant.
#ifndef YUV_CONVERT_FROM_ARGB_H_
#define YUV_CONVERT_FROM_ARGB_H_

#include <cstdint>

namespace yuv {

// Full-range gray, (15B + 75G + 38R + 64) >> 7.
[[nodiscard]] int ARGBToI400(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_y, int dst_stride_y, int width,
                             int height);
// Limited-range luma (16..235).
[[nodiscard]] int ARGBToI400Limited(const uint8_t* src_argb,
                                    int src_stride_argb, uint8_t* dst_y,
                                    int dst_stride_y, int width, int height);
[[nodiscard]] int ARGBToJ420(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                             int width, int height);
[[nodiscard]] int ARGBToI422(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                             int width, int height);
[[nodiscard]] int ARGBToI444(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                             int width, int height);
[[nodiscard]] int ARGBToI411(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                             int width, int height);
[[nodiscard]] int ARGBToNV12(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_uv,
                             int dst_stride_uv, int width, int height);
[[nodiscard]] int ARGBToNV21(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_vu,
                             int dst_stride_vu, int width, int height);
[[nodiscard]] int ARGBToYUY2(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_yuy2, int dst_stride_yuy2, int width,
                             int height);
[[nodiscard]] int ARGBToUYVY(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_uyvy, int dst_stride_uyvy, int width,
                             int height);
[[nodiscard]] int ARGBToRGB565(const uint8_t* src_argb, int src_stride_argb,
                               uint8_t* dst_rgb565, int dst_stride_rgb565,
                               int width, int height);
[[nodiscard]] int ARGBToARGB1555(const uint8_t* src_argb, int src_stride_argb,
                                 uint8_t* dst_argb1555,
                                 int dst_stride_argb1555, int width,
                                 int height);
[[nodiscard]] int ARGBToARGB4444(const uint8_t* src_argb, int src_stride_argb,
                                 uint8_t* dst_argb4444,
                                 int dst_stride_argb4444, int width,
                                 int height);
[[nodiscard]] int ARGBToRGB24(const uint8_t* src_argb, int src_stride_argb,
                              uint8_t* dst_rgb24, int dst_stride_rgb24,
                              int width, int height);
[[nodiscard]] int ARGBToRAW(const uint8_t* src_argb, int src_stride_argb,
                            uint8_t* dst_raw, int dst_stride_raw, int width,
                            int height);
// The packed 4:2:2 splits check their arguments like every other function
// here (a width of 0 answers -1); no call with sound arguments changes.
[[nodiscard]] int UYVYToI422(const uint8_t* src_uyvy, int src_stride_uyvy,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                             int width, int height);
[[nodiscard]] int YUY2ToI422(const uint8_t* src_yuy2, int src_stride_yuy2,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                             int width, int height);

}  // namespace yuv

#endif  // YUV_CONVERT_FROM_ARGB_H_
