/*
 * Converts packed, planar and semi-planar YUV, grey and RGB pictures to 32-bit pixels, or to
 * RGB565 from the NV layouts. The public functions mostly choose a row function, its vector tiers
 * and the byte counts, then hand them to one of three shared skeletons; M420 runs its own loop
 * because its luma and chroma rows are interleaved. Control follows one order: check arguments,
 * turn a negative height into an upward walk, put overlapping sources aside, choose the row
 * function, run the rows. Packed and planar pictures may also be coalesced before that choice.
 * Failure returns -1 before the first row call, success returns 0.
 */
#include "yuv/convert_argb.h"

#include <cstdint>

#include "yuv/planar_internal.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"

namespace yuv {

namespace {

// How one single-plane conversion fills the common skeleton.
template <typename Row>
struct PackedConversion {
  // Callers fill this struct by position, so the order of the fields is part of the contract: a
  // field inserted in the middle would shift the values after it in the initialisers below.
  Row row;
  int src_bpp;
  int dst_bpp;
  // Either choice turns the picture upside down for a negative height; they differ in which buffer
  // is stepped through from its last row. Only YToARGB sets it.
  bool walk_destination;  // else the source walks upward
  Pattern pattern;
  int flag;
  int step;
  bool align_source;  // the aligned list holds the source too, not only dst
  // Held by reference, so the table must outlive the ConvertPacked call; the struct neither copies
  // nor owns it.
  const VectorTiers<Row>& tiers;
  // Defaults to false, so only the two 4:2:2 callers name it. It widens the byte count used for
  // the overlap copy: width 5 counts 4 * ((5 + 1) / 2) = 12 bytes a row instead of 10.
  bool pixel_pairs = false;  // 4:2:2 rows, read in whole pairs
};

// Runs a conversion with one source plane and one destination plane. The steps depend on each
// other: the flip settles where each walk starts, the overlap copy may then replace the source,
// and only after that do the coalescing and alignment tests see the pointers and strides the rows
// will really use.
template <typename Row>
int ConvertPacked(const uint8_t* src, int src_stride, uint8_t* dst,
                  int dst_stride, int width, int height,
                  const PackedConversion<Row>& how) {
  if (!src || !dst || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (how.walk_destination) {
      if (!WalkUpward(dst, dst_stride, height)) return -1;
    } else {
      if (!WalkUpward(src, src_stride, height)) return -1;
    }
  }
  // A source sharing bytes with the destination is read from a copy: the
  // wider destination rows were written over source rows still to be read.
  // A 4:2:2 row of an odd width ends with a whole pair, which the row reads:
  // a copy of width x 2 bytes left its last two out, and the row read past it.
  const int64_t src_row_bytes =
      how.pixel_pairs ? 4 * ((int64_t{width} + 1) / 2) : int64_t{width} * how.src_bpp;
  // Declared at function level because the rows may read from the copy it holds; in a narrower
  // scope the copy would be gone before RunRows.
  SourceAside aside;
  // The callers here widen 1, 2 or 3 source bytes to 4, so the comparison passed as the flag is
  // false for them. Byte counts are 64-bit since width * 4 leaves the int range from a width of
  // 2^29.
  if (!aside.Take(src, src_stride, dst, dst_stride, src_row_bytes, height,
                  how.dst_bpp <= how.src_bpp, int64_t{width} * how.dst_bpp, height)) {
    return -1;
  }
  // Rows can be joined only when neither picture has padding between them. At 2 bytes to 4 and
  // width 10 that means strides of exactly 20 and 40; a source stride of 32 keeps the rows
  // separate, as does a negative stride.
  Coalesce(EqualsProduct(src_stride, width, how.src_bpp) &&
               EqualsProduct(dst_stride, width, how.dst_bpp),
           width, height, src_stride, dst_stride);
  Row row = how.row;
  // The source counts only for conversions whose aligned rows also load from aligned addresses.
  // Leaving it out for those would let an aligned load run on an unaligned source.
  const bool aligned = how.align_source
                           ? Aligned16(src, src_stride, dst, dst_stride)
                           : Aligned16(dst, dst_stride);
  // Chosen after Coalesce, so the width tested here is the width the row function is run with.
  ChooseRow(&row, how.pattern, how.flag, how.step, width, aligned,
            how.tiers);
  RunRows(row, src, src_stride, dst, dst_stride, width, height);
  return 0;
}

using Row3 = decltype(&I422ToARGBRow);

// Planar Y, U, V with full-height chroma of width / chroma_den samples.
int ConvertPlanar(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
                  int src_stride_u, const uint8_t* src_v, int src_stride_v,
                  uint8_t* dst, int dst_stride, int width, int height,
                  int chroma_den, Row3 row, const VectorTiers<Row3>& tiers) {
  if (!src_y || !src_u || !src_v || !dst || width <= 0 || NoRows(height))
    return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(dst, dst_stride, height)) return -1;
  }
  // Planes sharing bytes with the destination are read from copies: its
  // rows were written over luma and chroma rows still to be read.
  SourceAside y_aside, u_aside, v_aside;
  // Rounded up, because a partly filled group at the right edge still has a chroma sample: width
  // 10 gives 10, 5 or 3 samples for a chroma_den of 1, 2 or 4.
  const int64_t chroma_bytes = (int64_t{width} + chroma_den - 1) / chroma_den;
  const int64_t dst_bytes = int64_t{width} * 4;
  if (!y_aside.Take(src_y, src_stride_y, dst, dst_stride, width, height, false, dst_bytes, height) ||
      !u_aside.Take(src_u, src_stride_u, dst, dst_stride, chroma_bytes, height, false, dst_bytes,
                    height) ||
      !v_aside.Take(src_v, src_stride_v, dst, dst_stride, chroma_bytes, height, false, dst_bytes,
                    height)) {
    return -1;
  }
  // The chroma tests multiply the stride back up instead of dividing the width, so a width that is
  // not a multiple of chroma_den fails. Width 5 with a chroma stride of 3 gives 6, not 5; joined
  // rows would there start in the middle of a chroma sample.
  Coalesce(src_stride_y == width && EqualsProduct(width, src_stride_u, chroma_den) &&
               EqualsProduct(width, src_stride_v, chroma_den) &&
               EqualsProduct(dst_stride, width, 4),
           width, height, src_stride_y, src_stride_u, src_stride_v,
           dst_stride);
  // Only the destination is tested for alignment, so the tiers passed in must accept source planes
  // at any address.
  ChooseRow(&row, Pattern::kA, kCpuHasSSSE3, 8, width,
            Aligned16(dst, dst_stride), tiers);
  for (int y = 0; y < height; ++y) {
    row(src_y, src_u, src_v, dst, width);
    src_y += src_stride_y;
    // Chroma moves on with each luma row because these layouts are subsampled across only, not
    // down.
    src_u += src_stride_u;
    src_v += src_stride_v;
    dst += dst_stride;
  }
  return 0;
}

using RowNV = decltype(&NV12ToARGBRow);

// Semi-planar: chroma row y / 2 for image row y; never coalesced.
int ConvertNV(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv,
              int src_stride_uv, uint8_t* dst, int dst_stride, int width,
              int height, RowNV row, Pattern pattern, bool align_dst,
              const VectorTiers<RowNV>& tiers) {
  if (!src_y || !src_uv || !dst || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(dst, dst_stride, height)) return -1;
  }
  // Planes sharing bytes with the destination are read from copies (its
  // pixels counted at 4 bytes, the widest it takes).
  SourceAside y_aside, uv_aside;
  const int64_t dst_bytes = int64_t{width} * 4;
  // Both chroma dimensions round up: a 5 x 5 picture has 3 chroma rows of 3 pairs, 6 bytes each.
  // For RGB565 the 4-byte destination count is larger than what is written, which can cost a
  // needless copy but not miss an overlap.
  if (!y_aside.Take(src_y, src_stride_y, dst, dst_stride, width, height, false, dst_bytes, height) ||
      !uv_aside.Take(src_uv, src_stride_uv, dst, dst_stride, 2 * ((int64_t{width} + 1) / 2),
                     (height + 1) / 2, false, dst_bytes, height)) {
    return -1;
  }
  // With align_dst false the test is skipped and the destination is reported as aligned, so such a
  // caller must pass tiers that store to any address.
  ChooseRow(&row, pattern, kCpuHasSSSE3, 8, width,
            !align_dst || Aligned16(dst, dst_stride), tiers);
  for (int y = 0; y < height; ++y) {
    row(src_y, src_uv, dst, width);
    src_y += src_stride_y;
    dst += dst_stride;
    // Stepping after odd rows gives two luma rows the same chroma: rows 0 and 1 read chroma row 0,
    // rows 2 and 3 read row 1, and the last row of height 5 reads row 2.
    if (y & 1) src_uv += src_stride_uv;
  }
  return 0;
}

}  // namespace

// Source and destination must both be aligned for the aligned rows here, unlike the other packed
// conversions, which test only the destination.
int UYVYToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<decltype(&UYVYToARGBRow)>{
                           UYVYToARGBRow, 2, 4, false, Pattern::kA,
                           kCpuHasSSSE3, 16, true, kUYVYToARGBRow_SSSE3, true});
}

int YUY2ToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<decltype(&YUY2ToARGBRow)>{
                           YUY2ToARGBRow, 2, 4, false, Pattern::kA,
                           kCpuHasSSSE3, 16, true, kYUY2ToARGBRow_SSSE3, true});
}

int NV12ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv,
               int src_stride_uv, uint8_t* dst, int dst_stride, int width,
               int height) {
  return ConvertNV(src_y, src_stride_y, src_uv, src_stride_uv, dst, dst_stride,
                   width, height, NV12ToARGBRow, Pattern::kA, true,
                   kNV12ToARGBRow_SSSE3);
}

// Shares the NV12 path whole; the swapped chroma order is dealt with only in the row function and
// its tiers, which must therefore be changed together.
int NV21ToARGB(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu,
               int src_stride_vu, uint8_t* dst, int dst_stride, int width,
               int height) {
  return ConvertNV(src_y, src_stride_y, src_vu, src_stride_vu, dst, dst_stride,
                   width, height, NV21ToARGBRow, Pattern::kA, true,
                   kNV21ToARGBRow_SSSE3);
}

// Passes false for align_dst, so the choice of row does not depend on where the destination lies.
int NV12ToRGB565(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv,
                 int src_stride_uv, uint8_t* dst, int dst_stride, int width,
                 int height) {
  return ConvertNV(src_y, src_stride_y, src_uv, src_stride_uv, dst, dst_stride,
                   width, height, NV12ToRGB565Row, Pattern::kC, false,
                   kNV12ToRGB565Row_SSSE3);
}

int NV21ToRGB565(const uint8_t* src_y, int src_stride_y, const uint8_t* src_vu,
                 int src_stride_vu, uint8_t* dst, int dst_stride, int width,
                 int height) {
  return ConvertNV(src_y, src_stride_y, src_vu, src_stride_vu, dst, dst_stride,
                   width, height, NV21ToRGB565Row, Pattern::kC, false,
                   kNV21ToRGB565Row_SSSE3);
}

// Reads groups of three rows that share one stride: two of luma, then the chroma row for both. A
// negative height walks the destination upward, since reversing the source rows would put chroma
// ahead of its luma.
int M420ToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  if (!src || !dst || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(dst, dst_stride, height)) return -1;
  }
  // A source sharing bytes with the destination is read from a copy of its
  // groups (two luma rows and one chroma row each, a last odd row's whole).
  SourceAside aside;
  const int groups = height / 2 + (height & 1);
  // The chroma rows hold whole U,V pairs: width + 1 bytes for an odd width
  // (a copy of width bytes a row left the last V out, and the row read past
  // it).
  if (!aside.Take(src, src_stride, dst, dst_stride, 2 * ((int64_t{width} + 1) / 2), 3 * groups,
                  false, int64_t{width} * 4, height)) {
    return -1;
  }
  RowNV row = NV12ToARGBRow;
  ChooseRow(&row, Pattern::kA, kCpuHasSSSE3, 8, width,
            Aligned16(dst, dst_stride), kNV12ToARGBRow_SSSE3);
  // Read only after Take, so it matches the rows actually used, and widened so that 3 * stride is
  // worked out in pointer width rather than int.
  const ptrdiff_t stride = src_stride;
  // Height 5 runs this for y = 0 and 2, writing rows 0 to 3 and moving the source on by 6 rows;
  // the last luma row is then source row 6 and its chroma row 8. Height 1 skips the loop.
  for (int y = 0; y < height - 1; y += 2) {
    row(src, src + 2 * stride, dst, width);
    row(src + stride, src + 2 * stride, dst + dst_stride, width);
    src += 3 * stride;
    dst += 2 * static_cast<ptrdiff_t>(dst_stride);
  }
  if (height & 1) {
    // An odd height ends with a whole group, as M420ToI420 reads it: the last
    // Y row, a row that is not read, then the chroma row.
    row(src, src + 2 * stride, dst, width);
  }
  return 0;
}

// A chroma_den of 1 means a U and a V sample for each pixel, so chroma strides must equal the
// width for rows to be joined.
int I444ToARGB(const uint8_t* y, int sy, const uint8_t* u, int su,
               const uint8_t* v, int sv, uint8_t* dst, int ds, int width,
               int height) {
  return ConvertPlanar(y, sy, u, su, v, sv, dst, ds, width, height, 1,
                       I444ToARGBRow, kI444ToARGBRow_SSSE3);
}

int I422ToARGB(const uint8_t* y, int sy, const uint8_t* u, int su,
               const uint8_t* v, int sv, uint8_t* dst, int ds, int width,
               int height) {
  return ConvertPlanar(y, sy, u, su, v, sv, dst, ds, width, height, 2,
                       I422ToARGBRow, kI422ToARGBRow_SSSE3);
}

int I411ToARGB(const uint8_t* y, int sy, const uint8_t* u, int su,
               const uint8_t* v, int sv, uint8_t* dst, int ds, int width,
               int height) {
  return ConvertPlanar(y, sy, u, su, v, sv, dst, ds, width, height, 4,
                       I411ToARGBRow, kI411ToARGBRow_SSSE3);
}

// Same planes and chroma_den as I422ToARGB; the byte order of the output comes only from the row
// function and its matching tiers.
int I422ToBGRA(const uint8_t* y, int sy, const uint8_t* u, int su,
               const uint8_t* v, int sv, uint8_t* dst, int ds, int width,
               int height) {
  return ConvertPlanar(y, sy, u, su, v, sv, dst, ds, width, height, 2,
                       I422ToBGRARow, kI422ToBGRARow_SSSE3);
}

int I422ToABGR(const uint8_t* y, int sy, const uint8_t* u, int su,
               const uint8_t* v, int sv, uint8_t* dst, int ds, int width,
               int height) {
  return ConvertPlanar(y, sy, u, su, v, sv, dst, ds, width, height, 2,
                       I422ToABGRRow, kI422ToABGRRow_SSSE3);
}

int I422ToRGBA(const uint8_t* y, int sy, const uint8_t* u, int su,
               const uint8_t* v, int sv, uint8_t* dst, int ds, int width,
               int height) {
  return ConvertPlanar(y, sy, u, su, v, sv, dst, ds, width, height, 2,
                       I422ToRGBARow, kI422ToRGBARow_SSSE3);
}

using Row11 = decltype(&I400ToARGBRow);

// Walks the source upward for a negative height, whereas YToARGB, also 1 byte to 4, walks the
// destination.
int I400ToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<Row11>{I400ToARGBRow, 1, 4, false,
                                         Pattern::kA, kCpuHasSSE2, 8, false,
                                         kI400ToARGBRow_SSE2});
}

int YToARGB(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
            int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<Row11>{YToARGBRow, 1, 4, true, Pattern::kB,
                                         kCpuHasSSE2, 8, false,
                                         kYToARGBRow_SSE2});
}

int RGB565ToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
                 int dst_stride, int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<Row11>{RGB565ToARGBRow, 2, 4, false,
                                         Pattern::kB, kCpuHasSSE2, 8, false,
                                         kRGB565ToARGBRow_SSE2});
}

int ARGB1555ToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
                   int dst_stride, int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<Row11>{ARGB1555ToARGBRow, 2, 4, false,
                                         Pattern::kB, kCpuHasSSE2, 8, false,
                                         kARGB1555ToARGBRow_SSE2});
}

int ARGB4444ToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
                   int dst_stride, int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<Row11>{ARGB4444ToARGBRow, 2, 4, false,
                                         Pattern::kB, kCpuHasSSE2, 8, false,
                                         kARGB4444ToARGBRow_SSE2});
}

// Three source bytes a pixel, so rows are joined only at a stride of exactly 3 * width: 30 for
// width 10, not a stride padded to 32.
int RGB24ToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
                int dst_stride, int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<Row11>{RGB24ToARGBRow, 3, 4, false,
                                         Pattern::kB, kCpuHasSSSE3, 16, false,
                                         kRGB24ToARGBRow_SSSE3});
}

int RAWToARGB(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
              int width, int height) {
  return ConvertPacked(src, src_stride, dst, dst_stride, width, height,
                       PackedConversion<Row11>{RAWToARGBRow, 3, 4, false,
                                         Pattern::kB, kCpuHasSSSE3, 16, false,
                                         kRAWToARGBRow_SSSE3});
}

}  // namespace yuv
