#include "Kernel/common/src/Basic/prefilter.h"

#include <cstdint>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/tmplarr.h"

namespace {

// Branch-free so that the loops over a row vectorise.
inline uint8 tap5(int32 aA, int32 bA, int32 cA, int32 dA, int32 eA) {
  int32 f = (2 * (bA + dA + 3 * cA) - aA - eA) >> 3;  // a negative sum stays negative
  f = f < 0 ? 0 : f;
  return static_cast<uint8>(f > 255 ? 255 : f);
}

// One row filtered along itself; the two outer bytes at each end repeat
// their nearest filtered neighbour.
void filterRow(const uint8* __restrict srcA, int32 widthA, uint8* __restrict dstA) {
  for (int32 x = 2; x < widthA - 2; ++x) dstA[x] = tap5(srcA[x - 2], srcA[x - 1], srcA[x], srcA[x + 1], srcA[x + 2]);
  dstA[0] = dstA[1] = dstA[2];
  dstA[widthA - 1] = dstA[widthA - 2] = dstA[widthA - 3];
}

void filterAcross(const uint8* __restrict aA, const uint8* __restrict bA, const uint8* __restrict cA,
                  const uint8* __restrict dA, const uint8* __restrict eA, int32 countA, uint8* __restrict outA) {
  for (int32 x = 0; x < countA; ++x) outA[x] = tap5(aA[x], bA[x], cA[x], dA[x], eA[x]);
}

// The column pass over byte offsets 0, stepA, ..., (countA - 1) * stepA of
// every row, row by row so that each pass reads whole rows.
void filterColumns(const uint8* srcA, int32 heightA, int32 countA, int32 stepA, int32 strideA, uint8* dstA) {
  for (int32 y = 2; y < heightA - 2; ++y) {
    const uint8* a = srcA + static_cast<int64>(y - 2) * strideA;
    const uint8* b = a + strideA;
    const uint8* c = b + strideA;
    const uint8* d = c + strideA;
    const uint8* e = d + strideA;
    uint8* out = dstA + static_cast<int64>(y) * strideA;
    if (stepA == 1) {  // the whole-image case, kept simple enough to vectorise
      filterAcross(a, b, c, d, e, countA, out);
      continue;
    }
    for (int32 k = 0; k < countA; ++k) {
      int64 o = static_cast<int64>(k) * stepA;
      out[o] = tap5(a[o], b[o], c[o], d[o], e[o]);
    }
  }
  const int64 stride = strideA;
  for (int32 k = 0; k < countA; ++k) {
    int64 o = static_cast<int64>(k) * stepA;
    dstA[o] = dstA[stride + o] = dstA[2 * stride + o];
    int64 last = (heightA - 3) * stride + o;
    dstA[last + stride] = dstA[last + 2 * stride] = dstA[last];
  }
}

}  // namespace

void vpf_preFilter(const uint8* srcA, int32 widthA, int32 heightA, int32 strideA, uint8* dstA) {
  if (widthA < 5 || heightA < 5 || strideA < widthA) {
    throw ert_Error(
        "void vpf_preFilter( const uint8* srcA, int32 widthA, int32 heightA, int32 strideA, uint8* dstA ): image %i x %i "
        "with stride %i is smaller than 5 x 5 or its rows overlap",
        widthA, heightA, strideA);
  }
  int64 bytes = static_cast<int64>(heightA) * strideA;
  if (bytes > INT32_MAX) {
    throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )", bytes, 1);
  }
  ert_TmplArr<uint8> scratch;
  scratch.size(static_cast<int32>(bytes));
  for (int32 y = 0; y < heightA; ++y) {
    int64 row = static_cast<int64>(y) * strideA;
    filterRow(srcA + row, widthA, scratch.data + row);
  }
  filterColumns(scratch.data, heightA, widthA, 1, strideA, dstA);
}

void vpf_preFilterColumns(const uint8* srcA, int32 heightA, int32 columnsA, int32 columnStepA, int32 rowStrideA,
                          uint8* dstA) {
  if (columnsA <= 0) return;
  if (heightA < 5 || columnStepA < 1 || static_cast<int64>(columnsA - 1) * columnStepA >= rowStrideA) {
    throw ert_Error(
        "void vpf_preFilterColumns( const uint8* srcA, int32 heightA, int32 columnsA, int32 columnStepA, int32 rowStrideA, "
        "uint8* dstA ): %i rows of %i columns %i bytes apart do not fit rows %i bytes apart, or fewer than 5 rows",
        heightA, columnsA, columnStepA, rowStrideA);
  }
  // Filtered in place (dstA over srcA's bytes), each row was formed from
  // rows above it that were already filtered, and the rows alias the
  // restrict pointers: the pass then reads a copy of the source.
  const int64 extent = static_cast<int64>(heightA - 1) * rowStrideA + static_cast<int64>(columnsA - 1) * columnStepA + 1;
  const uintptr_t from = reinterpret_cast<uintptr_t>(srcA);
  const uintptr_t to = reinterpret_cast<uintptr_t>(dstA);
  if (to < from + static_cast<uint64>(extent) && from < to + static_cast<uint64>(extent)) {
    if (extent > INT32_MAX) {
      throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                      static_cast<long long>(extent), 1);
    }
    ert_TmplArr<uint8> copy;
    copy.size(static_cast<int32>(extent));
    memcpy(copy.data, srcA, static_cast<size_t>(extent));
    filterColumns(copy.data, heightA, columnsA, columnStepA, rowStrideA, dstA);
    return;
  }
  filterColumns(srcA, heightA, columnsA, columnStepA, rowStrideA, dstA);
}
