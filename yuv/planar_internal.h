// Steps shared by the whole-image functions: turning an image upside down by
// walking it from its last row, and coalescing contiguous rows into one.
// Internal to yuv/.
#ifndef YUV_PLANAR_INTERNAL_H_
#define YUV_PLANAR_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>

namespace yuv {

// Whether a side leaves nothing to visit. A negative side asks for the image
// turned over, and INT_MIN has no magnitude an int holds (negating it
// overflowed): it is refused with 0, before anything is written.
inline bool NoRows(int side) {
  return side == 0 || side == std::numeric_limits<int>::min();
}

// Half (shift 1) or quarter (shift 2) of a side, rounded away from zero and
// keeping its sign. Formed wide: (v + 1) >> 1 overflowed an int at INT_MAX,
// and the chroma planes of such a side came out of negative size, so they
// were left unwritten with the conversion reported done.
inline int SubsampledSize(int v, int shift) {
  const int round = (1 << shift) - 1;
  return v >= 0 ? static_cast<int>((int64_t{v} + round) >> shift)
                : -static_cast<int>((round - int64_t{v}) >> shift);
}

// Moves ptr to the last of `height` rows and negates stride, so that the rows
// are visited from the bottom up. A stride of INT_MIN has no magnitude an int
// holds, and negating it overflowed: that walk is refused with false, nothing
// moved, and the caller fails with its error before writing anything.
template <typename T>
[[nodiscard]] inline bool WalkUpward(T*& ptr, int& stride, int height) {
  if (stride == std::numeric_limits<int>::min()) return false;
  ptr += static_cast<ptrdiff_t>(height - 1) * stride;
  stride = -stride;
  return true;
}

// Whether a row of row_bytes bytes can be handed on as an int count. Formed
// in int, 4 x width wrapped from a row of 2^29 ARGB pixels on; formed wide,
// a row the callee cannot count is refused.
inline bool RowFits(int64_t row_bytes) {
  return row_bytes <= std::numeric_limits<int>::max();
}

// Half of a side rounded up, the chroma side of a 4:2:x image, formed wide:
// (side + 1) / 2 in int overflowed for a side of INT_MAX.
inline int HalfUp(int side) { return static_cast<int>((int64_t{side} + 1) / 2); }

// Whether width * height rows may become one row: the product must fit the
// int count that every kernel takes.
inline bool CoalesceFits(int width, int height) {
  return static_cast<int64_t>(width) * height <= std::numeric_limits<int>::max();
}

// Whether value == a * b, the product formed wide: a contiguity test of
// sizes near the int limit must not overflow.
inline bool EqualsProduct(int value, int a, int b) {
  return static_cast<int64_t>(a) * b == value;
}

// Turns width x height into one row of width * height pixels with zero
// strides when `contiguous` holds. Contiguous, each plane's stride is its
// row's bytes, and the kernels index a row's bytes with int (4 * x + 3 in an
// ARGB row): every plane's stride * height must fit as well as the pixel
// count, or the rows stay apart. No rows (a height of 0 or less, which the
// plane copy and fill take as nothing to do) stay none: the product of a
// negative height overflowed.
template <typename... Strides>
inline void Coalesce(bool contiguous, int& width, int& height,
                     Strides&... strides) {
  if (!contiguous || height <= 1 || !CoalesceFits(width, height)) return;
  if ((!CoalesceFits(strides < 0 ? 0 : strides, height) || ...)) return;
  width *= height;
  height = 1;
  ((strides = 0), ...);
}

// Takes a source region aside when the destination shares bytes with it.
// The rows are visited in one order, and a mirror reads a row's end while
// writing its start: an image turned over, mirrored or moved onto itself
// read rows and bytes it had already overwritten. With the copy the source
// becomes height contiguous rows of row_bytes. A row kernel that works in
// place (copies, shuffles, packings to as many bytes or fewer) passes
// in_place_rows_work, so that a source that is the destination row for row
// (one row, the same stride, or both walked forward with destination rows no
// farther apart than the source rows) is left as it is: each destination row
// then only covers source bytes that were read already.
class SourceAside {
 public:
  // false when the copy cannot be had (or its rows cannot be counted in
  // an int stride); src is then unchanged.
  [[nodiscard]] bool Take(const uint8_t*& src, int& src_stride,
                          const uint8_t* dst, int dst_stride, int64_t row_bytes,
                          int height, bool in_place_rows_work) {
    return Take(src, src_stride, dst, dst_stride, row_bytes, height, in_place_rows_work,
                row_bytes, height);
  }
  // The same, for a destination of another shape (dst_height rows of
  // dst_row_bytes), as a chroma source beside a luma or pair destination.
  [[nodiscard]] bool Take(const uint8_t*& src, int& src_stride,
                          const uint8_t* dst, int dst_stride, int64_t row_bytes,
                          int64_t height, bool in_place_rows_work, int64_t dst_row_bytes,
                          int dst_height) {
    if (height <= 0 || row_bytes <= 0) return true;
    if (in_place_rows_work && src == dst &&
        (height == 1 || dst_stride == src_stride || (dst_stride > 0 && dst_stride <= src_stride)))
      return true;
    if (dst_height <= 0 || dst_row_bytes <= 0) return true;
    if (!Overlap(src, src_stride, row_bytes, height, dst, dst_stride, dst_row_bytes, dst_height)) {
      return true;
    }
    // The copy keeps the source's place in a 16-byte line, the remainder of
    // its stride and whether its rows are contiguous: kernels and the
    // coalescing of rows are chosen from those, and a copy of other ones
    // gave other bytes on the vector tier (a 14-pixel luma row is portable,
    // 14 contiguous rows of it one vector row) than another buffer got.
    int64_t pad = 0;
    if (src_stride != row_bytes) {
      pad = ((int64_t{src_stride} - row_bytes) % 16 + 16) % 16;
      if (pad == 0) pad = 16;
    }
    const int64_t copy_stride = row_bytes + pad;
    if (!RowFits(copy_stride)) return false;
    const size_t bytes = static_cast<size_t>(copy_stride) * static_cast<size_t>(height) + 16;
    copy_.reset(new (std::nothrow) uint8_t[bytes]);
    if (!copy_) return false;
    uint8_t* const first =
        copy_.get() + ((reinterpret_cast<uintptr_t>(src) - reinterpret_cast<uintptr_t>(copy_.get())) & 15);
    for (int64_t y = 0; y < height; ++y) {
      std::memcpy(first + static_cast<size_t>(y) * static_cast<size_t>(copy_stride),
                  src + static_cast<ptrdiff_t>(y) * src_stride, static_cast<size_t>(row_bytes));
    }
    src = first;
    src_stride = static_cast<int>(copy_stride);
    return true;
  }

  // A plane the call writes: height rows of row_bytes, stride apart.
  struct Written {
    const uint8_t* data;
    int stride;
    int64_t row_bytes;
    int height;
  };
  // Takes src aside when it shares bytes with any of the planes written, for
  // a conversion whose rows do not work in place (each destination row and
  // plane may cover source rows read later). Once taken, src is the copy,
  // which shares no bytes with any of them.
  [[nodiscard]] bool TakeFromAny(const uint8_t*& src, int& src_stride, int64_t row_bytes,
                                 int64_t height, std::initializer_list<Written> written) {
    for (const Written& w : written) {
      if (!Take(src, src_stride, w.data, w.stride, row_bytes, height, false, w.row_bytes,
                w.height)) {
        return false;
      }
    }
    return true;
  }

 private:
  static bool Overlap(const uint8_t* a, int a_stride, int64_t a_row_bytes, int64_t a_height,
                      const uint8_t* b, int b_stride, int64_t b_row_bytes, int64_t b_height) {
    auto extent = [](const uint8_t* p, int stride, int64_t row_bytes, int64_t height, uintptr_t* lo,
                     uintptr_t* hi) {
      const uintptr_t first = reinterpret_cast<uintptr_t>(p);
      const uintptr_t last = first + static_cast<uintptr_t>(
                                         static_cast<ptrdiff_t>(height - 1) * stride);
      *lo = first < last ? first : last;
      *hi = (first < last ? last : first) + static_cast<uintptr_t>(row_bytes);
    };
    uintptr_t a_lo, a_hi, b_lo, b_hi;
    extent(a, a_stride, a_row_bytes, a_height, &a_lo, &a_hi);
    extent(b, b_stride, b_row_bytes, b_height, &b_lo, &b_hi);
    return a_lo < b_hi && b_lo < a_hi;
  }
  std::unique_ptr<uint8_t[]> copy_;
};

// The row loop of a one-source, one-destination operation: the kernel on
// each of `height` rows, both pointers advanced by their strides.
template <typename Row>
inline void RunRows(Row row, const uint8_t* src, int src_stride, uint8_t* dst,
                    int dst_stride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    row(src, dst, width);
    src += src_stride;
    dst += dst_stride;
  }
}

}  // namespace yuv

#endif  // YUV_PLANAR_INTERNAL_H_
