// Portable row kernels: one row of pixels per call, plain integer code (one
// float row each for polynomials and box averages). They are the reference
// bytes that every vector kernel reproduces, the fallback on any processor,
// and the tail of a row behind an any-width wrapper (row_any.h). Portable rows
// carry no suffix; vector kernels end in _SSE2/_SSSE3 and live in their own
// files. Rows check nothing: a count of 0 or less writes nothing, and callers
// guarantee that every row holds the bytes the count implies. All rows are
// reentrant and keep no state.
#ifndef YUV_ROW_H_
#define YUV_ROW_H_

#include <cstddef>
#include <cstdint>

namespace yuv {

// v limited to 0..255, branch-free: random pixels would make a branch
// unpredictable. Shared by the portable rows and the conversions.
inline uint8_t Clamp255(int v) {
  v &= ~(v >> 31);        // below 0: 0
  v |= (255 - v) >> 31;   // above 255: all ones
  return static_cast<uint8_t>(v);
}

// --- Packed pixel formats ---------------------------------------------------

void RGB24ToARGBRow(const uint8_t* src_rgb24, uint8_t* dst_argb, int width);
void RAWToARGBRow(const uint8_t* src_raw, uint8_t* dst_argb, int width);
void RGB565ToARGBRow(const uint8_t* src_rgb565, uint8_t* dst_argb, int width);
void ARGB1555ToARGBRow(const uint8_t* src_argb1555, uint8_t* dst_argb, int width);
void ARGB4444ToARGBRow(const uint8_t* src_argb4444, uint8_t* dst_argb, int width);
void ARGBToRGB24Row(const uint8_t* src_argb, uint8_t* dst_rgb24, int width);
void ARGBToRAWRow(const uint8_t* src_argb, uint8_t* dst_raw, int width);
void ARGBToRGB565Row(const uint8_t* src_argb, uint8_t* dst_rgb565, int width);
void ARGBToARGB1555Row(const uint8_t* src_argb, uint8_t* dst_argb1555, int width);
void ARGBToARGB4444Row(const uint8_t* src_argb, uint8_t* dst_argb4444, int width);
// Gray copied unchanged into B, G and R (no range expansion), alpha 255.
void I400ToARGBRow(const uint8_t* src_y, uint8_t* dst_argb, int width);
// Destination byte k of a pixel = source byte shuffler[k] of that pixel; only
// the first four shuffler bytes are read. Works in place.
void ARGBShuffleRow(const uint8_t* src_argb, uint8_t* dst_argb,
                    const uint8_t* shuffler, int width);
// Per pixel pair p: p[selector & 0xFF], p[(selector >> 8) & 0xFF].
void ARGBToBayerRow(const uint8_t* src_argb, uint8_t* dst_bayer,
                    uint32_t selector, int width);
// The green byte of every pixel; the selector is ignored.
void ARGBToBayerGGRow(const uint8_t* src_argb, uint8_t* dst_bayer,
                      uint32_t selector, int width);
void ARGBCopyAlphaRow(const uint8_t* src_argb, uint8_t* dst_argb, int width);
void ARGBCopyYToAlphaRow(const uint8_t* src_y, uint8_t* dst_argb, int width);

// --- Luma and chroma ----------------------------------------------------------
// Limited range: Y = (66R + 129G + 25B + 0x1080) >> 8, U and V BT.601 + 128.
// J rows: full range (JPEG). Two-row chroma rows read the row src_stride bytes
// on (0 means the row itself) and write (width + 1) / 2 U and V bytes.

void ARGBToYRow(const uint8_t* src_argb, uint8_t* dst_y, int width);
void BGRAToYRow(const uint8_t* src_bgra, uint8_t* dst_y, int width);
void ABGRToYRow(const uint8_t* src_abgr, uint8_t* dst_y, int width);
void RGBAToYRow(const uint8_t* src_rgba, uint8_t* dst_y, int width);
void RGB24ToYRow(const uint8_t* src_rgb24, uint8_t* dst_y, int width);
void RAWToYRow(const uint8_t* src_raw, uint8_t* dst_y, int width);
void RGB565ToYRow(const uint8_t* src_rgb565, uint8_t* dst_y, int width);
void ARGB1555ToYRow(const uint8_t* src_argb1555, uint8_t* dst_y, int width);
void ARGB4444ToYRow(const uint8_t* src_argb4444, uint8_t* dst_y, int width);
void ARGBToYJRow(const uint8_t* src_argb, uint8_t* dst_y, int width);

void ARGBToUVRow(const uint8_t* src_argb, int src_stride, uint8_t* dst_u,
                 uint8_t* dst_v, int width);
void BGRAToUVRow(const uint8_t* src_bgra, int src_stride, uint8_t* dst_u,
                 uint8_t* dst_v, int width);
void ABGRToUVRow(const uint8_t* src_abgr, int src_stride, uint8_t* dst_u,
                 uint8_t* dst_v, int width);
void RGBAToUVRow(const uint8_t* src_rgba, int src_stride, uint8_t* dst_u,
                 uint8_t* dst_v, int width);
void RGB24ToUVRow(const uint8_t* src_rgb24, int src_stride, uint8_t* dst_u,
                  uint8_t* dst_v, int width);
void RAWToUVRow(const uint8_t* src_raw, int src_stride, uint8_t* dst_u,
                uint8_t* dst_v, int width);
void RGB565ToUVRow(const uint8_t* src_rgb565, int src_stride, uint8_t* dst_u,
                   uint8_t* dst_v, int width);
void ARGB1555ToUVRow(const uint8_t* src_argb1555, int src_stride,
                     uint8_t* dst_u, uint8_t* dst_v, int width);
void ARGB4444ToUVRow(const uint8_t* src_argb4444, int src_stride,
                     uint8_t* dst_u, uint8_t* dst_v, int width);
void ARGBToUVJRow(const uint8_t* src_argb, int src_stride, uint8_t* dst_u,
                  uint8_t* dst_v, int width);
// Single-row chroma: every pixel, pairs ((width + 1) / 2 bytes), groups of
// four ((width + 3) / 4 bytes).
void ARGBToUV444Row(const uint8_t* src_argb, uint8_t* dst_u, uint8_t* dst_v,
                    int width);
void ARGBToUV422Row(const uint8_t* src_argb, uint8_t* dst_u, uint8_t* dst_v,
                    int width);
void ARGBToUV411Row(const uint8_t* src_argb, uint8_t* dst_u, uint8_t* dst_v,
                    int width);

// --- YUV byte layouts -----------------------------------------------------------
// Counts are pixels, except pairs for SplitUVRow/MergeUVRow and bytes for
// HalfRow.

void SplitUVRow(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v,
                int width);
void MergeUVRow(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_uv,
                int width);
void YUY2ToYRow(const uint8_t* src_yuy2, uint8_t* dst_y, int width);
void UYVYToYRow(const uint8_t* src_uyvy, uint8_t* dst_y, int width);
void YUY2ToUV422Row(const uint8_t* src_yuy2, uint8_t* dst_u, uint8_t* dst_v,
                    int width);
void UYVYToUV422Row(const uint8_t* src_uyvy, uint8_t* dst_u, uint8_t* dst_v,
                    int width);
// Chroma averaged (rounding half up) with the row src_stride bytes on.
void YUY2ToUVRow(const uint8_t* src_yuy2, int src_stride, uint8_t* dst_u,
                 uint8_t* dst_v, int width);
void UYVYToUVRow(const uint8_t* src_uyvy, int src_stride, uint8_t* dst_u,
                 uint8_t* dst_v, int width);
// An odd width ends with a whole group that repeats the last luma byte.
void I422ToYUY2Row(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst_yuy2, int width);
void I422ToUYVYRow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst_uyvy, int width);
void HalfRow(const uint8_t* src, int src_stride, uint8_t* dst, int width);

// --- Colour effects ---------------------------------------------------------

// B = G = R = (15B + 75G + 38R + 64) >> 7, alpha kept; src may equal dst.
void ARGBGrayRow(const uint8_t* src_argb, uint8_t* dst_argb, int width);
void ARGBSepiaRow(uint8_t* dst_argb, int width);
// 16 signed weights in 1/64 units, rows for output B, G, R, A.
void ARGBColorMatrixRow(const uint8_t* src_argb, uint8_t* dst_argb,
                        const int8_t* matrix, int width);
// Channel c of value v becomes table[4v + c]; the RGB form keeps alpha.
void ARGBColorTableRow(uint8_t* dst_argb, const uint8_t* table, int width);
void RGBColorTableRow(uint8_t* dst_argb, const uint8_t* table, int width);
// B, G, R = the low 8 bits of ((c * scale) >> 16) * interval_size +
// interval_offset (the vector kernel saturates a result past 255 instead).
void ARGBQuantizeRow(uint8_t* dst_argb, int scale, int interval_size,
                     int interval_offset, int width);
// Each channel ((c * 257) * (v * 257)) >> 24, v the colour's byte for it.
void ARGBShadeRow(const uint8_t* src_argb, uint8_t* dst_argb, int width,
                  uint32_t value);
// The table row is (B*wB + G*wG + R*wR) & 0x7F00, so no weights can reach
// past the 32,768-byte table; every tier must mask the same way.
void ARGBLumaColorTableRow(const uint8_t* src_argb, uint8_t* dst_argb,
                           int width, const uint8_t* luma, uint32_t lumacoeff);
// Cubic per channel in float; NaN and values out of 0..255 are clamped in
// float before the conversion (NaN gives 0).
void ARGBPolynomialRow(const uint8_t* src_argb, uint8_t* dst_argb,
                       const float* poly, int width);

// --- Two-image arithmetic and alpha --------------------------------------------

// Reciprocals of alpha for un-premultiplying: low 16 bits r(a) (r(0) = 0,
// r(1) = 65535, r(255) = 256, otherwise 65536 / a), high 16 bits 256.
extern const uint32_t AlphaReciprocalTable[256];

void ARGBMultiplyRow(const uint8_t* src_argb0, const uint8_t* src_argb1,
                     uint8_t* dst_argb, int width);
void ARGBAddRow(const uint8_t* src_argb0, const uint8_t* src_argb1,
                uint8_t* dst_argb, int width);
void ARGBSubtractRow(const uint8_t* src_argb0, const uint8_t* src_argb1,
                     uint8_t* dst_argb, int width);
// Premultiplied foreground over background: c = f + ((b * (256 - fa)) >> 8)
// kept to 8 bits (only a straight foreground can pass 255; the vector
// kernels saturate it), alpha 255. dst may be a source.
void ARGBBlendRow(const uint8_t* src_argb0, const uint8_t* src_argb1,
                  uint8_t* dst_argb, int width);
void ARGBAttenuateRow(const uint8_t* src_argb, uint8_t* dst_argb, int width);
void ARGBUnattenuateRow(const uint8_t* src_argb, uint8_t* dst_argb, int width);

// --- Sobel -------------------------------------------------------------------
// Edge rows: index i holds the edge of luma column i + 1, so the luma rows are
// passed one byte before the first pixel and hold width + 2 bytes.

void SobelXRow(const uint8_t* src_y0, const uint8_t* src_y1,
               const uint8_t* src_y2, uint8_t* dst_sobelx, int width);
void SobelYRow(const uint8_t* src_y0, const uint8_t* src_y1,
               uint8_t* dst_sobely, int width);
void SobelRow(const uint8_t* src_sobelx, const uint8_t* src_sobely,
              uint8_t* dst_argb, int width);
void SobelToPlaneRow(const uint8_t* src_sobelx, const uint8_t* src_sobely,
                     uint8_t* dst_y, int width);
void SobelXYRow(const uint8_t* src_sobelx, const uint8_t* src_sobely,
                uint8_t* dst_argb, int width);

// --- Mirror, fill, integral images, sampling --------------------------------------

void MirrorRow(const uint8_t* src, uint8_t* dst, int width);
void MirrorUVRow(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v,
                 int width);
void ARGBMirrorRow(const uint8_t* src_argb, uint8_t* dst_argb, int width);
void ARGBSetRows(uint8_t* dst_argb, uint32_t v32, int width,
                 int dst_stride_argb, int height);
// Integral row = previous row + running sums of this row (B, G, R, A per
// pixel), in wrapping 32-bit arithmetic. previous may equal cumsum.
void ComputeCumulativeSumRow(const uint8_t* row, int32_t* cumsum,
                             const int32_t* previous_cumsum, int width);
// Box averages: sum = top[c] + bot[w + c] - top[w + c] - bot[c] (wrapping),
// times the float reciprocal of area, truncated; area must be positive.
void CumulativeSumToAverageRow(const int32_t* topleft, const int32_t* botleft,
                               int width, int area, uint8_t* dst, int count);
// Nearest-pixel samples along (u, v) += (du, dv); uv_dudv = {u, v, du, dv}.
void ARGBAffineRow(const uint8_t* src_argb, int src_argb_stride,
                   uint8_t* dst_argb, const float* uv_dudv, int width);

// --- YUV to packed pixels ----------------------------------------------------------

// BT.601 limited range in 6-bit fixed point; the one YUV-to-RGB rule of every
// tier.
void YuvPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* b, uint8_t* g,
              uint8_t* r);

void I444ToARGBRow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst_argb, int width);
void I422ToARGBRow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst_argb, int width);
void I422ToBGRARow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst_bgra, int width);
void I422ToABGRRow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst_abgr, int width);
void I422ToRGBARow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst_rgba, int width);
void I422ToRGB24Row(const uint8_t* src_y, const uint8_t* src_u,
                    const uint8_t* src_v, uint8_t* dst_rgb24, int width);
void I422ToRAWRow(const uint8_t* src_y, const uint8_t* src_u,
                  const uint8_t* src_v, uint8_t* dst_raw, int width);
void I422ToRGB565Row(const uint8_t* src_y, const uint8_t* src_u,
                     const uint8_t* src_v, uint8_t* dst_rgb565, int width);
void I422ToARGB1555Row(const uint8_t* src_y, const uint8_t* src_u,
                       const uint8_t* src_v, uint8_t* dst_argb1555, int width);
void I422ToARGB4444Row(const uint8_t* src_y, const uint8_t* src_u,
                       const uint8_t* src_v, uint8_t* dst_argb4444, int width);
void I411ToARGBRow(const uint8_t* src_y, const uint8_t* src_u,
                   const uint8_t* src_v, uint8_t* dst_argb, int width);
void NV12ToARGBRow(const uint8_t* src_y, const uint8_t* src_uv,
                   uint8_t* dst_argb, int width);
void NV21ToARGBRow(const uint8_t* src_y, const uint8_t* src_vu,
                   uint8_t* dst_argb, int width);
void NV12ToRGB565Row(const uint8_t* src_y, const uint8_t* src_uv,
                     uint8_t* dst_rgb565, int width);
void NV21ToRGB565Row(const uint8_t* src_y, const uint8_t* src_vu,
                     uint8_t* dst_rgb565, int width);
void YUY2ToARGBRow(const uint8_t* src_yuy2, uint8_t* dst_argb, int width);
void UYVYToARGBRow(const uint8_t* src_uyvy, uint8_t* dst_argb, int width);
// Gray = clamp((74y - 1184) >> 6): the luma part of YuvPixel.
void YToARGBRow(const uint8_t* src_y, uint8_t* dst_argb, int width);

// --- Byte rows ---------------------------------------------------------------

void CopyRow(const uint8_t* src, uint8_t* dst, int count);
// Writes the low byte of v32 into count bytes.
void SetRow(uint8_t* dst, uint32_t v32, int count);
// Blends row 0 (src) with row 1 (src + src_stride) into width bytes; fraction
// is row 1's weight in 256ths (0 copies row 0 without reading row 1; 128
// rounds; others truncate). The stride may span two separate buffers.
void InterpolateRow(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride,
                    int width, int fraction);

}  // namespace yuv

#endif  // YUV_ROW_H_
