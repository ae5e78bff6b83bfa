#include "yuv/planar_functions.h"

#include <cstring>

#include "yuv/planar_internal.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"

namespace yuv {

namespace {

// Built-in shuffle masks: bytes 0..3 then +4, +8, +12.
alignas(16) constexpr uint8_t kShuffleMaskRGBAToARGB[16] = {
    1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12};
alignas(16) constexpr uint8_t kShuffleMaskABGRToARGB[16] = {
    2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};
alignas(16) constexpr uint8_t kShuffleMaskBGRAToARGB[16] = {
    3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
alignas(16) constexpr uint8_t kShuffleMaskARGBToRGBA[16] = {
    3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14};

}  // namespace

void CopyPlane(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  // A row of no bytes copies nothing: a negative width with strides equal to
  // it was coalesced, and width x height overflowed int.
  if (width <= 0) return;
  // The row copy may not overlap its source, and a destination laid over
  // other source rows (moved, another stride) covered rows still to be read:
  // unless each row is its own source row, a source sharing bytes with the
  // destination goes aside (nothing is copied when the copy cannot be had).
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, width, height, src_stride == dst_stride)) {
    return;
  }
  Coalesce(src_stride == width && dst_stride == width, width, height,
           src_stride, dst_stride);
  auto row = CopyRow;
  ChooseRow(&row, Pattern::kD, kCpuHasX86, 4, width, true, kCopyRow_X86);
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 32, width,
            Aligned16(src, src_stride, dst, dst_stride), kCopyRow_SSE2);
  ChooseRow(&row, Pattern::kD, kCpuHasERMS, 1, width, true, kCopyRow_ERMS);
  RunRows(row, src, src_stride, dst, dst_stride, width, height);
}

int ARGBCopy(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
             int width, int height) {
  // The copy counts the row's bytes in int: 4 x width past that is refused.
  if (!src || !dst || width <= 0 || NoRows(height) || !RowFits(int64_t{width} * 4)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, width * 4, height, true)) return -1;
  CopyPlane(src, src_stride, dst, dst_stride, width * 4, height);
  return 0;
}

int I400Copy(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride,
             int width, int height) {
  if (!src || !dst || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, width, height, true)) return -1;
  CopyPlane(src, src_stride, dst, dst_stride, width, height);
  return 0;
}

int I420ToI400(const uint8_t* src_y, int src_stride_y, const uint8_t*, int,
               const uint8_t*, int, uint8_t* dst_y, int dst_stride_y,
               int width, int height) {
  return I400Copy(src_y, src_stride_y, dst_y, dst_stride_y, width, height);
}

namespace {

int CopyThreePlanes(const uint8_t* src_y, int src_stride_y,
                    const uint8_t* src_u, int src_stride_u,
                    const uint8_t* src_v, int src_stride_v, uint8_t* dst_y,
                    int dst_stride_y, uint8_t* dst_u, int dst_stride_u,
                    uint8_t* dst_v, int dst_stride_v, int width, int height,
                    int chroma_width) {
  if (!src_y || !src_u || !src_v || !dst_y || !dst_u || !dst_v || width <= 0 ||
      NoRows(height))
    return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src_y, src_stride_y, height) || !WalkUpward(src_u, src_stride_u, height) ||
        !WalkUpward(src_v, src_stride_v, height)) {
      return -1;
    }
  }
  // Each plane is checked against its own destination plane and against
  // those written before it is read: the luma laid over the source chroma
  // (or U over V) overwrote it before it was copied.
  SourceAside y_aside, u_aside, v_aside;
  if (!y_aside.Take(src_y, src_stride_y, dst_y, dst_stride_y, width, height, true) ||
      !u_aside.Take(src_u, src_stride_u, dst_y, dst_stride_y, chroma_width, height, false, width,
                    height) ||
      !u_aside.Take(src_u, src_stride_u, dst_u, dst_stride_u, chroma_width, height, true) ||
      !v_aside.Take(src_v, src_stride_v, dst_y, dst_stride_y, chroma_width, height, false, width,
                    height) ||
      !v_aside.Take(src_v, src_stride_v, dst_u, dst_stride_u, chroma_width, height, false) ||
      !v_aside.Take(src_v, src_stride_v, dst_v, dst_stride_v, chroma_width, height, true))
    return -1;
  CopyPlane(src_y, src_stride_y, dst_y, dst_stride_y, width, height);
  CopyPlane(src_u, src_stride_u, dst_u, dst_stride_u, chroma_width, height);
  CopyPlane(src_v, src_stride_v, dst_v, dst_stride_v, chroma_width, height);
  return 0;
}

}  // namespace

int I444Copy(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
             int src_stride_u, const uint8_t* src_v, int src_stride_v,
             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
             int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
             int height) {
  return CopyThreePlanes(src_y, src_stride_y, src_u, src_stride_u, src_v,
                         src_stride_v, dst_y, dst_stride_y, dst_u,
                         dst_stride_u, dst_v, dst_stride_v, width, height,
                         width);
}

int I422Copy(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
             int src_stride_u, const uint8_t* src_v, int src_stride_v,
             uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
             int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
             int height) {
  return CopyThreePlanes(src_y, src_stride_y, src_u, src_stride_u, src_v,
                         src_stride_v, dst_y, dst_stride_y, dst_u,
                         dst_stride_u, dst_v, dst_stride_v, width, height,
                         HalfUp(width));
}

int ARGBShuffle(const uint8_t* src, int src_stride, uint8_t* dst,
                int dst_stride, const uint8_t* shuffler, int width,
                int height) {
  if (!src || !dst || !shuffler || width <= 0 || NoRows(height)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  SourceAside aside;
  // The row's bytes formed wide: 4 x width overflowed an int from 2^29 pixels.
  if (!aside.Take(src, src_stride, dst, dst_stride, int64_t{width} * 4, height, true))
    return -1;
  Coalesce(EqualsProduct(src_stride, width, 4) && dst_stride == src_stride, width, height,
           src_stride, dst_stride);
  // The vector kernels load the mask with aligned 16-byte loads; a copy on
  // the stack frees callers from aligning it.
  alignas(16) uint8_t mask[16];
  std::memcpy(mask, shuffler, sizeof(mask));
  auto row = ARGBShuffleRow;
  ChooseRow(&row, Pattern::kC, kCpuHasSSE2, 4, width, true,
            kARGBShuffleRow_SSE2);
  ChooseRow(&row, Pattern::kA, kCpuHasSSSE3, 8, width,
            Aligned16(src, src_stride, dst, dst_stride),
            kARGBShuffleRow_SSSE3);
  for (int y = 0; y < height; ++y) {
    row(src, dst, mask, width);
    src += src_stride;
    dst += dst_stride;
  }
  return 0;
}

int RGBAToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ARGBShuffle(src, src_stride, dst, dst_stride, kShuffleMaskRGBAToARGB,
                     width, height);
}

int ABGRToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ARGBShuffle(src, src_stride, dst, dst_stride, kShuffleMaskABGRToARGB,
                     width, height);
}

int BGRAToARGB(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ARGBShuffle(src, src_stride, dst, dst_stride, kShuffleMaskBGRAToARGB,
                     width, height);
}

int ARGBToRGBA(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  return ARGBShuffle(src, src_stride, dst, dst_stride, kShuffleMaskARGBToRGBA,
                     width, height);
}

int ARGBMirror(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  // The mirror rows find a row's end at 4 x width bytes in int, which
  // overflowed from 2^29 pixels on: such a row is refused.
  if (!src || !dst || width <= 0 || NoRows(height) || !RowFits(int64_t{width} * 4)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, width * 4, height, false)) return -1;
  auto row = ARGBMirrorRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSSE3, 4, width,
            Aligned16(src, src_stride, dst, dst_stride), kARGBMirrorRow_SSSE3);
  RunRows(row, src, src_stride, dst, dst_stride, width, height);
  return 0;
}

void MirrorPlane(const uint8_t* src, int src_stride, uint8_t* dst,
                 int dst_stride, int width, int height) {
  // A height of INT_MIN has no magnitude to turn over (negating it
  // overflowed): like 0, it mirrors no rows. So does a negative height with
  // a stride of INT_MIN, which cannot be walked upward.
  if (NoRows(height)) return;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return;
  }
  // A row is mirrored reading its end while writing its start: a source
  // sharing bytes with the destination goes aside (nothing is mirrored when
  // the copy cannot be had).
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, width, height, false)) return;
  auto row = MirrorRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 16, width, true, kMirrorRow_SSE2);
  ChooseRow(&row, Pattern::kD, kCpuHasSSSE3, 16, width,
            Aligned16(src, src_stride, dst, dst_stride), kMirrorRow_SSSE3);
  RunRows(row, src, src_stride, dst, dst_stride, width, height);
}

int I400Mirror(const uint8_t* src, int src_stride, uint8_t* dst,
               int dst_stride, int width, int height) {
  if (!src || !dst || width <= 0 || NoRows(height)) return -1;
  // Turned over here: the plane mirror refuses a stride of INT_MIN without a
  // word, and 0 said the image was mirrored.
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, width, height, false)) return -1;
  MirrorPlane(src, src_stride, dst, dst_stride, width, height);
  return 0;
}

int I420Mirror(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,
               int src_stride_u, const uint8_t* src_v, int src_stride_v,
               uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
               int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
               int height) {
  if (!src_y || !src_u || !src_v || !dst_y || !dst_u || !dst_v || width <= 0 ||
      NoRows(height))
    return -1;
  const int half_width = HalfUp(width);
  int half_height = HalfUp(height);
  if (height < 0) {
    height = -height;
    half_height = HalfUp(height);
    if (!WalkUpward(src_y, src_stride_y, height) ||
        !WalkUpward(src_u, src_stride_u, half_height) ||
        !WalkUpward(src_v, src_stride_v, half_height)) {
      return -1;
    }
  }
  // Each plane against its own destination plane and those written before
  // it is read (the luma laid over the source chroma overwrote it first).
  SourceAside y_aside, u_aside, v_aside;
  if (!y_aside.Take(src_y, src_stride_y, dst_y, dst_stride_y, width, height, false) ||
      !u_aside.Take(src_u, src_stride_u, dst_y, dst_stride_y, half_width, half_height, false,
                    width, height) ||
      !u_aside.Take(src_u, src_stride_u, dst_u, dst_stride_u, half_width, half_height, false) ||
      !v_aside.Take(src_v, src_stride_v, dst_y, dst_stride_y, half_width, half_height, false,
                    width, height) ||
      !v_aside.Take(src_v, src_stride_v, dst_u, dst_stride_u, half_width, half_height, false) ||
      !v_aside.Take(src_v, src_stride_v, dst_v, dst_stride_v, half_width, half_height, false))
    return -1;
  MirrorPlane(src_y, src_stride_y, dst_y, dst_stride_y, width, height);
  MirrorPlane(src_u, src_stride_u, dst_u, dst_stride_u, half_width,
              half_height);
  MirrorPlane(src_v, src_stride_v, dst_v, dst_stride_v, half_width,
              half_height);
  return 0;
}

int ARGBRect(uint8_t* dst, int dst_stride, int dst_x, int dst_y, int width,
             int height, uint32_t value) {
  // The portable fill offsets each pixel by 4 x x bytes in int, which
  // overflowed from 2^29 pixels on: such a row is refused.
  if (!dst || width <= 0 || height <= 0 || dst_x < 0 || dst_y < 0 ||
      !RowFits(int64_t{width} * 4))
    return -1;
  dst += static_cast<ptrdiff_t>(dst_y) * dst_stride + 4 * static_cast<ptrdiff_t>(dst_x);
  Coalesce(EqualsProduct(dst_stride, width, 4), width, height, dst_stride);
  auto rows = ARGBSetRows;
  ChooseRow(&rows, Pattern::kD, kCpuHasX86, 1, width, true, kARGBSetRows_X86);
  rows(dst, value, width, dst_stride, height);
  return 0;
}

void SetPlane(uint8_t* dst, int dst_stride, int width, int height,
              uint32_t value) {
  const uint32_t v = value & 0xFF;
  const uint32_t v32 = v | (v << 8) | (v << 16) | (v << 24);
  if (width <= 0) return;  // as for the copy
  Coalesce(dst_stride == width, width, height, dst_stride);
  auto row = SetRow;
  ChooseRow(&row, Pattern::kD, kCpuHasX86, 4, width, true, kSetRow_X86);
  for (int y = 0; y < height; ++y) {
    row(dst, v32, width);
    dst += dst_stride;
  }
}

int I420Rect(uint8_t* dst_y, int dst_stride_y, uint8_t* dst_u,
             int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int x, int y,
             int width, int height, int value_y, int value_u, int value_v) {
  if (!dst_y || !dst_u || !dst_v || width <= 0 || height <= 0 || x < 0 ||
      y < 0 || value_y < 0 || value_y > 255 || value_u < 0 || value_u > 255 ||
      value_v < 0 || value_v > 255)
    return -1;
  const int half_width = HalfUp(width);
  const int half_height = HalfUp(height);
  SetPlane(dst_y + static_cast<ptrdiff_t>(y) * dst_stride_y + x, dst_stride_y,
           width, height, static_cast<uint32_t>(value_y));
  SetPlane(dst_u + static_cast<ptrdiff_t>(y / 2) * dst_stride_u + x / 2,
           dst_stride_u, half_width, half_height,
           static_cast<uint32_t>(value_u));
  SetPlane(dst_v + static_cast<ptrdiff_t>(y / 2) * dst_stride_v + x / 2,
           dst_stride_v, half_width, half_height,
           static_cast<uint32_t>(value_v));
  return 0;
}

int ARGBCopyAlpha(const uint8_t* src, int src_stride, uint8_t* dst,
                  int dst_stride, int width, int height) {
  // The portable alpha rows index byte 4 x x + 3 in int, which overflowed
  // from 2^29 pixels on: such a row is refused (here and for the Y plane).
  if (!src || !dst || width <= 0 || NoRows(height) || !RowFits(int64_t{width} * 4)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src, src_stride, height)) return -1;
  }
  SourceAside aside;
  if (!aside.Take(src, src_stride, dst, dst_stride, width * 4, height, true)) return -1;
  Coalesce(EqualsProduct(src_stride, width, 4) && dst_stride == src_stride, width, height,
           src_stride, dst_stride);
  auto row = ARGBCopyAlphaRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 8, width,
            Aligned16(src, src_stride, dst, dst_stride),
            kARGBCopyAlphaRow_SSE2);
  RunRows(row, src, src_stride, dst, dst_stride, width, height);
  return 0;
}

int ARGBCopyYToAlpha(const uint8_t* src_y, int src_stride_y, uint8_t* dst,
                     int dst_stride, int width, int height) {
  if (!src_y || !dst || width <= 0 || NoRows(height) || !RowFits(int64_t{width} * 4)) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src_y, src_stride_y, height)) return -1;
  }
  // Each alpha byte written lies further on than the luma byte it takes:
  // luma sharing bytes with the pixels goes aside.
  SourceAside aside;
  if (!aside.Take(src_y, src_stride_y, dst, dst_stride, width, height, false, int64_t{width} * 4,
                  height)) {
    return -1;
  }
  Coalesce(src_stride_y == width && EqualsProduct(dst_stride, width, 4), width, height,
           src_stride_y, dst_stride);
  auto row = ARGBCopyYToAlphaRow;
  ChooseRow(&row, Pattern::kD, kCpuHasSSE2, 8, width,
            Aligned16(src_y, src_stride_y, dst, dst_stride),
            kARGBCopyYToAlphaRow_SSE2);
  RunRows(row, src_y, src_stride_y, dst, dst_stride, width, height);
  return 0;
}

}  // namespace yuv
