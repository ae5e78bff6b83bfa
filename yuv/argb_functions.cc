/*
 * Applies colour, alpha, lookup-table and two-image operations to ARGB pixels by checking the
 * arguments, picking a row kernel and calling it row after row. Operations with a separate source
 * go through PrepareSourceToDestination, those with two sources through PrepareTwoImages, and
 * rectangle operations through RectArgsBad and RectStart. The prepare steps rewrite pointers,
 * strides, width and height in place, so the kernel is chosen and the loop run on the rewritten
 * values. Checks that can fail come before the first row is written, which is how -1 can promise
 * an untouched destination. No state is kept between calls.
 */
#include "yuv/argb_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "yuv/planar_internal.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"

namespace yuv {

namespace {

// Luma weights of ARGBLumaColorTable: B 15, G 75, R 38.
constexpr uint32_t kLumaWeights = 0x00264B0F;

// The first pixel of a rectangle, with the stride as passed.
inline uint8_t* RectStart(uint8_t* image, int stride, int dst_x, int dst_y) {
  // Both products are formed in ptrdiff_t because they can pass the int range: row 40,000 at a
  // stride of 80,000 bytes lies 3,200,000,000 bytes in.
  return image + static_cast<ptrdiff_t>(dst_y) * stride +
         4 * static_cast<ptrdiff_t>(dst_x);
}

// A rectangle has no upward walk, so a negative height is refused here. The image size is not
// passed in, so the right and bottom limits cannot be tested and stay the caller's duty.
inline bool RectArgsBad(const void* image, int dst_x, int dst_y, int width,
                        int height) {
  return !image || width <= 0 || height <= 0 || dst_x < 0 || dst_y < 0;
}

using Row11 = decltype(&ARGBAttenuateRow);

// Source to destination, one row kernel; the source walks upward.
template <typename Row, typename... Extra>
int RunSourceToDestination(const uint8_t* src, int src_stride, uint8_t* dst,
                           int dst_stride, int width, int height, Row row,
                           Extra... extra) {
  for (int y = 0; y < height; ++y) {
    if constexpr (sizeof...(Extra) == 0) {
      row(src, dst, width);
    } else {
      // Extra arguments sit between the destination and the width, so a matrix kernel is called as
      // (src, dst, matrix, width). A kernel that takes its parameter after the width cannot use
      // this helper.
      row(src, dst, extra..., width);
    }
    src += src_stride;
    dst += dst_stride;
  }
  // Nothing can fail once the rows are running; callers return this value directly as their own
  // result.
  return 0;
}

// The checks, upward walk and coalescing shared by the source-to-destination
// operations; false when the call must fail.
// The rows work in place (the destination the source, row for row); a
// destination laid over other source rows (moved, turned over, another
// stride) covered rows still to be read, and such a source goes to aside.
inline bool PrepareSourceToDestination(SourceAside& aside, const uint8_t*& src,
                                       int& src_stride, uint8_t* dst, int& dst_stride,
                                       int& width, int& height) {
  if (!src || !dst || width <= 0 || NoRows(height)) return false;
  if (height < 0) {
    // The height turns positive first because WalkUpward, Take and the row loops below work with a
    // plain row count.
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return false;
  }
  // Comes after the upward walk so that overlap is judged on the rows in the order they will
  // really be read. The row size is computed in 64 bits, as 4 * width leaves the int range from
  // 536,870,912 pixels on.
  if (!aside.Take(src, src_stride, dst, dst_stride, int64_t{width} * 4, height, true))
    return false;
  // Rows that touch in both images can run as one: 100 x 50 pixels with both strides at 400 bytes
  // form a single row of 5,000 pixels. This follows Take, which may change the source stride, and
  // precedes the kernel choice, which depends on the final width.
  Coalesce(EqualsProduct(src_stride, width, 4) && dst_stride == src_stride, width, height,
           src_stride, dst_stride);
  return true;
}

}  // namespace

// Worked example: colour 200 with alpha 128 gives (51,400 * 32,896) >> 24 = 100, and 255 with
// alpha 255 stays 255.
int ARGBAttenuate(const uint8_t* src, int src_stride, uint8_t* dst,
                  int dst_stride, int width, int height) {
  // The aside is a local of the operation, not of the prepare step, because src may point into its
  // copy until the last row has been read.
  SourceAside aside;
  if (!PrepareSourceToDestination(aside, src, src_stride, dst, dst_stride, width,
                                  height))
    return -1;
  Row11 row = ARGBAttenuateRow;
  // Strides are tested along with the pointers: an aligned first row says nothing about the second
  // when the stride is not a multiple of 16.
  ChooseRow(&row, Pattern::kB, kCpuHasSSE2, 4, width,
            Aligned16(src, src_stride, dst, dst_stride),
            kARGBAttenuateRow_SSE2);
  // Offered after SSE2 so that it replaces that choice where both apply; swapping the two calls
  // would reverse the preference. It makes no alignment demand.
  ChooseRow(&row, Pattern::kC, kCpuHasSSSE3, 4, width, true,
            kARGBAttenuateRow_SSSE3);
  return RunSourceToDestination(src, src_stride, dst, dst_stride, width,
                                height, row);
}

int ARGBUnattenuate(const uint8_t* src, int src_stride, uint8_t* dst,
                    int dst_stride, int width, int height) {
  SourceAside aside;
  if (!PrepareSourceToDestination(aside, src, src_stride, dst, dst_stride, width,
                                  height))
    return -1;
  Row11 row = ARGBUnattenuateRow;
  ChooseRow(&row, Pattern::kC, kCpuHasSSE2, 4, width, true,
            kARGBUnattenuateRow_SSE2);
  return RunSourceToDestination(src, src_stride, dst, dst_stride, width,
                                height, row);
}

int ARGBGrayTo(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  SourceAside aside;
  if (!PrepareSourceToDestination(aside, src, src_stride, dst, dst_stride, width,
                                  height))
    return -1;
  Row11 row = ARGBGrayRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSSE3, 8, width,
            Aligned16(src, src_stride, dst, dst_stride), kARGBGrayRow_SSSE3);
  return RunSourceToDestination(src, src_stride, dst, dst_stride, width,
                                height, row);
}

int ARGBGray(uint8_t* image, int stride, int dst_x, int dst_y, int width,
             int height) {
  if (RectArgsBad(image, dst_x, dst_y, width, height)) return -1;
  uint8_t* dst = RectStart(image, stride, dst_x, dst_y);
  // A rectangle narrower than its image must stay row by row, or pixels beside it would change: 10
  // pixels need 40 bytes, which does not match a stride of 400, so nothing is merged.
  Coalesce(EqualsProduct(stride, width, 4), width, height, stride);
  Row11 row = ARGBGrayRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSSE3, 8, width, Aligned16(dst, stride),
            kARGBGrayRow_SSSE3);
  for (int y = 0; y < height; ++y) {
    // The out-of-place gray kernel is given the same row as source and destination, so it has to
    // read each pixel before overwriting it.
    row(dst, dst, width);
    dst += stride;
  }
  return 0;
}

int ARGBSepia(uint8_t* image, int stride, int dst_x, int dst_y, int width,
              int height) {
  if (RectArgsBad(image, dst_x, dst_y, width, height)) return -1;
  uint8_t* dst = RectStart(image, stride, dst_x, dst_y);
  Coalesce(EqualsProduct(stride, width, 4), width, height, stride);
  auto row = ARGBSepiaRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSSE3, 8, width, Aligned16(dst, stride),
            kARGBSepiaRow_SSSE3);
  for (int y = 0; y < height; ++y) {
    row(dst, width);
    dst += stride;
  }
  return 0;
}

int ARGBColorMatrix(const uint8_t* src, int src_stride, uint8_t* dst,
                    int dst_stride, const int8_t* matrix, int width,
                    int height) {
  SourceAside aside;
  // The matrix is tested first, so a null one fails before any source row is set aside.
  if (!matrix ||
      !PrepareSourceToDestination(aside, src, src_stride, dst, dst_stride, width,
                                  height))
    return -1;
  // The vector kernel loads the matrix with an aligned 16-byte load.
  alignas(16) int8_t m[16];
  // The copy also fixes the weights before the first pixel is written, so a matrix lying inside
  // the destination cannot change during the run.
  std::memcpy(m, matrix, sizeof(m));
  auto row = ARGBColorMatrixRow;
  // The destination's alignment alone decides here; the source may start anywhere.
  ChooseRow(&row, Pattern::kD, kCpuHasSSSE3, 8, width,
            Aligned16(dst, dst_stride), kARGBColorMatrixRow_SSSE3);
  // The cast makes the template deduce a pointer to const, the type the kernel is handed, instead
  // of int8_t* from the array.
  return RunSourceToDestination(src, src_stride, dst, dst_stride, width,
                                height, row, static_cast<const int8_t*>(m));
}

int RGBColorMatrix(uint8_t* image, int stride, const int8_t* matrix_rgb,
                   int dst_x, int dst_y, int width, int height) {
  if (!matrix_rgb || RectArgsBad(image, dst_x, dst_y, width, height))
    return -1;
  // Weights halved toward zero into 1/64 units; alpha passes unchanged.
  int8_t m[16] = {};
  // Division truncates, so 127 becomes 63, -128 becomes -64, and both 1 and -1 vanish to 0. The
  // twelve weights fill the B, G and R rows, four to a row.
  for (int i = 0; i < 12; ++i) m[i] = static_cast<int8_t>(matrix_rgb[i] / 2);
  // 64 is 1.0 in 1/64 units. With the other three weights of the alpha row left at zero, alpha 200
  // gives 200 * 64 / 64 = 200.
  m[15] = 64;
  uint8_t* start = RectStart(image, stride, dst_x, dst_y);
  // Source and destination are the same rows with the same stride, the in-place case
  // ARGBColorMatrix accepts. The height is already known to be positive, so no upward walk happens
  // there.
  return ARGBColorMatrix(start, stride, start, stride, m, width, height);
}

namespace {

// Shared body of the two table operations. The row passed in is the portable kernel and serves as
// the fallback when no entry of tiers is chosen.
int ColorTable(uint8_t* image, int stride, const uint8_t* table, int dst_x,
               int dst_y, int width, int height,
               decltype(&ARGBColorTableRow) row,
               const VectorTiers<decltype(&ARGBColorTableRow)>& tiers) {
  if (!table || RectArgsBad(image, dst_x, dst_y, width, height)) return -1;
  uint8_t* dst = RectStart(image, stride, dst_x, dst_y);
  // A table laid in the rectangle itself is read from a copy: entries of its
  // own were rewritten while later pixels still looked them up.
  SourceAside table_aside;
  // The table is described to Take as an image of one 1,024-byte row, 256 values of four channels;
  // Take wants a stride variable even though there is no second row.
  int table_stride = 1024;
  // The destination's own row size and height are passed separately because the table has a
  // different shape. They are taken before Coalesce changes width and height.
  if (!table_aside.Take(table, table_stride, dst, stride, 1024, 1, false,
                        int64_t{width} * 4, height))
    return -1;
  Coalesce(EqualsProduct(stride, width, 4), width, height, stride);
  ChooseRow(&row, Pattern::kD, kCpuHasX86, 1, width, true, tiers);
  for (int y = 0; y < height; ++y) {
    row(dst, table, width);
    dst += stride;
  }
  return 0;
}

}  // namespace

// Differs from ARGBColorTableWithAlpha just in the kernel pair. Both kernels have the same type,
// so mixing them up would compile and silently change how alpha is treated.
int ARGBColorTable(uint8_t* image, int stride, const uint8_t* table, int dst_x,
                   int dst_y, int width, int height) {
  return ColorTable(image, stride, table, dst_x, dst_y, width, height,
                    RGBColorTableRow, kRGBColorTableRow_X86);
}

int ARGBColorTableWithAlpha(uint8_t* image, int stride, const uint8_t* table,
                            int dst_x, int dst_y, int width, int height) {
  return ColorTable(image, stride, table, dst_x, dst_y, width, height,
                    ARGBColorTableRow, kARGBColorTableRow_X86);
}

// Example: scale 1,024, interval_size 64 and interval_offset 32 turn 200 into ((200 * 1,024) >>
// 16) * 64 + 32 = 3 * 64 + 32 = 224.
int ARGBQuantize(uint8_t* image, int stride, int scale, int interval_size,
                 int interval_offset, int dst_x, int dst_y, int width,
                 int height) {
  if (RectArgsBad(image, dst_x, dst_y, width, height) || interval_size < 1 ||
      interval_size > 255)
    return -1;
  uint8_t* dst = RectStart(image, stride, dst_x, dst_y);
  Coalesce(EqualsProduct(stride, width, 4), width, height, stride);
  auto row = ARGBQuantizeRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 4, width, Aligned16(dst, stride),
            kARGBQuantizeRow_SSE2);
  for (int y = 0; y < height; ++y) {
    row(dst, scale, interval_size, interval_offset, width);
    dst += stride;
  }
  return 0;
}

int ARGBMultiply(const uint8_t* src, int src_stride, uint8_t* dst,
                 int dst_stride, int width, int height, uint32_t value) {
  SourceAside aside;
  if (value == 0 ||
      !PrepareSourceToDestination(aside, src, src_stride, dst, dst_stride, width,
                                  height))
    return -1;
  auto row = ARGBShadeRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 4, width,
            Aligned16(src, src_stride, dst, dst_stride), kARGBShadeRow_SSE2);
  // The loop is written out because this kernel takes value after the width, an order
  // RunSourceToDestination does not produce.
  for (int y = 0; y < height; ++y) {
    row(src, dst, width, value);
    src += src_stride;
    dst += dst_stride;
  }
  return 0;
}

int ARGBLumaColorTable(const uint8_t* src, int src_stride, uint8_t* dst,
                       int dst_stride, const uint8_t* luma, int width,
                       int height) {
  SourceAside aside;
  if (!luma ||
      !PrepareSourceToDestination(aside, src, src_stride, dst, dst_stride, width,
                                  height))
    return -1;
  // A table laid in the destination is read from a copy: sub-tables of its
  // own were rewritten while later pixels still looked them up.
  SourceAside luma_aside;
  // 32,768 bytes are 128 sub-tables of 256. The luma weights add up to 128, so a white pixel
  // weighs 255 * 128 = 32,640, which still falls in the last sub-table.
  int luma_stride = 32768;
  if (!luma_aside.Take(luma, luma_stride, dst, dst_stride, 32768, 1, false,
                       int64_t{width} * 4, height))
    return -1;
  auto row = ARGBLumaColorTableRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSSE3, 4, width, true,
            kARGBLumaColorTableRow_SSSE3);
  for (int y = 0; y < height; ++y) {
    // The table pointer stays the same for every row; the kernel picks the sub-table anew for each
    // pixel from the weights given here.
    row(src, dst, width, luma, kLumaWeights);
    src += src_stride;
    dst += dst_stride;
  }
  return 0;
}

int ARGBPolynomial(const uint8_t* src, int src_stride, uint8_t* dst,
                   int dst_stride, const float* poly, int width, int height) {
  SourceAside aside;
  if (!poly ||
      !PrepareSourceToDestination(aside, src, src_stride, dst, dst_stride, width,
                                  height))
    return -1;
  // The vector kernel reads the coefficients as aligned groups of four.
  alignas(16) float coefficients[16];
  // Copies all 64 bytes, so poly must hold 16 floats even if the higher terms are zero. As the
  // copy precedes the rows, coefficients stored in the destination are not disturbed.
  std::memcpy(coefficients, poly, sizeof(coefficients));
  auto row = ARGBPolynomialRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 2, width, true,
            kARGBPolynomialRow_SSE2);
  return RunSourceToDestination(src, src_stride, dst, dst_stride, width,
                                height, row,
                                static_cast<const float*>(coefficients));
}

// --- Blending and two-image arithmetic ----------------------------------------

ARGBBlendRowFn GetARGBBlend() {
  // The blend kernels take any width and alignment.
  ARGBBlendRowFn row = ARGBBlendRow;
  // No image is known at this point, so a width of 1 and an alignment of true stand in for one.
  // The returned row must therefore suit whatever the caller later passes.
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 1, 1, true, kARGBBlendRow_SSE2);
  ChooseRow(&row, Pattern::kD, kCpuHasSSSE3, 1, 1, true, kARGBBlendRow_SSSE3);
  return row;
}

namespace {

// Checks, upward walk of the destination and coalescing of the operations
// on two source images; false when the call must fail. A source that the
// destination shares bytes with in another order (a background blended into
// itself turned over) is taken aside first: the rows written first were read
// again as source rows.
inline bool PrepareTwoImages(const uint8_t*& src0, int& stride0,
                             const uint8_t*& src1, int& stride1, uint8_t*& dst,
                             int& dst_stride, int& width, int& height,
                             SourceAside& aside0, SourceAside& aside1) {
  if (!src0 || !src1 || !dst || width <= 0 || NoRows(height)) return false;
  if (height < 0) {
    height = -height;
    // Turning the one destination gives the same picture as turning both sources: with height -3,
    // source rows 0, 1, 2 land in destination rows 2, 1, 0.
    if (!WalkUpward(dst, dst_stride, height)) return false;
  }
  if (!aside0.Take(src0, stride0, dst, dst_stride, int64_t{width} * 4, height, true) ||
      !aside1.Take(src1, stride1, dst, dst_stride, int64_t{width} * 4, height, true))
    return false;
  // All three images must be free of row padding; one padded stride keeps the walk row by row,
  // since a merged row would run into the padding.
  Coalesce(EqualsProduct(stride0, width, 4) && EqualsProduct(stride1, width, 4) &&
               EqualsProduct(dst_stride, width, 4),
           width, height, stride0, stride1, dst_stride);
  return true;
}

using Row21 = decltype(&ARGBAddRow);

// Common path for add, subtract and multiply; row arrives as the portable kernel and may be
// replaced from tiers once the final width is known.
int RunTwoImages(const uint8_t* src0, int stride0, const uint8_t* src1,
                 int stride1, uint8_t* dst, int dst_stride, int width,
                 int height, Row21 row, const VectorTiers<Row21>& tiers) {
  SourceAside aside0, aside1;
  if (!PrepareTwoImages(src0, stride0, src1, stride1, dst, dst_stride, width,
                        height, aside0, aside1))
    return -1;
  ChooseRow(&row, Pattern::kC, kCpuHasSSE2, 4, width, true, tiers);
  for (int y = 0; y < height; ++y) {
    row(src0, src1, dst, width);
    src0 += stride0;
    src1 += stride1;
    dst += dst_stride;
  }
  return 0;
}

}  // namespace

int ARGBBlend(const uint8_t* src0, int stride0, const uint8_t* src1,
              int stride1, uint8_t* dst, int dst_stride, int width,
              int height) {
  // Can be fetched before the arguments are checked because the choice does not depend on the
  // images.
  const ARGBBlendRowFn row = GetARGBBlend();
  SourceAside aside0, aside1;
  if (!PrepareTwoImages(src0, stride0, src1, stride1, dst, dst_stride, width,
                        height, aside0, aside1))
    return -1;
  for (int y = 0; y < height; ++y) {
    row(src0, src1, dst, width);
    src0 += stride0;
    src1 += stride1;
    dst += dst_stride;
  }
  return 0;
}

int ARGBInterpolate(const uint8_t* src0, int stride0, const uint8_t* src1,
                    int stride1, uint8_t* dst, int dst_stride, int width,
                    int height, int interpolation) {
  SourceAside aside0, aside1;
  if (!PrepareTwoImages(src0, stride0, src1, stride1, dst, dst_stride, width,
                        height, aside0, aside1))
    return -1;
  // The kernel counts the row's bytes in int: 4 x width past that (after
  // coalescing, which keeps within it) is refused.
  if (!RowFits(int64_t{width} * 4)) return -1;
  // The kernel works on bytes without regard to channels, so its width multiple of 16 means four
  // pixels, and alpha is mixed like the colours. For example, interpolation 64 turns 100 and 200
  // into (100 * 192 + 200 * 64) >> 8 = 125.
  const int bytes = 4 * width;
  auto row = InterpolateRow;
  const bool aligned =
      Aligned16(src0, stride0, src1, stride1, dst, dst_stride);
  ChooseRow(&row, Pattern::kA, kCpuHasSSE2, 16, bytes, aligned,
            kInterpolateRow_SSE2);
  ChooseRow(&row, Pattern::kA, kCpuHasSSSE3, 16, bytes, aligned,
            kInterpolateRow_SSSE3);
  // The kernel blends a row with the row `distance` bytes on; the two images
  // are separate buffers, so the distance is taken on addresses.
  ptrdiff_t distance = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(src1) -
                                              reinterpret_cast<uintptr_t>(src0));
  for (int y = 0; y < height; ++y) {
    row(dst, src0, distance, bytes, interpolation);
    src0 += stride0;
    // src0 has just moved by stride0 while the second image moves by stride1, so the gap grows by
    // their difference: strides of 400 and 512 take a distance of 10,000 to 10,112.
    distance += static_cast<ptrdiff_t>(stride1) - stride0;  // in int it overflowed
    dst += dst_stride;
  }
  return 0;
}

int ARGBAddImages(const uint8_t* src0, int stride0, const uint8_t* src1,
                  int stride1, uint8_t* dst, int dst_stride, int width,
                  int height) {
  return RunTwoImages(src0, stride0, src1, stride1, dst, dst_stride, width,
                      height, ARGBAddRow, kARGBAddRow_SSE2);
}

// Operand order matters here, unlike for adding: the second image is taken from the first, so 50
// and 80 give 0, while 80 and 50 give 30.
int ARGBSubtractImages(const uint8_t* src0, int stride0, const uint8_t* src1,
                       int stride1, uint8_t* dst, int dst_stride, int width,
                       int height) {
  return RunTwoImages(src0, stride0, src1, stride1, dst, dst_stride, width,
                      height, ARGBSubtractRow, kARGBSubtractRow_SSE2);
}

// The product rounds down, so full white is not quite neutral: 255 and 255 give (65,535 * 255) >>
// 16 = 254.
int ARGBMultiplyImages(const uint8_t* src0, int stride0, const uint8_t* src1,
                       int stride1, uint8_t* dst, int dst_stride, int width,
                       int height) {
  return RunTwoImages(src0, stride0, src1, stride1, dst, dst_stride, width,
                      height, ARGBMultiplyRow, kARGBMultiplyRow_SSE2);
}

}  // namespace yuv
