// Turning images by multiples of 90 degrees (clockwise): byte planes,
// interleaved UV planes split while turning, I420, NV12 and ARGB images. For
// 90 and 270 the destination is height wide and width tall. Status functions
// return 0, or -1 with nothing written for null pointers, width <= 0,
// height == 0 or an unknown mode (a negative height reads the source
// bottom-up); the void ones trust their arguments. Reentrant.
#ifndef YUV_ROTATE_H_
#define YUV_ROTATE_H_

#include <cstdint>

namespace yuv {

enum RotationMode : int32_t {
  kRotate0 = 0,
  kRotate90 = 90,
  kRotate180 = 180,
  kRotate270 = 270,
};

// Destination row c, column r = source row r, column c.
void TransposePlane(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                    int height);
void RotatePlane90(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                   int height);
// Takes a scratch row from the heap; writes nothing if it cannot.
void RotatePlane180(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                    int height);
void RotatePlane270(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                    int height);
[[nodiscard]] int RotatePlane(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
                              int width, int height, RotationMode mode);

// UV planes: width counts (U, V) pairs; U goes to plane a, V to plane b.
void TransposeUV(const uint8_t* src, int src_stride, uint8_t* dst_a, int dst_stride_a,
                 uint8_t* dst_b, int dst_stride_b, int width, int height);
void RotateUV90(const uint8_t* src, int src_stride, uint8_t* dst_a, int dst_stride_a,
                uint8_t* dst_b, int dst_stride_b, int width, int height);
void RotateUV180(const uint8_t* src, int src_stride, uint8_t* dst_a, int dst_stride_a,
                 uint8_t* dst_b, int dst_stride_b, int width, int height);
void RotateUV270(const uint8_t* src, int src_stride, uint8_t* dst_a, int dst_stride_a,
                 uint8_t* dst_b, int dst_stride_b, int width, int height);

[[nodiscard]] int I420Rotate(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                             int src_stride_u, const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                             uint8_t* dst_v, int dst_stride_v, int width, int height,
                             RotationMode mode);
[[nodiscard]] int NV12ToI420Rotate(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv,
                                   int src_stride_uv, uint8_t* dst_y, int dst_stride_y,
                                   uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,
                                   int dst_stride_v, int width, int height, RotationMode mode);

void ARGBRotate90(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                  int height);
void ARGBRotate180(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                   int height);
void ARGBRotate270(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                   int height);
[[nodiscard]] int ARGBRotate(const uint8_t* src_argb, int src_stride_argb, uint8_t* dst_argb,
                             int dst_stride_argb, int width, int height, RotationMode mode);

}  // namespace yuv

#endif  // YUV_ROTATE_H_
