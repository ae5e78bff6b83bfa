// The SSE2/SSSE3 row kernels, the string-instruction kernels and their
// any-width wrappers. Each kernel takes the arguments of the portable row of
// the same operation (row.h) and works in whole steps: ceil(count / step) of
// them, at least one, so callers pass a positive multiple of the step (the
// dispatch in row_dispatch.h guarantees it, and the 16-byte alignment of the
// rows an aligned kernel names). Kernels check nothing and keep no state; call
// one only when cpu_flags has its instruction set. Where a kernel's bytes
// differ from its portable twin the declaration says by how much.
#ifndef YUV_ROW_SIMD_H_
#define YUV_ROW_SIMD_H_

#include <cstddef>
#include <cstdint>

namespace yuv {

// Defined with the portable rows; the unattenuate kernel reads it too.
extern const uint32_t AlphaReciprocalTable[256];

// --- RGB repacking and channel shuffles ------------------------------------------
// The shuffle masks are read with unaligned loads.
void ARGBShuffleRow_SSSE3(const uint8_t* src, uint8_t* dst, const uint8_t* shuffler, int width);
void ARGBShuffleRow_Unaligned_SSSE3(const uint8_t* src, uint8_t* dst, const uint8_t* shuffler,
                                    int width);
// Four fast patterns of the first four mask bytes, else one pixel a step
// (that path accepts any width).
void ARGBShuffleRow_SSE2(const uint8_t* src, uint8_t* dst, const uint8_t* shuffler, int width);
void RGB24ToARGBRow_SSSE3(const uint8_t* src, uint8_t* dst, int width);  // dst aligned
void RAWToARGBRow_SSSE3(const uint8_t* src, uint8_t* dst, int width);    // dst aligned
void RGB565ToARGBRow_SSE2(const uint8_t* src, uint8_t* dst, int width);    // dst aligned
void ARGB1555ToARGBRow_SSE2(const uint8_t* src, uint8_t* dst, int width);  // dst aligned
void ARGB4444ToARGBRow_SSE2(const uint8_t* src, uint8_t* dst, int width);  // dst aligned
void ARGBToRGB24Row_SSSE3(const uint8_t* src, uint8_t* dst, int width);
void ARGBToRAWRow_SSSE3(const uint8_t* src, uint8_t* dst, int width);
void ARGBToRGB565Row_SSE2(const uint8_t* src, uint8_t* dst, int width);    // src aligned
void ARGBToARGB1555Row_SSE2(const uint8_t* src, uint8_t* dst, int width);  // src aligned
void ARGBToARGB4444Row_SSE2(const uint8_t* src, uint8_t* dst, int width);  // src aligned
// Output bytes 4j..4j+3 are bytes s0..s3 of four-pixel block j (src aligned);
// equal to the portable row for selectors whose bytes 2, 3 are bytes 0, 1 + 8.
void ARGBToBayerRow_SSSE3(const uint8_t* src, uint8_t* dst, uint32_t selector, int width);
void ARGBToBayerGGRow_SSE2(const uint8_t* src, uint8_t* dst, uint32_t selector, int width);

// --- ARGB processing ----------------------------------------------------------------
// Any width and alignment (single pixels until dst is aligned).
void ARGBBlendRow_SSE2(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width);
void ARGBBlendRow_SSSE3(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width);
void ARGBAttenuateRow_SSE2(const uint8_t* src, uint8_t* dst, int width);  // aligned
void ARGBAttenuateRow_SSSE3(const uint8_t* src, uint8_t* dst, int width);
// min(255, (c*257*r(a)) >> 16): up to one above the portable row.
void ARGBUnattenuateRow_SSE2(const uint8_t* src, uint8_t* dst, int width);
void ARGBGrayRow_SSSE3(const uint8_t* src, uint8_t* dst, int width);  // aligned
void ARGBSepiaRow_SSSE3(uint8_t* dst, int width);                     // aligned
// Pair and total sums saturate to 16 bits: equal to the portable row while
// every output channel's weights add up to at most 128 in magnitude.
void ARGBColorMatrixRow_SSSE3(const uint8_t* src, uint8_t* dst, const int8_t* matrix,
                              int width);  // dst aligned
// Scale, size and offset as 16-bit values: equal to the portable row while
// ((c * scale) >> 16) * size + offset stays within -32768..32767 and scale
// below 65536.
void ARGBQuantizeRow_SSE2(uint8_t* dst, int scale, int interval_size, int interval_offset,
                          int width);  // aligned
void ARGBShadeRow_SSE2(const uint8_t* src, uint8_t* dst, int width,
                       uint32_t value);  // aligned
void ARGBMultiplyRow_SSE2(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width);
void ARGBAddRow_SSE2(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width);
void ARGBSubtractRow_SSE2(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width);
// Sums in another order than the portable row: can be one off where the
// float value lies just at an integer.
void ARGBPolynomialRow_SSE2(const uint8_t* src, uint8_t* dst, const float* poly, int width);
void ARGBColorTableRow_X86(uint8_t* dst, const uint8_t* table, int width);
void RGBColorTableRow_X86(uint8_t* dst, const uint8_t* table, int width);
// Masks the weighted sum with 0x7F00 like the portable row.
void ARGBLumaColorTableRow_SSSE3(const uint8_t* src, uint8_t* dst, int width,
                                 const uint8_t* luma, uint32_t lumacoeff);
// Halved fraction (7 bits): can differ from the portable row by one.
void InterpolateRow_SSE2(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride, int width,
                         int fraction);  // aligned
void InterpolateRow_Unaligned_SSE2(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride,
                                   int width, int fraction);
void InterpolateRow_SSSE3(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride, int width,
                          int fraction);  // aligned
void InterpolateRow_Unaligned_SSSE3(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride,
                                    int width, int fraction);
void HalfRow_SSE2(const uint8_t* src, int src_stride, uint8_t* dst, int width);  // aligned

// --- Plane copy, fill, mirror and alpha ----------------------------------------------
void CopyRow_SSE2(const uint8_t* src, uint8_t* dst, int count);  // aligned, 32 bytes a step
void CopyRow_X86(const uint8_t* src, uint8_t* dst, int count);   // count / 4 words
void CopyRow_ERMS(const uint8_t* src, uint8_t* dst, int count);  // any count
void SetRow_X86(uint8_t* dst, uint32_t v32, int count);          // count / 4 words of v32
void ARGBSetRows_X86(uint8_t* dst, uint32_t v32, int width, int dst_stride, int height);
void MirrorRow_SSE2(const uint8_t* src, uint8_t* dst, int width);
void MirrorRow_SSSE3(const uint8_t* src, uint8_t* dst, int width);  // aligned
void MirrorUVRow_SSSE3(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v,
                       int width);                                      // src aligned
void ARGBMirrorRow_SSSE3(const uint8_t* src, uint8_t* dst, int width);  // aligned
void ARGBCopyAlphaRow_SSE2(const uint8_t* src, uint8_t* dst, int width);  // aligned
void ARGBCopyYToAlphaRow_SSE2(const uint8_t* src_y, uint8_t* dst, int width);  // dst aligned

// --- Edges, box blur and affine sampling -----------------------------------------------
void SobelXRow_SSE2(const uint8_t* src_y0, const uint8_t* src_y1, const uint8_t* src_y2,
                    uint8_t* dst, int width);
void SobelYRow_SSE2(const uint8_t* src_y0, const uint8_t* src_y1, uint8_t* dst, int width);
void SobelRow_SSE2(const uint8_t* src_x, const uint8_t* src_y, uint8_t* dst,
                   int width);  // aligned
void SobelToPlaneRow_SSE2(const uint8_t* src_x, const uint8_t* src_y, uint8_t* dst,
                          int width);  // aligned
void SobelXYRow_SSE2(const uint8_t* src_x, const uint8_t* src_y, uint8_t* dst,
                     int width);  // aligned
// Any width: four pixels a step where the integral row is aligned.
void ComputeCumulativeSumRow_SSE2(const uint8_t* row, int32_t* cumsum,
                                  const int32_t* previous_cumsum, int width);
// Any count; the approximate reciprocal of the area makes an average up to
// one above the portable row.
void CumulativeSumToAverageRow_SSE2(const int32_t* topleft, const int32_t* botleft, int width,
                                    int area, uint8_t* dst, int count);
// Any width; positions saturate to 16 bits and the stride must stay below
// 32768 bytes.
void ARGBAffineRow_SSE2(const uint8_t* src, int src_stride, uint8_t* dst, const float* uv_dudv,
                        int width);

// --- RGB to YUV (luma 7-bit weights: up to two above the portable luma; the
// rounded 2x2 averages: chroma up to two off) ------------------------------------------
#define YUV_DECLARE_LUMA(Name)                                              \
  void Name##_SSSE3(const uint8_t* src, uint8_t* dst_y, int width);         \
  void Name##_Unaligned_SSSE3(const uint8_t* src, uint8_t* dst_y, int width)
YUV_DECLARE_LUMA(ARGBToYRow);
YUV_DECLARE_LUMA(BGRAToYRow);
YUV_DECLARE_LUMA(ABGRToYRow);
YUV_DECLARE_LUMA(RGBAToYRow);
YUV_DECLARE_LUMA(ARGBToYJRow);  // equal to the portable row
#undef YUV_DECLARE_LUMA
#define YUV_DECLARE_CHROMA(Name)                                                           \
  void Name##_SSSE3(const uint8_t* src, int src_stride, uint8_t* dst_u, uint8_t* dst_v,    \
                    int width);                                                            \
  void Name##_Unaligned_SSSE3(const uint8_t* src, int src_stride, uint8_t* dst_u,          \
                              uint8_t* dst_v, int width)
YUV_DECLARE_CHROMA(ARGBToUVRow);
YUV_DECLARE_CHROMA(BGRAToUVRow);
YUV_DECLARE_CHROMA(ABGRToUVRow);
YUV_DECLARE_CHROMA(RGBAToUVRow);
YUV_DECLARE_CHROMA(ARGBToUVJRow);  // equal to the portable row
#undef YUV_DECLARE_CHROMA
void ARGBToUV422Row_SSSE3(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width);
void ARGBToUV422Row_Unaligned_SSSE3(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,
                                    int width);
void ARGBToUV444Row_SSSE3(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width);
void ARGBToUV444Row_Unaligned_SSSE3(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,
                                    int width);

// --- YUV to RGB (the bytes of the portable rows) -----------------------------------------
#define YUV_DECLARE_YUV(Name)                                                         \
  void Name##_SSSE3(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, \
                    int width);                                                       \
  void Name##_Unaligned_SSSE3(const uint8_t* y, const uint8_t* u, const uint8_t* v,    \
                              uint8_t* dst, int width)
YUV_DECLARE_YUV(I444ToARGBRow);
YUV_DECLARE_YUV(I422ToARGBRow);
YUV_DECLARE_YUV(I411ToARGBRow);
YUV_DECLARE_YUV(I422ToBGRARow);
YUV_DECLARE_YUV(I422ToABGRRow);
YUV_DECLARE_YUV(I422ToRGBARow);
#undef YUV_DECLARE_YUV
void NV12ToARGBRow_SSSE3(const uint8_t* y, const uint8_t* uv, uint8_t* dst, int width);
void NV12ToARGBRow_Unaligned_SSSE3(const uint8_t* y, const uint8_t* uv, uint8_t* dst,
                                   int width);
void NV21ToARGBRow_SSSE3(const uint8_t* y, const uint8_t* vu, uint8_t* dst, int width);
void NV21ToARGBRow_Unaligned_SSSE3(const uint8_t* y, const uint8_t* vu, uint8_t* dst,
                                   int width);
void I422ToRGB24Row_SSSE3(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                          int width);
void I422ToRAWRow_SSSE3(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width);
void YToARGBRow_SSE2(const uint8_t* src_y, uint8_t* dst, int width);  // dst aligned
void I400ToARGBRow_SSE2(const uint8_t* src_y, uint8_t* dst, int width);  // dst aligned
void I400ToARGBRow_Unaligned_SSE2(const uint8_t* src_y, uint8_t* dst, int width);

// --- Packed and semi-planar YUV (the bytes of the portable rows) --------------------------
void SplitUVRow_SSE2(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v, int width);
void SplitUVRow_Unaligned_SSE2(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v, int width);
void MergeUVRow_SSE2(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_uv, int width);
void MergeUVRow_Unaligned_SSE2(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_uv,
                               int width);
#define YUV_DECLARE_PACKED(Fmt)                                                             \
  void Fmt##ToYRow_SSE2(const uint8_t* src, uint8_t* dst_y, int width);                     \
  void Fmt##ToYRow_Unaligned_SSE2(const uint8_t* src, uint8_t* dst_y, int width);           \
  void Fmt##ToUVRow_SSE2(const uint8_t* src, int src_stride, uint8_t* dst_u, uint8_t* dst_v, \
                         int width);                                                        \
  void Fmt##ToUVRow_Unaligned_SSE2(const uint8_t* src, int src_stride, uint8_t* dst_u,      \
                                   uint8_t* dst_v, int width);                              \
  void Fmt##ToUV422Row_SSE2(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width); \
  void Fmt##ToUV422Row_Unaligned_SSE2(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,   \
                                      int width)
YUV_DECLARE_PACKED(YUY2);
YUV_DECLARE_PACKED(UYVY);
#undef YUV_DECLARE_PACKED
void I422ToYUY2Row_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width);
void I422ToUYVYRow_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width);

}  // namespace yuv

#endif  // YUV_ROW_SIMD_H_
