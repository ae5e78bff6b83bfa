// Per-pixel colour, alpha and two-image operations on ARGB images (bytes B,
// G, R, A). Source-to-destination functions may work in place (destination =
// source); rectangle functions work in place on width x height pixels from
// (dst_x, dst_y), which the caller keeps inside the image. All return 0, or -1
// with nothing written when a check fails (null pointer, width <= 0,
// height == 0, or height <= 0 / negative position for rectangles); a negative
// height walks the source (or, for two-image operations, the destination)
// from its last row. Matrices, tables and coefficient blocks may sit at any
// alignment. Reentrant.
#ifndef YUV_ARGB_FUNCTIONS_H_
#define YUV_ARGB_FUNCTIONS_H_

#include <cstdint>

namespace yuv {

// --- Colour and alpha -----------------------------------------------------

// Premultiplies: c = ((c * 257) * (a * 257)) >> 24, alpha kept.
[[nodiscard]] int ARGBAttenuate(const uint8_t* src_argb, int src_stride_argb,
                                uint8_t* dst_argb, int dst_stride_argb,
                                int width, int height);
// Divides by alpha through AlphaReciprocalTable, clamped to 255; alpha 0
// gives colour 0.
[[nodiscard]] int ARGBUnattenuate(const uint8_t* src_argb, int src_stride_argb,
                                  uint8_t* dst_argb, int dst_stride_argb,
                                  int width, int height);
[[nodiscard]] int ARGBGrayTo(const uint8_t* src_argb, int src_stride_argb,
                             uint8_t* dst_argb, int dst_stride_argb, int width,
                             int height);
[[nodiscard]] int ARGBGray(uint8_t* dst_argb, int dst_stride_argb, int dst_x,
                           int dst_y, int width, int height);
[[nodiscard]] int ARGBSepia(uint8_t* dst_argb, int dst_stride_argb, int dst_x,
                            int dst_y, int width, int height);
// 16 signed weights in 1/64 units: rows for output B, G, R, A, each over the
// input B, G, R, A. Output clamped to 0..255. A null matrix gives -1.
[[nodiscard]] int ARGBColorMatrix(const uint8_t* src_argb, int src_stride_argb,
                                  uint8_t* dst_argb, int dst_stride_argb,
                                  const int8_t* matrix_argb, int width,
                                  int height);
// 12 weights in 1/128 units (rows for output B, G, R); alpha passes unchanged.
[[nodiscard]] int RGBColorMatrix(uint8_t* dst_argb, int dst_stride_argb,
                                 const int8_t* matrix_rgb, int dst_x,
                                 int dst_y, int width, int height);
// Channel c of value v becomes table[4v + c] (1,024 bytes); alpha is kept by
// ARGBColorTable and mapped too by ARGBColorTableWithAlpha.
[[nodiscard]] int ARGBColorTable(uint8_t* dst_argb, int dst_stride_argb,
                                 const uint8_t* table_argb, int dst_x,
                                 int dst_y, int width, int height);
[[nodiscard]] int ARGBColorTableWithAlpha(uint8_t* dst_argb,
                                          int dst_stride_argb,
                                          const uint8_t* table_argb, int dst_x,
                                          int dst_y, int width, int height);
// B, G, R = ((c * scale) >> 16) * interval_size + interval_offset, saturated
// to 0..255; interval_size must be 1..255.
[[nodiscard]] int ARGBQuantize(uint8_t* dst_argb, int dst_stride_argb,
                               int scale, int interval_size,
                               int interval_offset, int dst_x, int dst_y,
                               int width, int height);
// Multiplies each channel by the matching byte of value (0xAARRGGBB); a value
// of 0 gives -1.
[[nodiscard]] int ARGBMultiply(const uint8_t* src_argb, int src_stride_argb,
                               uint8_t* dst_argb, int dst_stride_argb,
                               int width, int height, uint32_t value);
// B, G, R looked up in the 256-byte row of the 32,768-byte table chosen by
// the pixel's luma (weights B 15, G 75, R 38); alpha kept.
[[nodiscard]] int ARGBLumaColorTable(const uint8_t* src_argb,
                                     int src_stride_argb, uint8_t* dst_argb,
                                     int dst_stride_argb, const uint8_t* luma,
                                     int width, int height);
// 16 floats: constant, linear, square and cube terms, each for B, G, R, A.
// Results truncated and clamped to 0..255 (NaN gives 0).
[[nodiscard]] int ARGBPolynomial(const uint8_t* src_argb, int src_stride_argb,
                                 uint8_t* dst_argb, int dst_stride_argb,
                                 const float* poly, int width, int height);

// --- Blending and two-image arithmetic ----------------------------------------

// Blends a premultiplied foreground row over a background row into dst
// (which may be the background): c = f + ((b * (256 - fa)) >> 8), saturated,
// alpha 255.
using ARGBBlendRowFn = void (*)(const uint8_t* src_argb0,
                                const uint8_t* src_argb1, uint8_t* dst_argb,
                                int width);
// The blend row for this processor; any width and alignment.
ARGBBlendRowFn GetARGBBlend();
[[nodiscard]] int ARGBBlend(const uint8_t* src_argb0, int src_stride_argb0,
                            const uint8_t* src_argb1, int src_stride_argb1,
                            uint8_t* dst_argb, int dst_stride_argb, int width,
                            int height);
// Per byte: interpolation 0 copies the first image, 128 the rounded average,
// otherwise (a * (256 - f) + b * f) >> 8.
[[nodiscard]] int ARGBInterpolate(const uint8_t* src_argb0,
                                  int src_stride_argb0,
                                  const uint8_t* src_argb1,
                                  int src_stride_argb1, uint8_t* dst_argb,
                                  int dst_stride_argb, int width, int height,
                                  int interpolation);
// Per channel, alpha included: min(a + b, 255), max(a - b, 0),
// ((a * 257) * b) >> 16.
[[nodiscard]] int ARGBAddImages(const uint8_t* src_argb0, int src_stride_argb0,
                                const uint8_t* src_argb1, int src_stride_argb1,
                                uint8_t* dst_argb, int dst_stride_argb,
                                int width, int height);
[[nodiscard]] int ARGBSubtractImages(const uint8_t* src_argb0,
                                     int src_stride_argb0,
                                     const uint8_t* src_argb1,
                                     int src_stride_argb1, uint8_t* dst_argb,
                                     int dst_stride_argb, int width,
                                     int height);
[[nodiscard]] int ARGBMultiplyImages(const uint8_t* src_argb0,
                                     int src_stride_argb0,
                                     const uint8_t* src_argb1,
                                     int src_stride_argb1, uint8_t* dst_argb,
                                     int dst_stride_argb, int width,
                                     int height);

}  // namespace yuv

#endif  // YUV_ARGB_FUNCTIONS_H_
