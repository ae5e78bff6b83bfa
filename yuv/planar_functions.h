// Byte-moving whole-image operations: plane and image copies, the per-pixel
// byte reorder of 32-bit pixels and the byte-order conversions built on it,
// horizontal mirrors, rectangle fills and copies into the alpha channel.
// Functions returning int give 0, or -1 with nothing written for a null
// pointer, width <= 0 or height == 0 (rectangle operations: height <= 0 or a
// negative position); a negative height walks the source from its last row.
// CopyPlane, MirrorPlane and SetPlane trust their arguments and return
// nothing. Reentrant.
#ifndef YUV_PLANAR_FUNCTIONS_H_
#define YUV_PLANAR_FUNCTIONS_H_

#include <cstdint>

namespace yuv {

// Width in bytes; height <= 0 copies nothing.
void CopyPlane(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height);
[[nodiscard]] int ARGBCopy(const uint8_t* src_argb, int src_stride_argb,
                           uint8_t* dst_argb, int dst_stride_argb, int width,
                           int height);
[[nodiscard]] int I400Copy(const uint8_t* src_y, int src_stride_y,
                           uint8_t* dst_y, int dst_stride_y, int width,
                           int height);
// Copies the Y plane; U and V are ignored (not even tested for null).
[[nodiscard]] int I420ToI400(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_u, int src_stride_u,
                             const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_y, int dst_stride_y, int width,
                             int height);
[[nodiscard]] int I444Copy(const uint8_t* src_y, int src_stride_y,
                           const uint8_t* src_u, int src_stride_u,
                           const uint8_t* src_v, int src_stride_v,
                           uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                           int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                           int width, int height);
[[nodiscard]] int I422Copy(const uint8_t* src_y, int src_stride_y,
                           const uint8_t* src_u, int src_stride_u,
                           const uint8_t* src_v, int src_stride_v,
                           uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                           int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                           int width, int height);

// Destination byte 4k + i = source byte 4k + shuffler[i]. The shuffler is 16
// bytes (the four indices 0..3 repeated with 4, 8, 12 added) at any
// alignment; a null shuffler gives -1.
[[nodiscard]] int ARGBShuffle(const uint8_t* src_bgra, int src_stride_bgra,
                              uint8_t* dst_argb, int dst_stride_argb,
                              const uint8_t* shuffler, int width, int height);
[[nodiscard]] int RGBAToARGB(const uint8_t* src_rgba, int src_stride_rgba,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int ABGRToARGB(const uint8_t* src_abgr, int src_stride_abgr,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
// Reverses the four bytes of each pixel, so it also converts ARGB to BGRA.
[[nodiscard]] int BGRAToARGB(const uint8_t* src_bgra, int src_stride_bgra,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int ARGBToRGBA(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_rgba, int dst_stride_rgba, int width,
                             int height);

[[nodiscard]] int ARGBMirror(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
// Width in bytes; a negative height walks the source upward.
void MirrorPlane(const uint8_t* src, int src_stride, uint8_t* dst,
                 int dst_stride, int width, int height);
[[nodiscard]] int I400Mirror(const uint8_t* src_y, int src_stride_y,
                             uint8_t* dst_y, int dst_stride_y, int width,
                             int height);
[[nodiscard]] int I420Mirror(const uint8_t* src_y, int src_stride_y,
                             const uint8_t* src_u, int src_stride_u,
                             const uint8_t* src_v, int src_stride_v,
                             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                             int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                             int width, int height);

// Fills width x height pixels from (dst_x, dst_y) with value, stored as a
// little-endian word (0xAARRGGBB gives bytes BB, GG, RR, AA).
[[nodiscard]] int ARGBRect(uint8_t* dst_argb, int dst_stride_argb, int dst_x,
                           int dst_y, int width, int height, uint32_t value);
// Width in bytes; height <= 0 fills nothing.
void SetPlane(uint8_t* dst, int dst_stride, int width, int height,
              uint32_t value);
// Values outside 0..255 give -1.
[[nodiscard]] int I420Rect(uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                           int dst_stride_u, uint8_t* dst_v, int dst_stride_v,
                           int x, int y, int width, int height, int value_y,
                           int value_u, int value_v);

// Destination alpha = source alpha (or the Y byte); B, G, R kept.
[[nodiscard]] int ARGBCopyAlpha(const uint8_t* src_argb, int src_stride_argb,
                                uint8_t* dst_argb, int dst_stride_argb,
                                int width, int height);
[[nodiscard]] int ARGBCopyYToAlpha(const uint8_t* src_y, int src_stride_y,
                                   uint8_t* dst_argb, int dst_stride_argb,
                                   int width, int height);

}  // namespace yuv

#endif  // YUV_PLANAR_FUNCTIONS_H_
