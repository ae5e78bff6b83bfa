// Composite rows: a vector row for conversions that have no single vector
// kernel, made by chaining two or three vector kernels through scratch rows
// (packed 4:2:2 to ARGB; YUV to the 16-bit formats). The named composites
// (YUY2ToARGBRow_SSSE3, I422ToRGB565Row_SSSE3, ...) are instantiations of
// these templates. The scratch is a fixed 64-byte-aligned block on the stack
// reused piece by piece along the row, so a composite never allocates and
// cannot fail; the bytes equal those of one pass over the whole row.
// Preconditions (not checked): width is a positive multiple of the chained
// kernels' step (16 for packed 4:2:2, 8 otherwise); for the aligned packed
// forms, source and destination start on 16-byte boundaries.
#ifndef YUV_ROW_COMPOSITE_H_
#define YUV_ROW_COMPOSITE_H_

#include <cstdint>

namespace yuv {

// Pixels per piece: a multiple of every step, so pieces keep 16-byte
// alignment of the caller's rows.
inline constexpr int kCompositePiece = 512;

// Packed 4:2:2 (YUY2, UYVY) to ARGB: split U/V, extract Y, then I422 to ARGB.
template <auto SplitUV422, auto ExtractY, auto I422ToARGB>
void Packed422ToARGBComposite(const uint8_t* src, uint8_t* dst_argb,
                              int width) {
  alignas(64) uint8_t y[kCompositePiece];
  alignas(64) uint8_t u[kCompositePiece / 2];
  alignas(64) uint8_t v[kCompositePiece / 2];
  while (width > 0) {
    const int n = width < kCompositePiece ? width : kCompositePiece;
    SplitUV422(src, u, v, n);
    ExtractY(src, y, n);
    I422ToARGB(y, u, v, dst_argb, n);
    src += 2 * n;
    dst_argb += 4 * n;
    width -= n;
  }
}

// I422 to a 16-bit format: I422 to ARGB in scratch, then the packer.
template <auto I422ToARGB, auto Pack16>
void I422To16Composite(const uint8_t* src_y, const uint8_t* src_u,
                       const uint8_t* src_v, uint8_t* dst, int width) {
  alignas(64) uint8_t argb[4 * kCompositePiece];
  while (width > 0) {
    const int n = width < kCompositePiece ? width : kCompositePiece;
    I422ToARGB(src_y, src_u, src_v, argb, n);
    Pack16(argb, dst, n);
    src_y += n;
    src_u += n / 2;
    src_v += n / 2;
    dst += 2 * n;
    width -= n;
  }
}

// NV12/NV21 to RGB565: semi-planar to ARGB in scratch, then the packer.
template <auto NVToARGB, auto Pack16>
void NVTo16Composite(const uint8_t* src_y, const uint8_t* src_uv, uint8_t* dst,
                     int width) {
  alignas(64) uint8_t argb[4 * kCompositePiece];
  while (width > 0) {
    const int n = width < kCompositePiece ? width : kCompositePiece;
    NVToARGB(src_y, src_uv, argb, n);
    Pack16(argb, dst, n);
    src_y += n;
    src_uv += n;
    dst += 2 * n;
    width -= n;
  }
}

}  // namespace yuv

#endif  // YUV_ROW_COMPOSITE_H_
