// Resizing of 8-bit planes, I420 images and ARGB images with point, linear,
// bilinear and box filters. Images are (pointer, signed stride) pairs; a
// negative source width mirrors, a negative source height reads bottom-up.
// The status functions return 0, or -1 with nothing written for null
// pointers, zero sizes, or ratios whose 16.16 steps would not fit 32 bits
// (shrinking one axis 32768 times or more). A filter value outside the four
// modes samples points. Reentrant; no shared state but the processor flag
// word.
#ifndef YUV_SCALE_H_
#define YUV_SCALE_H_

#include <cstdint>

namespace yuv {

enum FilterMode : int32_t {
  kFilterNone = 0,      // point sampling
  kFilterLinear = 1,    // filter horizontally only
  kFilterBilinear = 2,  // filter in both directions
  kFilterBox = 3,       // average whole source boxes when shrinking
};

// Scales one plane. The caller guarantees dst sizes >= 1, source sizes != 0
// and ratios that ScaleStepsFit accepts (I420Scale checks all of this).
void ScalePlane(const uint8_t* src, int src_stride, int src_width, int src_height, uint8_t* dst,
                int dst_stride, int dst_width, int dst_height, FilterMode filtering);

[[nodiscard]] int I420Scale(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                            int src_stride_u, const uint8_t* src_v, int src_stride_v,
                            int src_width, int src_height, uint8_t* dst_y, int dst_stride_y,
                            uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                            int dst_width, int dst_height, FilterMode filtering);

// The older form of I420Scale: interpolate selects kFilterBox, else point.
[[nodiscard]] int Scale(const uint8_t* src_y, const uint8_t* src_u, const uint8_t* src_v,
                        int src_stride_y, int src_stride_u, int src_stride_v, int src_width,
                        int src_height, uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v,
                        int dst_stride_y, int dst_stride_u, int dst_stride_v, int dst_width,
                        int dst_height, bool interpolate);

// Scales a packed I420 buffer into a packed I420 buffer, leaving dst_yoffset
// (rounded down to even) rows free at the top and as many at the bottom.
[[nodiscard]] int ScaleOffset(const uint8_t* src, int src_width, int src_height, uint8_t* dst,
                              int dst_width, int dst_height, int dst_yoffset, bool interpolate);

[[nodiscard]] int ARGBScale(const uint8_t* src_argb, int src_stride_argb, int src_width,
                            int src_height, uint8_t* dst_argb, int dst_stride_argb,
                            int dst_width, int dst_height, FilterMode filtering);

// Writes only the clip rectangle of the full-size scale, with the pixels the
// full scale would put there. -1 also for a clip outside the destination.
[[nodiscard]] int ARGBScaleClip(const uint8_t* src_argb, int src_stride_argb, int src_width,
                                int src_height, uint8_t* dst_argb, int dst_stride_argb,
                                int dst_width, int dst_height, int clip_x, int clip_y,
                                int clip_width, int clip_height, FilterMode filtering);

}  // namespace yuv

#endif  // YUV_SCALE_H_
