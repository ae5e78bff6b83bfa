// Rotations by 90, 180 and 270 degrees. Transposition works in strips of 8
// source rows so each destination row receives 8 contiguous bytes per source
// column; the 180-degree turns stream each row once through the mirror kernel
// and once through the fastest copy the processor offers.
#include "yuv/rotate.h"

#include <cstddef>

#include "yuv/convert_to_i420.h"
#include "yuv/convert_to_i420_internal.h"
#include "yuv/cpu_id.h"
#include "yuv/planar_internal.h"
#include "yuv/planar_functions.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"
#include "yuv/row_scratch.h"
#include "yuv/scale_row.h"

namespace yuv {

namespace {

void TransposeWx8_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, ptrdiff_t dst_stride,
                    int width) {
  for (int c = 0; c < width; ++c, dst += dst_stride) {
    for (int r = 0; r < 8; ++r) dst[r] = src[r * src_stride + c];
  }
}

void TransposeWxH_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst, ptrdiff_t dst_stride,
                    int width, int height) {
  for (int c = 0; c < width; ++c) {
    for (int r = 0; r < height; ++r) dst[c * dst_stride + r] = src[r * src_stride + c];
  }
}

void TransposeUVWx8_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst_a,
                      ptrdiff_t dst_stride_a, uint8_t* dst_b, ptrdiff_t dst_stride_b, int width) {
  for (int c = 0; c < width; ++c, dst_a += dst_stride_a, dst_b += dst_stride_b) {
    for (int r = 0; r < 8; ++r) {
      dst_a[r] = src[r * src_stride + 2 * c];
      dst_b[r] = src[r * src_stride + 2 * c + 1];
    }
  }
}

void TransposeUVWxH_C(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst_a,
                      ptrdiff_t dst_stride_a, uint8_t* dst_b, ptrdiff_t dst_stride_b, int width,
                      int height) {
  for (int c = 0; c < width; ++c) {
    for (int r = 0; r < height; ++r) {
      dst_a[c * dst_stride_a + r] = src[r * src_stride + 2 * c];
      dst_b[c * dst_stride_b + r] = src[r * src_stride + 2 * c + 1];
    }
  }
}

using CopyRowFn = decltype(&CopyRow);

// The copy kernel for rows of width_bytes; later tests replace earlier ones,
// so the byte string move wins wherever the processor has it.
CopyRowFn ChooseCopyRow(int width_bytes, bool check_width_for_x86, bool aligned) {
  CopyRowFn row = CopyRow;
  ChooseRow(&row, Pattern::kD, kCpuHasX86, check_width_for_x86 ? 4 : 1, width_bytes, true,
            kCopyRow_X86);
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 32, width_bytes, aligned, kCopyRow_SSE2);
  ChooseRow(&row, Pattern::kD, kCpuHasERMS, 1, width_bytes, true, kCopyRow_ERMS);
  return row;
}

// Mirror the top source row into a scratch row, the bottom source row into
// the top destination row, then copy the scratch row to the bottom; an odd
// middle row is handled by the last round.
template <typename MirrorFn>
bool Rotate180Rows(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                   int height, int bpp, MirrorFn mirror, CopyRowFn copy) {
  const int row_bytes = width * bpp;
  AlignedScratch scratch(static_cast<size_t>(row_bytes));
  if (!scratch.ok()) return false;
  // The rows are swapped in pairs through the scratch row, which turns an
  // image over in place (the destination the source, at its stride); a
  // destination laid over other source rows (moved, another stride) covered
  // rows still to be read, and such a source goes aside.
  SourceAside aside;
  if ((src != dst || src_stride != dst_stride) &&
      !aside.Take(src, src_stride, dst, dst_stride, row_bytes, height, false)) {
    return false;
  }
  const uint8_t* src_bot = src + static_cast<ptrdiff_t>(height - 1) * src_stride;
  uint8_t* dst_bot = dst + static_cast<ptrdiff_t>(height - 1) * dst_stride;
  for (int i = 0, rounds = SubsampledSize(height, 1); i < rounds; ++i) {
    mirror(src, scratch.get(), width);
    mirror(src_bot, dst, width);
    copy(scratch.get(), dst_bot, row_bytes);
    src += src_stride;
    dst += dst_stride;
    src_bot -= src_stride;
    dst_bot -= dst_stride;
  }
  return true;
}

bool RotatePlane180Impl(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
                        int width, int height) {
  const bool aligned = Aligned16(src, src_stride, dst, dst_stride);
  auto mirror = MirrorRow;
  ChooseRow(&mirror, Pattern::kD, kCpuHasSSE2, 16, width, aligned, kMirrorRow_SSE2);
  ChooseRow(&mirror, Pattern::kD, kCpuHasSSSE3, 16, width, aligned, kMirrorRow_SSSE3);
  return Rotate180Rows(src, src_stride, dst, dst_stride, width, height, 1, mirror,
                       ChooseCopyRow(width, true, aligned));
}

bool ARGBRotate180Impl(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
                       int width, int height) {
  // The scratch and copy rows count 4 x width bytes in int, which wrapped
  // from 2^29 pixels on: such a row is refused.
  if (!RowFits(int64_t{width} * 4)) return false;
  const bool aligned = Aligned16(src, src_stride, dst, dst_stride);
  auto mirror = ARGBMirrorRow;
  ChooseRow(&mirror, Pattern::kD, kCpuHasSSSE3, 4, width, aligned, kARGBMirrorRow_SSSE3);
  return Rotate180Rows(src, src_stride, dst, dst_stride, width, height, 4, mirror,
                       ChooseCopyRow(width * 4, false, aligned));
}

int HalfSize(int v) { return SubsampledSize(v, 1); }

// The bytes of rows rows of row_bytes, stride apart from p.
void RowsExtent(const uint8_t* p, int stride, int64_t row_bytes, int rows, uintptr_t* lo,
                uintptr_t* hi) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(p);
  const uintptr_t last =
      first + static_cast<uintptr_t>(static_cast<ptrdiff_t>(rows - 1) * stride);
  *lo = first < last ? first : last;
  *hi = (first < last ? last : first) + static_cast<uintptr_t>(row_bytes);
}

// A quarter turn writes each destination row from a source column, across
// source rows it has not read yet: a turn onto its own source (or into
// bytes the source shares) read what it had already written. Such a source
// is taken aside first. The destination is height x width.
[[nodiscard]] bool TurnAside(SourceAside& aside, const uint8_t*& src, int& src_stride,
                             const uint8_t* dst, int dst_stride, int width, int height, int bpp) {
  uintptr_t s_lo, s_hi, d_lo, d_hi;
  RowsExtent(src, src_stride, int64_t{width} * bpp, height, &s_lo, &s_hi);
  RowsExtent(dst, dst_stride, int64_t{height} * bpp, width, &d_lo, &d_hi);
  if (!(s_lo < d_hi && d_lo < s_hi)) return true;
  // Handed itself as the destination, the aside always copies.
  return aside.Take(src, src_stride, src, src_stride, int64_t{width} * bpp, height, false);
}

// The same for a turn of interleaved pairs into two planes, each
// dst_rows rows of dst_row_bytes.
[[nodiscard]] bool PairsAside(SourceAside& aside, const uint8_t*& src, int& src_stride,
                              const uint8_t* dst_a, int dst_stride_a, const uint8_t* dst_b,
                              int dst_stride_b, int width, int height, int64_t dst_row_bytes,
                              int dst_rows) {
  return aside.TakeFromAny(src, src_stride, 2 * int64_t{width}, height,
                           {{dst_a, dst_stride_a, dst_row_bytes, dst_rows},
                            {dst_b, dst_stride_b, dst_row_bytes, dst_rows}});
}

// A quarter turn makes each source column a destination row of height
// pixels, whose bytes the column kernel indexes as 4 x pixel in int: that
// wrapped from 2^29 rows on, and such a turn is refused.
bool TurnedRowFits(int height) { return RowFits(int64_t{height} * 4); }

// The transposes take their strides in the pointer's width: the quarter
// turns negate a stride to walk an image backwards, and negated in int a
// stride of INT_MIN overflowed.
void TransposePlaneRows(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst,
                        ptrdiff_t dst_stride, int width, int height) {
  int r = 0;
  for (; r + 8 <= height; r += 8) {
    TransposeWx8_C(src, src_stride, dst, dst_stride, width);
    src += src_stride * 8;
    dst += 8;
  }
  if (r < height) TransposeWxH_C(src, src_stride, dst, dst_stride, width, height - r);
}

void TransposeUVRows(const uint8_t* src, ptrdiff_t src_stride, uint8_t* dst_a,
                     ptrdiff_t dst_stride_a, uint8_t* dst_b, ptrdiff_t dst_stride_b, int width,
                     int height) {
  int r = 0;
  for (; r + 8 <= height; r += 8) {
    TransposeUVWx8_C(src, src_stride, dst_a, dst_stride_a, dst_b, dst_stride_b, width);
    src += src_stride * 8;
    dst_a += 8;
    dst_b += 8;
  }
  if (r < height) {
    TransposeUVWxH_C(src, src_stride, dst_a, dst_stride_a, dst_b, dst_stride_b, width,
                     height - r);
  }
}

ptrdiff_t Negated(int stride) { return -static_cast<ptrdiff_t>(stride); }

}  // namespace

// The turns that return nothing take a source sharing bytes with the
// destination aside themselves, and write nothing when the copy cannot be
// had.
void TransposePlane(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                    int height) {
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !TurnAside(aside, src, src_stride, dst, dst_stride, width, height, 1)) {
    return;
  }
  TransposePlaneRows(src, src_stride, dst, dst_stride, width, height);
}

void RotatePlane90(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                   int height) {
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !TurnAside(aside, src, src_stride, dst, dst_stride, width, height, 1)) {
    return;
  }
  TransposePlaneRows(src + static_cast<ptrdiff_t>(height - 1) * src_stride, Negated(src_stride),
                     dst, dst_stride, width, height);
}

void RotatePlane270(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                    int height) {
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !TurnAside(aside, src, src_stride, dst, dst_stride, width, height, 1)) {
    return;
  }
  TransposePlaneRows(src, src_stride, dst + static_cast<ptrdiff_t>(width - 1) * dst_stride,
                     Negated(dst_stride), width, height);
}

void RotatePlane180(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                    int height) {
  (void)RotatePlane180Impl(src, src_stride, dst, dst_stride, width, height);
}

int RotatePlane(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                int height, RotationMode mode) {
  if (!src || !dst || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  SourceAside aside;
  if ((mode == kRotate90 || mode == kRotate270) &&
      !TurnAside(aside, src, src_stride, dst, dst_stride, width, height, 1)) {
    return -1;
  }
  // The plane copy leaves its rows unwritten when a copy of an overlapping
  // source cannot be had: taken here, that is an error.
  if (mode == kRotate0 && !aside.Take(src, src_stride, dst, dst_stride, width, height, true)) {
    return -1;
  }
  switch (mode) {
    case kRotate0:
      CopyPlane(src, src_stride, dst, dst_stride, width, height);
      return 0;
    case kRotate90:
      RotatePlane90(src, src_stride, dst, dst_stride, width, height);
      return 0;
    case kRotate180:
      return RotatePlane180Impl(src, src_stride, dst, dst_stride, width, height) ? 0 : -1;
    case kRotate270:
      RotatePlane270(src, src_stride, dst, dst_stride, width, height);
      return 0;
  }
  return -1;
}

void TransposeUV(const uint8_t* src, int src_stride, uint8_t* dst_a, int dst_stride_a,
                 uint8_t* dst_b, int dst_stride_b, int width, int height) {
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !PairsAside(aside, src, src_stride, dst_a, dst_stride_a, dst_b, dst_stride_b, width, height,
                  height, width)) {
    return;
  }
  TransposeUVRows(src, src_stride, dst_a, dst_stride_a, dst_b, dst_stride_b, width, height);
}

void RotateUV90(const uint8_t* src, int src_stride, uint8_t* dst_a, int dst_stride_a,
                uint8_t* dst_b, int dst_stride_b, int width, int height) {
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !PairsAside(aside, src, src_stride, dst_a, dst_stride_a, dst_b, dst_stride_b, width, height,
                  height, width)) {
    return;
  }
  TransposeUVRows(src + static_cast<ptrdiff_t>(height - 1) * src_stride, Negated(src_stride),
                  dst_a, dst_stride_a, dst_b, dst_stride_b, width, height);
}

void RotateUV270(const uint8_t* src, int src_stride, uint8_t* dst_a, int dst_stride_a,
                 uint8_t* dst_b, int dst_stride_b, int width, int height) {
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !PairsAside(aside, src, src_stride, dst_a, dst_stride_a, dst_b, dst_stride_b, width, height,
                  height, width)) {
    return;
  }
  TransposeUVRows(src, src_stride, dst_a + static_cast<ptrdiff_t>(width - 1) * dst_stride_a,
                  Negated(dst_stride_a), dst_b + static_cast<ptrdiff_t>(width - 1) * dst_stride_b,
                  Negated(dst_stride_b), width, height);
}

void RotateUV180(const uint8_t* src, int src_stride, uint8_t* dst_a, int dst_stride_a,
                 uint8_t* dst_b, int dst_stride_b, int width, int height) {
  // Each pair row is split, mirrored, into the bottom rows of the planes:
  // a source sharing bytes with them goes aside.
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !PairsAside(aside, src, src_stride, dst_a, dst_stride_a, dst_b, dst_stride_b, width, height,
                  width, height)) {
    return;
  }
  auto mirror = MirrorUVRow;
  ChooseRow(&mirror, Pattern::kD, kCpuHasSSSE3, 16, width, Aligned16(src, src_stride),
            kMirrorUVRow_SSSE3);
  dst_a += static_cast<ptrdiff_t>(height - 1) * dst_stride_a;
  dst_b += static_cast<ptrdiff_t>(height - 1) * dst_stride_b;
  for (int i = 0; i < height; ++i) {
    mirror(src, dst_a, dst_b, width);
    src += src_stride;
    dst_a -= dst_stride_a;
    dst_b -= dst_stride_b;
  }
}

int I420Rotate(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
               const uint8_t* src_v, int src_stride_v, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height, RotationMode mode) {
  if (!src_y || !src_u || !src_v || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height)) {
    return -1;
  }
  if (mode != kRotate0 && mode != kRotate90 && mode != kRotate180 && mode != kRotate270) {
    return -1;
  }
  if (mode == kRotate0) {
    return I420Copy(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_y,
                    dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width, height);
  }
  if (!FlipI420Planes(&src_y, &src_stride_y, &src_u, &src_stride_u, &src_v, &src_stride_v, &height)) {
    return -1;
  }
  const int halfwidth = HalfSize(width);
  const int halfheight = HalfSize(height);
  // Chroma sharing bytes with a plane turned before it is read (the luma
  // laid over the source chroma, or U over V) goes aside; each plane against
  // its own destination is taken care of by its turn.
  const bool quarter = mode != kRotate180;
  SourceAside y_aside, u_aside, v_aside;
  if (!u_aside.Take(src_u, src_stride_u, dst_y, dst_stride_y, halfwidth, halfheight, false,
                    quarter ? height : width, quarter ? width : height) ||
      !v_aside.Take(src_v, src_stride_v, dst_y, dst_stride_y, halfwidth, halfheight, false,
                    quarter ? height : width, quarter ? width : height) ||
      !v_aside.Take(src_v, src_stride_v, dst_u, dst_stride_u, halfwidth, halfheight, false,
                    quarter ? halfheight : halfwidth, quarter ? halfwidth : halfheight)) {
    return -1;
  }
  if (mode == kRotate180) {
    const bool ok =
        RotatePlane180Impl(src_y, src_stride_y, dst_y, dst_stride_y, width, height) &&
        RotatePlane180Impl(src_u, src_stride_u, dst_u, dst_stride_u, halfwidth, halfheight) &&
        RotatePlane180Impl(src_v, src_stride_v, dst_v, dst_stride_v, halfwidth, halfheight);
    return ok ? 0 : -1;
  }
  if (!TurnAside(y_aside, src_y, src_stride_y, dst_y, dst_stride_y, width, height, 1) ||
      !TurnAside(u_aside, src_u, src_stride_u, dst_u, dst_stride_u, halfwidth, halfheight, 1) ||
      !TurnAside(v_aside, src_v, src_stride_v, dst_v, dst_stride_v, halfwidth, halfheight, 1)) {
    return -1;
  }
  auto turn = mode == kRotate90 ? RotatePlane90 : RotatePlane270;
  turn(src_y, src_stride_y, dst_y, dst_stride_y, width, height);
  turn(src_u, src_stride_u, dst_u, dst_stride_u, halfwidth, halfheight);
  turn(src_v, src_stride_v, dst_v, dst_stride_v, halfwidth, halfheight);
  return 0;
}

int NV12ToI420Rotate(const uint8_t* src_y, int src_stride_y, const uint8_t* src_uv,
                     int src_stride_uv, uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
                     int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width, int height,
                     RotationMode mode) {
  if (!src_y || !src_uv || !dst_y || !dst_u || !dst_v || width <= 0 || NoRows(height)) return -1;
  if (mode != kRotate0 && mode != kRotate90 && mode != kRotate180 && mode != kRotate270) {
    return -1;
  }
  if (mode == kRotate0) {
    return NV12ToI420(src_y, src_stride_y, src_uv, src_stride_uv, dst_y, dst_stride_y, dst_u,
                      dst_stride_u, dst_v, dst_stride_v, width, height);
  }
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src_y, src_stride_y, height) ||
        !WalkUpward(src_uv, src_stride_uv, HalfSize(height))) {
      return -1;
    }
  }
  const int halfwidth = HalfSize(width);
  const int halfheight = HalfSize(height);
  // Planes sharing bytes with a plane written before they are read (the
  // pairs with any destination plane, the luma with its own when turned a
  // quarter) go aside here, where a copy that cannot be had is an error.
  const bool quarter = mode != kRotate180;
  const int chroma_rows = quarter ? halfwidth : halfheight;
  const int64_t chroma_bytes = quarter ? halfheight : halfwidth;
  SourceAside y_aside, uv_aside;
  if ((quarter && !TurnAside(y_aside, src_y, src_stride_y, dst_y, dst_stride_y, width, height, 1)) ||
      !uv_aside.TakeFromAny(src_uv, src_stride_uv, 2 * int64_t{halfwidth}, halfheight,
                            {{dst_y, dst_stride_y, quarter ? height : width, quarter ? width : height},
                             {dst_u, dst_stride_u, chroma_bytes, chroma_rows},
                             {dst_v, dst_stride_v, chroma_bytes, chroma_rows}})) {
    return -1;
  }
  if (mode == kRotate90) {
    RotatePlane90(src_y, src_stride_y, dst_y, dst_stride_y, width, height);
    RotateUV90(src_uv, src_stride_uv, dst_u, dst_stride_u, dst_v, dst_stride_v, halfwidth,
               halfheight);
  } else if (mode == kRotate270) {
    RotatePlane270(src_y, src_stride_y, dst_y, dst_stride_y, width, height);
    RotateUV270(src_uv, src_stride_uv, dst_u, dst_stride_u, dst_v, dst_stride_v, halfwidth,
                halfheight);
  } else {
    if (!RotatePlane180Impl(src_y, src_stride_y, dst_y, dst_stride_y, width, height)) return -1;
    RotateUV180(src_uv, src_stride_uv, dst_u, dst_stride_u, dst_v, dst_stride_v, halfwidth,
                halfheight);
  }
  return 0;
}

void ARGBRotate90(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                  int height) {
  if (!TurnedRowFits(height)) return;
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !TurnAside(aside, src, src_stride, dst, dst_stride, width, height, 4)) {
    return;
  }
  // Destination row c is source column c read from the bottom row up.
  const uint8_t* bottom = src + static_cast<ptrdiff_t>(height - 1) * src_stride;
  for (int c = 0; c < width; ++c, dst += dst_stride) {
    ScaleARGBRowDownStep_C(bottom + static_cast<ptrdiff_t>(c) * 4, 0, -(src_stride >> 2), dst,
                           height);
  }
}

void ARGBRotate270(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                   int height) {
  if (!TurnedRowFits(height)) return;
  SourceAside aside;
  if (width <= 0 || height <= 0 ||
      !TurnAside(aside, src, src_stride, dst, dst_stride, width, height, 4)) {
    return;
  }
  uint8_t* last = dst + static_cast<ptrdiff_t>(width - 1) * dst_stride;
  for (int c = 0; c < width; ++c, last -= dst_stride) {
    ScaleARGBRowDownStep_C(src + static_cast<ptrdiff_t>(c) * 4, 0, src_stride >> 2, last, height);
  }
}

void ARGBRotate180(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int width,
                   int height) {
  (void)ARGBRotate180Impl(src, src_stride, dst, dst_stride, width, height);
}

int ARGBRotate(const uint8_t* src_argb, int src_stride_argb, uint8_t* dst_argb,
               int dst_stride_argb, int width, int height, RotationMode mode) {
  if (!src_argb || !dst_argb || width <= 0 || NoRows(height)) return -1;
  if ((mode == kRotate90 || mode == kRotate270) && !TurnedRowFits(height < 0 ? -height : height)) {
    return -1;
  }
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src_argb, src_stride_argb, height)) return -1;
  }
  SourceAside aside;
  if ((mode == kRotate90 || mode == kRotate270) &&
      !TurnAside(aside, src_argb, src_stride_argb, dst_argb, dst_stride_argb, width, height, 4)) {
    return -1;
  }
  switch (mode) {
    case kRotate0:
      return ARGBCopy(src_argb, src_stride_argb, dst_argb, dst_stride_argb, width, height);
    case kRotate90:
      ARGBRotate90(src_argb, src_stride_argb, dst_argb, dst_stride_argb, width, height);
      return 0;
    case kRotate180:
      return ARGBRotate180Impl(src_argb, src_stride_argb, dst_argb, dst_stride_argb, width,
                               height)
                 ? 0
                 : -1;
    case kRotate270:
      ARGBRotate270(src_argb, src_stride_argb, dst_argb, dst_stride_argb, width, height);
      return 0;
  }
  return -1;
}

}  // namespace yuv
