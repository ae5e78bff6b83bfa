// Row kernels of the plane and ARGB scalers: each call produces one destination
// row from one to four source rows (src_stride apart; a stride of 0 makes the
// kernel filter horizontally only). Kernels check nothing, own nothing and keep
// no state; the scalers guarantee widths, alignment and that every sample read
// lies inside the source. The _SSE2/_SSSE3 forms work in whole blocks (see each
// declaration) and may round differently from the plain _C forms.
#ifndef YUV_SCALE_ROW_H_
#define YUV_SCALE_ROW_H_

#include <cstddef>
#include <cstdint>

namespace yuv {

// Plane row reductions: (src, src_stride, dst, dst_width).
void ScaleRowDown2_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown2Linear_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown2Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown4_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown4Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown34_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown34_0_Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown34_1_Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown38_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown38_3_Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown38_2_Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);

// Plane column kernels: (dst, src, dst_width, x, dx), x and dx in 16.16.
void ScaleCols_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleColsUp2_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleFilterCols_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleFilterCols64_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);

// Box filter: column sums of src_height rows, saturating at 65535, and their
// conversion into averages over boxes of boxheight rows.
void ScaleAddRows_C(const uint8_t* src, ptrdiff_t src_stride, uint16_t* dst, int src_width,
                    int src_height);
void ScaleAddCols1_C(int dst_width, int boxheight, int x, int dx, const uint16_t* src,
                     uint8_t* dst);
void ScaleAddCols2_C(int dst_width, int boxheight, int x, int dx, const uint16_t* src,
                     uint8_t* dst);

// ARGB kernels; widths count 4-byte pixels, channels are filtered separately.
void ScaleARGBRowDown2_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleARGBRowDown2Linear_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                               int dst_width);
void ScaleARGBRowDown2Box_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                            int dst_width);
// src_step in pixels, may be negative (the row is then walked right to left).
void ScaleARGBRowDownStep_C(const uint8_t* src, ptrdiff_t src_stride, int src_step, uint8_t* dst,
                            int dst_width);
void ScaleARGBRowDownStepBox_C(const uint8_t* src, ptrdiff_t src_stride, int src_step,
                               uint8_t* dst, int dst_width);
void ScaleARGBCols_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleARGBCols64_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleARGBColsUp2_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleARGBFilterCols_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleARGBFilterCols64_C(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);

// SIMD forms (scale_sse2.cc, scale_ssse3.cc). Block sizes in destination
// samples; aligned forms need 16-byte aligned pointers and strides.
void ScaleRowDown2_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown2Linear_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                              int dst_width);
void ScaleRowDown2Box_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown2_Unaligned_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                  int dst_width);
void ScaleRowDown2Linear_Unaligned_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                        int dst_width);
void ScaleRowDown2Box_Unaligned_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                     int dst_width);
void ScaleRowDown4_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown4Box_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown34_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown34_0_Box_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                int dst_width);
void ScaleRowDown34_1_Box_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                int dst_width);
void ScaleRowDown38_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, int dst_width);
void ScaleRowDown38_2_Box_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                int dst_width);
void ScaleRowDown38_3_Box_SSSE3(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                int dst_width);
void ScaleAddRows_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint16_t* dst, int src_width,
                       int src_height);
void ScaleFilterCols_SSSE3(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleColsUp2_SSE2(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
// Column blocks prepared for a whole plane (PlaneColumns, scale_internal.h):
// block b loads 16 bytes at src + offsets[b] and shuffles them by its pattern.
// Filtered blocks give 8 samples from 32 pattern bytes (16 of pair order, 16
// of weights 127 - f, f), as ScaleFilterCols_SSSE3 computes them; point
// blocks give 16 samples from 16 bytes of order.
void ScaleFilterColsBlocks_SSSE3(uint8_t* dst, const uint8_t* src, int blocks,
                                 const int32_t* offsets, const uint8_t* patterns);
void ScaleColsBlocks_SSSE3(uint8_t* dst, const uint8_t* src, int blocks, const int32_t* offsets,
                           const uint8_t* patterns);
void ScaleARGBRowDown2_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                            int dst_width);
void ScaleARGBRowDown2Linear_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                                  int dst_width);
void ScaleARGBRowDown2Box_SSE2(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                               int dst_width);
void ScaleARGBRowDownStep_SSE2(const uint8_t* src, ptrdiff_t src_stride, int src_step,
                               uint8_t* dst, int dst_width);
void ScaleARGBRowDownStepBox_SSE2(const uint8_t* src, ptrdiff_t src_stride, int src_step,
                                  uint8_t* dst, int dst_width);
void ScaleARGBCols_SSE2(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleARGBColsUp2_SSE2(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);
void ScaleARGBFilterCols_SSSE3(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);

}  // namespace yuv

#endif  // YUV_SCALE_ROW_H_
