/*
 * Turns whole ARGB images into luma, planar, semi-planar and packed YUV or 16- and 24-bit pixels,
 * and splits packed 4:2:2 into planes. The public functions mostly just hand a portable row
 * kernel, its vector tiers and the format's constants to a shared body in the unnamed namespace;
 * ARGBToJ420 carries its own loop. A body checks its arguments, reverses the rows for a negative
 * height, sets aside a source that shares bytes with the output, picks kernels and then loops over
 * rows. That order matters, because the middle steps can change the pointers, strides and width on
 * which the kernel choice depends. Nothing is kept between calls.
 */
#include "yuv/convert_from_argb.h"

#include "yuv/planar_internal.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"
#include "yuv/row_scratch.h"

namespace yuv {

namespace {

using LumaRow = decltype(&ARGBToYRow);
using UVRow = decltype(&ARGBToUVRow);
using UV1Row = decltype(&ARGBToUV422Row);
using PackRow = decltype(&ARGBToRGB565Row);

// ChooseRow works on the by-value copy of row, so the portable kernel is returned when no vector
// tier is picked. The tiers must compute the same formula as row; otherwise pixel values would
// vary with width, alignment and processor.
LumaRow ChooseLuma(LumaRow row, const VectorTiers<LumaRow>& tiers, int width,
                   bool aligned) {
  ChooseRow(&row, Pattern::kA, kCpuHasSSSE3, 16, width, aligned, tiers);
  return row;
}

// Body of both gray conversions. The caller decides the range of the output purely by the kernel
// and tiers it passes, which therefore have to come as a matching pair.
int ConvertToLuma(const uint8_t* src, int src_stride, uint8_t* dst_y,
                  int dst_stride_y, int width, int height, LumaRow portable,
                  const VectorTiers<LumaRow>& tiers) {
  if (!src || !dst_y || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    // The source is reversed, not the destination, so output rows are still written from dst_y
    // onward. With height -3 the row at 2 * src_stride is read first. The height has to be
    // positive by now, since it is used as a row count.
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  // Turned over onto its own source, rows written first were read after.
  SourceAside aside;
  // The row length is formed in 64 bits: a width of 600000000 is 2400000000 bytes, more than an
  // int holds. The aside object has to live until the last row is converted, because src may now
  // point into its copy.
  if (!aside.Take(src, src_stride, dst_y, dst_stride_y, int64_t{width} * 4, height, true))
    return -1;
  // Rows with no gap on either side are treated as one long row: 640 x 480 with strides 2560 and
  // 640 becomes 307200 x 1. A negative stride fails the test, so such an image stays row by row.
  // This has to precede the kernel choice, which depends on the width.
  Coalesce(EqualsProduct(src_stride, width, 4) && dst_stride_y == width, width, height,
           src_stride, dst_stride_y);
  const LumaRow luma = ChooseLuma(
      portable, tiers, width, Aligned16(src, src_stride, dst_y, dst_stride_y));
  RunRows(luma, src, src_stride, dst_y, dst_stride_y, width, height);
  return 0;
}

// ARGB to Y, U, V planes with full-height chroma (one chroma row call per
// image row, before its luma).
int ConvertToPlanar(const uint8_t* src, int src_stride, uint8_t* dst_y,
                    int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                    uint8_t* dst_v, int dst_stride_v, int width, int height,
                    int chroma_den, UV1Row chroma, bool align_chroma_planes,
                    const VectorTiers<UV1Row>* chroma_tiers) {
  if (!src || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height))
    return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  // Pixels sharing bytes with a plane written are read from a copy: the
  // planes were written over source rows still to be read.
  SourceAside aside;
  // Rounds up so that a partial group still gets a sample: width 5 with chroma_den 4 gives (5 + 3)
  // / 4 = 2. Widening first keeps the addition from overflowing near the largest int.
  const int64_t chroma_width = (int64_t{width} + chroma_den - 1) / chroma_den;
  // All three planes are listed because every pass of the loop writes to each of them before the
  // next source row is read, so an overlap with any one can spoil later input.
  if (!aside.TakeFromAny(src, src_stride, int64_t{width} * 4, height,
                         {{dst_y, dst_stride_y, width, height},
                          {dst_u, dst_stride_u, chroma_width, height},
                          {dst_v, dst_stride_v, chroma_width, height}})) {
    return -1;
  }
  // Joining rows also requires the width to be an exact multiple of chroma_den. Width 6 with
  // chroma_den 4 and chroma stride 2 fails, as 2 * 4 is not 6; joined, the second row would start
  // in the middle of a four-pixel group and its chroma would mix pixels of two rows.
  Coalesce(EqualsProduct(src_stride, width, 4) && dst_stride_y == width &&
               EqualsProduct(width, dst_stride_u, chroma_den) &&
               EqualsProduct(width, dst_stride_v, chroma_den),
           width, height, src_stride, dst_stride_y, dst_stride_u,
           dst_stride_v);
  // ARGBToI411 passes null here and so keeps its portable chroma row on every processor; its luma
  // can still use a vector kernel.
  if (chroma_tiers) {
    // Only ARGBToI444 asks for the U and V planes to count in the alignment test. For ARGBToI422
    // the source alone decides.
    const bool aligned =
        align_chroma_planes
            ? Aligned16(src, src_stride, dst_u, dst_stride_u, dst_v,
                        dst_stride_v)
            : Aligned16(src, src_stride);
    ChooseRow(&chroma, Pattern::kA, kCpuHasSSSE3, 16, width, aligned,
              *chroma_tiers);
  }
  const LumaRow luma =
      ChooseLuma(ARGBToYRow, kARGBToYRow_SSSE3, width,
                 Aligned16(src, src_stride, dst_y, dst_stride_y));
  for (int y = 0; y < height; ++y) {
    chroma(src, dst_u, dst_v, width);
    luma(src, dst_y, width);
    src += src_stride;
    dst_y += dst_stride_y;
    dst_u += dst_stride_u;
    dst_v += dst_stride_v;
  }
  return 0;
}

// ARGB to a 16- or 24-bit packed format, one kernel call per row.
int ConvertToPacked(const uint8_t* src, int src_stride, uint8_t* dst,
                    int dst_stride, int width, int height, int dst_bpp,
                    PackRow row, Pattern pattern, int flag, int step,
                    const VectorTiers<PackRow>& tiers) {
  if (!src || !dst || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, int64_t{width} * 4, height, true)) return -1;
  // Padding on either side prevents the join. At 3 bytes per pixel a width of 5 needs a
  // destination stride of exactly 15; rows padded to 16 bytes are converted one at a time.
  Coalesce(EqualsProduct(src_stride, width, 4) && EqualsProduct(dst_stride, width, dst_bpp), width,
           height, src_stride, dst_stride);
  // Only the source's alignment enters the choice; the destination may start at any address.
  ChooseRow(&row, pattern, flag, step, width, Aligned16(src, src_stride),
            tiers);
  RunRows(row, src, src_stride, dst, dst_stride, width, height);
  return 0;
}

// ARGB to NV12 (u_first) or NV21 through scratch U and V rows.
int ConvertToSemiPlanar(const uint8_t* src, int src_stride, uint8_t* dst_y,
                        int dst_stride_y, uint8_t* dst_uv, int dst_stride_uv,
                        int width, int height, bool u_first) {
  if (!src || !dst_y || !dst_uv || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  const int half_width = (width + 1) / 2;
  // Each scratch row is rounded up to a multiple of 16 bytes, so row_v keeps the alignment of
  // row_u and a kernel working in steps of 16 has room for its last step. Width 35 gives 18
  // samples, h = 32 and a block of 64 bytes.
  const int h = (half_width + 15) & ~15;
  AlignedScratch scratch(2 * static_cast<size_t>(h));
  // Obtained before any output is written, so a failure leaves the destination untouched.
  if (!scratch.ok()) return -1;
  // Pixels sharing bytes with a plane written are read from a copy.
  SourceAside aside;
  // A row of the interleaved plane holds two bytes per chroma sample, and an odd last image row
  // still gets a chroma row: a 5 x 3 image writes 2 rows of 6 bytes there.
  if (!aside.TakeFromAny(src, src_stride, int64_t{width} * 4, height,
                         {{dst_y, dst_stride_y, width, height},
                          {dst_uv, dst_stride_uv, 2 * int64_t{half_width}, (height + 1) / 2}})) {
    return -1;
  }
  uint8_t* row_u = scratch.get();
  uint8_t* row_v = row_u + h;

  // This kernel reads two source rows, src and src plus the stride it is given. Rows are therefore
  // not joined in this function: in one long row the vertical neighbours would be lost.
  UVRow chroma = ARGBToUVRow;
  ChooseRow(&chroma, Pattern::kA, kCpuHasSSSE3, 16, width,
            Aligned16(src, src_stride), kARGBToUVRow_SSSE3);
  const LumaRow luma =
      ChooseLuma(ARGBToYRow, kARGBToYRow_SSSE3, width,
                 Aligned16(src, src_stride, dst_y, dst_stride_y));
  auto merge = MergeUVRow;
  // The width passed is half_width, as merge counts U,V pairs rather than pixels. Only dst_uv is
  // tested for alignment because both inputs are scratch rows.
  ChooseRow(&merge, Pattern::kA, kCpuHasSSE2, 16, half_width,
            Aligned16(dst_uv, dst_stride_uv), kMergeUVRow_SSE2);
  // The only difference between NV12 and NV21: swapping the merge inputs puts V ahead of U in each
  // pair.
  const uint8_t* first = u_first ? row_u : row_v;
  const uint8_t* second = u_first ? row_v : row_u;

  // Stops before an unpaired last row: height 5 runs for y = 0 and 2 and leaves row 4 to the code
  // below, while height 1 skips the loop.
  for (int y = 0; y < height - 1; y += 2) {
    chroma(src, src_stride, row_u, row_v, width);
    merge(first, second, dst_uv, half_width);
    luma(src, dst_y, width);
    luma(src + src_stride, dst_y + dst_stride_y, width);
    // Widened before doubling, since twice a stride above 1073741823 does not fit an int.
    src += 2 * static_cast<ptrdiff_t>(src_stride);
    dst_y += 2 * static_cast<ptrdiff_t>(dst_stride_y);
    dst_uv += dst_stride_uv;
  }
  if (height & 1) {
    // A stride of 0 makes the kernel use the last row as both rows of the pair, so its chroma
    // comes from that row alone and nothing beyond the image is read.
    chroma(src, 0, row_u, row_v, width);
    merge(first, second, dst_uv, half_width);
    luma(src, dst_y, width);
  }
  return 0;
}

using PackYuvRow = decltype(&I422ToYUY2Row);

// ARGB to YUY2 or UYVY through scratch Y, U and V rows.
int ConvertToPacked422(const uint8_t* src, int src_stride, uint8_t* dst,
                       int dst_stride, int width, int height, PackYuvRow pack,
                       const VectorTiers<PackYuvRow>& pack_tiers) {
  if (!src || !dst || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    // Here the destination is walked from its last row upward and the source is read in order, the
    // reverse of the other bodies; the picture comes out upside down just the same.
    if (!WalkUpward(dst, dst_stride, height)) return -1;
  }
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, int64_t{width} * 4, height, true)) return -1;
  Coalesce(EqualsProduct(src_stride, width, 4) && EqualsProduct(dst_stride, width, 2), width,
           height,
           src_stride, dst_stride);
  // Computed after the join above, because width may now cover the whole image. Y gets r bytes, U
  // and V r / 2 each: width 100 gives r = 128, so the 50 chroma samples fit in 64 bytes and the
  // block is 256. Rounding to 64 keeps all three row starts on multiples of 32 within the block.
  const size_t r = (static_cast<size_t>(width) + 63) & ~size_t{63};
  AlignedScratch scratch(2 * r);
  if (!scratch.ok()) return -1;
  uint8_t* row_y = scratch.get();
  uint8_t* row_u = row_y + r;
  uint8_t* row_v = row_u + r / 2;

  UV1Row chroma = ARGBToUV422Row;
  ChooseRow(&chroma, Pattern::kA, kCpuHasSSSE3, 16, width,
            Aligned16(src, src_stride), kARGBToUV422Row_SSSE3);
  const LumaRow luma = ChooseLuma(ARGBToYRow, kARGBToYRow_SSSE3, width,
                                  Aligned16(src, src_stride));
  // Alignment is passed as a constant because the three inputs are scratch rows; the destination's
  // address is not consulted.
  ChooseRow(&pack, Pattern::kC, kCpuHasSSE2, 16, width, true, pack_tiers);
  for (int y = 0; y < height; ++y) {
    // Both kernels fill the scratch rows from the same source row before pack interleaves them
    // into dst. The next pass overwrites the scratch, so nothing carries over between rows.
    chroma(src, row_u, row_v, width);
    luma(src, row_y, width);
    pack(row_y, row_u, row_v, dst, width);
    src += src_stride;
    dst += dst_stride;
  }
  return 0;
}

using SplitRow = decltype(&YUY2ToUV422Row);

// Packed 4:2:2 to I422 planes.
int ConvertPacked422ToI422(const uint8_t* src, int src_stride, uint8_t* dst_y,
                           int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                           uint8_t* dst_v, int dst_stride_v, int width,
                           int height, SplitRow split,
                           const VectorTiers<SplitRow>& split_tiers,
                           LumaRow luma, const VectorTiers<LumaRow>& luma_tiers) {
  if (!src || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height))
    return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  // Pairs sharing bytes with a plane written are read from a copy.
  SourceAside aside;
  const int64_t half_width = (int64_t{width} + 1) / 2;
  // A source row is measured in whole four-byte groups of two pixels. Width 5 has 3 groups, so 12
  // bytes are checked for overlap rather than 10.
  if (!aside.TakeFromAny(src, src_stride, 4 * half_width, height,
                         {{dst_y, dst_stride_y, width, height},
                          {dst_u, dst_stride_u, half_width, height},
                          {dst_v, dst_stride_v, half_width, height}})) {
    return -1;
  }
  // An odd width can never equal twice a chroma stride, so such images stay row by row and each
  // row's last, half-used group ends with its row.
  Coalesce(EqualsProduct(src_stride, width, 2) && dst_stride_y == width &&
               EqualsProduct(width, dst_stride_u, 2) && EqualsProduct(width, dst_stride_v, 2),
           width, height, src_stride, dst_stride_y, dst_stride_u,
           dst_stride_v);
  ChooseRow(&split, Pattern::kA, kCpuHasSSE2, 16, width,
            Aligned16(src, src_stride), split_tiers);
  ChooseRow(&luma, Pattern::kA, kCpuHasSSE2, 16, width,
            Aligned16(src, src_stride, dst_y, dst_stride_y), luma_tiers);
  for (int y = 0; y < height; ++y) {
    split(src, dst_u, dst_v, width);
    luma(src, dst_y, width);
    src += src_stride;
    dst_y += dst_stride_y;
    dst_u += dst_stride_u;
    dst_v += dst_stride_v;
  }
  return 0;
}

}  // namespace

// Uses the full-range kernels. The weights 15, 75 and 38 add up to 128, so white gives (128 * 255
// + 64) >> 7 = 255 and black gives 0.
int ARGBToI400(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, int width, int height) {
  return ConvertToLuma(src, src_stride, dst_y, dst_stride_y, width, height,
                       ARGBToYJRow, kARGBToYJRow_SSSE3);
}

int ARGBToI400Limited(const uint8_t* src, int src_stride, uint8_t* dst_y,
                      int dst_stride_y, int width, int height) {
  return ConvertToLuma(src, src_stride, dst_y, dst_stride_y, width, height,
                       ARGBToYRow, kARGBToYRow_SSSE3);
}

// Has its own loop because its chroma kernel takes two source rows and writes separate U and V
// planes, which neither ConvertToPlanar nor ConvertToSemiPlanar does. Luma and chroma both use the
// full-range kernels; replacing just one of them would mix ranges in one image.
int ARGBToJ420(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
               uint8_t* dst_v, int dst_stride_v, int width, int height) {
  if (!src || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height))
    return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  // Pixels sharing bytes with a plane written are read from a copy.
  SourceAside aside;
  const int64_t half_width = (int64_t{width} + 1) / 2;
  // The chroma planes are checked with half the rows, rounded up: a 5 x 3 image writes 2 rows of 3
  // bytes to each.
  if (!aside.TakeFromAny(src, src_stride, int64_t{width} * 4, height,
                         {{dst_y, dst_stride_y, width, height},
                          {dst_u, dst_stride_u, half_width, (height + 1) / 2},
                          {dst_v, dst_stride_v, half_width, (height + 1) / 2}})) {
    return -1;
  }
  UVRow chroma = ARGBToUVJRow;
  ChooseRow(&chroma, Pattern::kA, kCpuHasSSSE3, 16, width,
            Aligned16(src, src_stride), kARGBToUVJRow_SSSE3);
  const LumaRow luma =
      ChooseLuma(ARGBToYJRow, kARGBToYJRow_SSSE3, width,
                 Aligned16(src, src_stride, dst_y, dst_stride_y));
  for (int y = 0; y < height - 1; y += 2) {
    chroma(src, src_stride, dst_u, dst_v, width);
    luma(src, dst_y, width);
    luma(src + src_stride, dst_y + dst_stride_y, width);
    src += 2 * static_cast<ptrdiff_t>(src_stride);
    dst_y += 2 * static_cast<ptrdiff_t>(dst_stride_y);
    dst_u += dst_stride_u;
    dst_v += dst_stride_v;
  }
  if (height & 1) {
    // The leftover row of an odd height is paired with itself through stride 0, as in
    // ConvertToSemiPlanar.
    chroma(src, 0, dst_u, dst_v, width);
    luma(src, dst_y, width);
  }
  return 0;
}

// The 2 is the number of pixels across that share a chroma sample. Each image row gets its own
// chroma row, so an odd height needs no special case.
int ARGBToI422(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
               uint8_t* dst_v, int dst_stride_v, int width, int height) {
  return ConvertToPlanar(src, src_stride, dst_y, dst_stride_y, dst_u,
                         dst_stride_u, dst_v, dst_stride_v, width, height, 2,
                         ARGBToUV422Row, false, &kARGBToUV422Row_SSSE3);
}

int ARGBToI444(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
               uint8_t* dst_v, int dst_stride_v, int width, int height) {
  return ConvertToPlanar(src, src_stride, dst_y, dst_stride_y, dst_u,
                         dst_stride_u, dst_v, dst_stride_v, width, height, 1,
                         ARGBToUV444Row, true, &kARGBToUV444Row_SSSE3);
}

int ARGBToI411(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
               uint8_t* dst_v, int dst_stride_v, int width, int height) {
  return ConvertToPlanar(src, src_stride, dst_y, dst_stride_y, dst_u,
                         dst_stride_u, dst_v, dst_stride_v, width, height, 4,
                         ARGBToUV411Row, false, nullptr);
}

int ARGBToNV12(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_uv, int dst_stride_uv, int width,
               int height) {
  return ConvertToSemiPlanar(src, src_stride, dst_y, dst_stride_y, dst_uv,
                             dst_stride_uv, width, height, true);
}

int ARGBToNV21(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_vu, int dst_stride_vu, int width,
               int height) {
  return ConvertToSemiPlanar(src, src_stride, dst_y, dst_stride_y, dst_vu,
                             dst_stride_vu, width, height, false);
}

int ARGBToYUY2(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ConvertToPacked422(src, src_stride, dst, dst_stride, width, height,
                            I422ToYUY2Row, kI422ToYUY2Row_SSE2);
}

int ARGBToUYVY(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ConvertToPacked422(src, src_stride, dst, dst_stride, width, height,
                            I422ToUYVYRow, kI422ToUYVYRow_SSE2);
}

// The 16-bit formats share an SSE2 kernel step of 4 pixels; the 24-bit ones below need SSSE3 and
// step by 16. Flag, step and pattern describe the kernels in the tiers, so they must change
// together with them.
int ARGBToRGB565(const uint8_t* src, int src_stride, uint8_t* dst,
                 int dst_stride, int width, int height) {
  return ConvertToPacked(src, src_stride, dst, dst_stride, width, height, 2,
                         ARGBToRGB565Row, Pattern::kB, kCpuHasSSE2, 4,
                         kARGBToRGB565Row_SSE2);
}

int ARGBToARGB1555(const uint8_t* src, int src_stride, uint8_t* dst,
                   int dst_stride, int width, int height) {
  return ConvertToPacked(src, src_stride, dst, dst_stride, width, height, 2,
                         ARGBToARGB1555Row, Pattern::kB, kCpuHasSSE2, 4,
                         kARGBToARGB1555Row_SSE2);
}

int ARGBToARGB4444(const uint8_t* src, int src_stride, uint8_t* dst,
                   int dst_stride, int width, int height) {
  return ConvertToPacked(src, src_stride, dst, dst_stride, width, height, 2,
                         ARGBToARGB4444Row, Pattern::kB, kCpuHasSSE2, 4,
                         kARGBToARGB4444Row_SSE2);
}

int ARGBToRGB24(const uint8_t* src, int src_stride, uint8_t* dst,
                int dst_stride, int width, int height) {
  return ConvertToPacked(src, src_stride, dst, dst_stride, width, height, 3,
                         ARGBToRGB24Row, Pattern::kC, kCpuHasSSSE3, 16,
                         kARGBToRGB24Row_SSSE3);
}

int ARGBToRAW(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
              int width, int height) {
  return ConvertToPacked(src, src_stride, dst, dst_stride, width, height, 3,
                         ARGBToRAWRow, Pattern::kC, kCpuHasSSSE3, 16,
                         kARGBToRAWRow_SSSE3);
}

// The split and luma kernels must belong to the same layout. UYVY keeps luma in the odd bytes and
// YUY2 in the even ones, so a mixed pair would deliver chroma as luma.
int UYVYToI422(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
               uint8_t* dst_v, int dst_stride_v, int width, int height) {
  return ConvertPacked422ToI422(src, src_stride, dst_y, dst_stride_y, dst_u,
                                dst_stride_u, dst_v, dst_stride_v, width,
                                height, UYVYToUV422Row, kUYVYToUV422Row_SSE2,
                                UYVYToYRow, kUYVYToYRow_SSE2);
}

int YUY2ToI422(const uint8_t* src, int src_stride, uint8_t* dst_y,
               int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
               uint8_t* dst_v, int dst_stride_v, int width, int height) {
  return ConvertPacked422ToI422(src, src_stride, dst_y, dst_stride_y, dst_u,
                                dst_stride_u, dst_v, dst_stride_v, width,
                                height, YUY2ToUV422Row, kYUY2ToUV422Row_SSE2,
                                YUY2ToYRow, kYUY2ToYRow_SSE2);
}

}  // namespace yuv
