// The bit image both scanners build: for every pixel of a (scaled) gray
// image one bit, set when the mean of the d x d box around it is strictly
// greater than that of the D x D box (D = 2R + 1, d = 2r + 1; pixels outside
// the image count as 0), i.e. Sout * d^2 < Sin * D^2 in uint32 arithmetic.
// The box sums come from integral rows kept in a ring of D + 1 rows of the
// image padded by R zeros on every side; sums wrap modulo 2^32 and their
// differences stay exact. Bits are packed 32 rows to a word: word
// bands[b * bitWidth + x] holds rows 32 b ... 32 b + 31 of column x, row
// 32 b + k in bit k. Callers check the sizes (the image wider and higher than
// D, every buffer size within int32) before building.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_BITIMAGE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BITFEATURE_BITIMAGE_INTERNAL_H_

#include <algorithm>
#include <cstring>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/types.h"

namespace vbf_internal {

// "Failed to allocate" for a buffer of countA elements of sizeA bytes when
// the count does not fit int32.
inline void checkAllocation(int64 countA, int32 sizeA) {
  if (countA < 0 || countA > 0x7fffffff / sizeA) {
    throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    countA > 0x7fffffff ? 0x7fffffff : static_cast<int32>(countA), sizeA);
  }
}

// Grows the column words with zero words (the columns beyond the bit image)
// until the window of patchWidthA words from xA lies inside them: the words
// are sized for the window of their load, and a window widened since (its
// width raised by a read or by the owner) would read past them. Words never
// loaded (no image yet) stay empty.
inline void widenColumns(std::vector<uint32>& wordsA, int32 xA, int32 patchWidthA) {
  if (wordsA.empty()) return;
  const int64 need = static_cast<int64>(std::max(xA, 0)) + std::max(patchWidthA, 0);
  if (need <= static_cast<int64>(wordsA.size())) return;
  checkAllocation(need, 4);
  wordsA.resize(static_cast<size_t>(need), 0u);
}

// The word of row yA of column xA: rows at or beyond the last band read 0.
inline uint32 columnWord(const uint32* bandsA, int32 bandCountA, int32 bitWidthA, int32 xA, int32 yA) {
  int32 b = yA >> 5;
  int32 s = yA & 31;
  if (yA < 0 || b >= bandCountA) return 0;
  uint32 word = bandsA[static_cast<int64>(b) * bitWidthA + xA] >> s;
  if (s > 0 && b + 1 < bandCountA) word |= bandsA[static_cast<int64>(b + 1) * bitWidthA + xA] << (32 - s);
  return word;
}

// Builds the bits of a swA x shA image whose row k rowsA(k, row) writes into
// row (swA bytes); pixel (x, y) goes to bit-image column x + borderWA, row
// y + borderHA of bandsA (bitWidthA columns, already cleared). ringA and rowA
// are work buffers, resized here.
template <class Rows>
void buildBitImage(int32 swA, int32 shA, int32 outerA, int32 innerA, int32 borderWA, int32 borderHA, int32 bitWidthA,
                   uint32* bandsA, std::vector<uint32>& ringA, std::vector<uint8>& rowA, Rows rowsA) {
  const int32 R = outerA;
  const int32 D = 2 * R + 1;
  const int32 off = R - innerA;
  const int32 d = 2 * innerA + 1;
  const int32 cols = swA + D;
  const uint32 dd = static_cast<uint32>(d) * static_cast<uint32>(d);
  const uint32 DD = static_cast<uint32>(D) * static_cast<uint32>(D);
  ringA.resize(static_cast<size_t>(cols) * static_cast<size_t>(D + 1));
  rowA.resize(static_cast<size_t>(swA));
  auto ringRow = [&](int32 iA) { return ringA.data() + static_cast<size_t>(iA % (D + 1)) * cols; };
  for (int32 i = 0; i <= R; ++i) std::memset(ringRow(i), 0, sizeof(uint32) * static_cast<size_t>(cols));
  for (int32 k = 0; k < shA + R; ++k) {
    const int32 i = R + 1 + k;
    uint32* cur = ringRow(i);
    const uint32* prev = ringRow(i - 1);
    if (k < shA) {
      rowsA(k, rowA.data());
      for (int32 c = 0; c <= R; ++c) cur[c] = 0;
      uint32 sum = 0;
      for (int32 j = 0; j < swA; ++j) {
        sum += rowA[static_cast<size_t>(j)];
        cur[R + 1 + j] = sum + prev[R + 1 + j];
      }
      for (int32 c = R + 1 + swA; c < cols; ++c) cur[c] = sum + prev[c];
    } else {
      std::memcpy(cur, prev, sizeof(uint32) * static_cast<size_t>(cols));
    }
    if (k < R) continue;
    const int32 y = k - R;
    const uint32* top = ringRow(y);
    const uint32* bottom = ringRow(y + D);
    const uint32* innerTop = ringRow(y + off);
    const uint32* innerBottom = ringRow(y + off + d);
    const int32 row = y + borderHA;
    uint32* band = bandsA + static_cast<int64>(row >> 5) * bitWidthA + borderWA;
    const uint32 mask = 1u << (row & 31);
    for (int32 x = 0; x < swA; ++x) {
      uint32 outer = top[x] - top[x + D] - bottom[x] + bottom[x + D];
      uint32 inner = innerTop[x + off] - innerTop[x + off + d] - innerBottom[x + off] + innerBottom[x + off + d];
      if (outer * dd < inner * DD) band[x] |= mask;
    }
  }
}

}  // namespace vbf_internal

#endif  // KERNEL_COMMON_SRC_BITFEATURE_BITIMAGE_INTERNAL_H_
