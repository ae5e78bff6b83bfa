// Conversions into I420 (a Y plane and half-width, half-height U and V planes)
// from planar, semi-planar and packed layouts. They return 0, or -1 with
// nothing written for the argument faults each lists (null planes, width <= 0
// or height == 0 unless said otherwise; -1 also when a scratch row cannot be
// allocated, or when two ARGB scratch rows of 4 * width bytes would lie
// further apart than an int stride reaches). A negative height flips as each
// function says. Reentrant.
#ifndef YUV_CONVERT_TO_I420_H_
#define YUV_CONVERT_TO_I420_H_

#include <cstdint>

namespace yuv {

// Negative height: the source is read bottom-up.
[[nodiscard]] int I420Copy(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                           int src_stride_u, const uint8_t* src_v, int src_stride_v,
                           uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                           uint8_t* dst_v, int dst_stride_v, int width, int height);

// Chroma resampled with the bilinear plane scaler. Pointers are not tested;
// -1 only for a zero width, height or source chroma width. A negative width
// mirrors and a negative height flips, as ScalePlane does.
[[nodiscard]] int I422ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                             uint8_t* dst_v, int dst_stride_v, int width, int height);
[[nodiscard]] int I444ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                             uint8_t* dst_v, int dst_stride_v, int width, int height);
[[nodiscard]] int I411ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                             uint8_t* dst_v, int dst_stride_v, int width, int height);

// Luma copied, chroma filled with 128. Negative height: source bottom-up.
[[nodiscard]] int I400ToI420(const uint8_t* src_y, int src_stride_y, uint8_t* dst_y,
                             int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                             int dst_stride_v, int width, int height);

// Semi-planar sources; a negative height writes the destination bottom-up.
[[nodiscard]] int NV12ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv,
                             int src_stride_uv, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                             int height);
[[nodiscard]] int NV21ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu,
                             int src_stride_vu, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                             int height);
// Rows in groups of three: two luma rows, then their interleaved U,V row.
[[nodiscard]] int M420ToI420(const uint8_t* src_m420, int src_stride_m420, uint8_t* dst_y,
                             int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                             int dst_stride_v, int width, int height);

// Packed sources; a negative height reads the source bottom-up. The 24- and
// 16-bit forms pass through two aligned ARGB scratch rows.
#define YUV_PACKED_TO_I420(Name)                                                              \
  [[nodiscard]] int Name(const uint8_t* src, int src_stride, uint8_t* dst_y, int dst_stride_y,  \
                         uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v,    \
                         int width, int height)
YUV_PACKED_TO_I420(RGB24ToI420);
YUV_PACKED_TO_I420(RAWToI420);
YUV_PACKED_TO_I420(RGB565ToI420);
YUV_PACKED_TO_I420(ARGB1555ToI420);
YUV_PACKED_TO_I420(ARGB4444ToI420);
YUV_PACKED_TO_I420(ARGBToI420);
YUV_PACKED_TO_I420(BGRAToI420);
YUV_PACKED_TO_I420(ABGRToI420);
YUV_PACKED_TO_I420(RGBAToI420);
// Packed 4:2:2: no argument is tested (the caller guarantees planes and a
// positive width); a zero height writes nothing and returns 0.
YUV_PACKED_TO_I420(YUY2ToI420);
YUV_PACKED_TO_I420(UYVYToI420);
#undef YUV_PACKED_TO_I420

// Q420: src_y holds the luma of even rows, src_yuy2 YUY2 rows with the luma
// of odd rows and the chroma of each pair (an odd height needs one more YUY2
// row for the last chroma). A negative height writes the destination
// bottom-up.
[[nodiscard]] int Q420ToI420(const uint8_t* src_y, int src_stride_y, const uint8_t* src_yuy2,
                             int src_stride_yuy2, uint8_t* dst_y, int dst_stride_y,
                             uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                             int width, int height);

}  // namespace yuv

#endif  // YUV_CONVERT_TO_I420_H_
