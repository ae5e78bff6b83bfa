// The bilinear warp of a gray image where every destination pixel samples
// inside the source (its four neighbours in the source) and the halving of
// a row pair: the portable forms and, on x86-64 processors that have it,
// AVX2 forms giving the same bytes.
// Positions are 16.16 fixed point: destination pixel (i, j) samples at
// (e + i a + j b, f + i c + j d); both rows of a sample are interpolated
// along x to 12 fraction bits, then along y.
#ifndef KERNEL_COMMON_SRC_IMAGE_FILTERWARP_INTERNAL_H_
#define KERNEL_COMMON_SRC_IMAGE_FILTERWARP_INTERNAL_H_

#include "Kernel/common/src/Basic/types.h"

namespace eim_internal {

struct WarpStep {
  int64 a, b, c, d, e, f;
};

// Columns firstA .. wA - 1 of the hA rows of wA pixels at dstA. srcA holds
// rows of strideA pixels; every sample's integer position is at least 0
// and below the source's last column and row (the caller has checked the
// destination's corners).
void bilinearInsideGray(const uint8* srcA, int64 strideA, const WarpStep& stepA, int32 firstA, int32 wA, int32 hA,
                        uint8* dstA);
// The same bytes, all columns, eight pixels at a time; false (nothing
// written) where the source is too large for 32-bit positions. Only where
// warpHasAvx2().
bool bilinearInsideGrayAvx2(const uint8* srcA, int32 widthA, int32 heightA, int64 strideA, const WarpStep& stepA,
                            int32 wA, int32 hA, uint8* dstA);
bool warpHasAvx2();
// The whole destination, samples meeting the source's border held at it:
// pixel by pixel, or (byRowsA) row by row, the samples meeting the border
// one by one and the run between them as interior samples (on AVX2 where
// the processor has it). The same bytes; a warp takes the rows.
void bilinearGray(const uint8* srcA, int32 widthA, int32 heightA, int64 strideA, const WarpStep& stepA, int32 wA,
                  int32 hA, uint8* dstA, bool byRowsA);

// Rounded 2 x 2 means of pixels of C bytes: outputs firstA .. hwA - 1 of
// the row pair r0A, r1A into oA (oA may lie on r0A's row, at or before the
// outputs' sources).
template <int32 C>
inline void halveRow(const uint8* r0A, const uint8* r1A, int32 firstA, int32 hwA, uint8* oA) {
  for (int32 x = firstA; x < hwA; ++x) {
    for (int32 c = 0; c < C; ++c) {
      const int32 at = 2 * x * C + c;
      oA[x * C + c] = static_cast<uint8>((r0A[at] + r0A[at + C] + r1A[at] + r1A[at + C] + 2) >> 2);
    }
  }
}
// The first outputs of a gray row pair, sixteen at a time (each group's 32
// source bytes of both rows read before its means are written), the last
// sixteen again where they overlap the groups before and their source is
// not yet written over; returns how many (a multiple of 16, or hwA). Only
// where warpHasAvx2().
int32 halveGrayRowAvx2(const uint8* r0A, const uint8* r1A, int32 hwA, uint8* oA);

}  // namespace eim_internal

#endif  // KERNEL_COMMON_SRC_IMAGE_FILTERWARP_INTERNAL_H_
