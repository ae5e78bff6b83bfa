// The summed-area tables every staged learned feature reads its window from:
// for a w x h 8-bit image, (w + 1) x (h + 1) int32 tables of the running
// pixel sums and squared sums, first row and column zero, kept modulo 2^32
// (rectangle sums read as uint32 stay exact while the true sum fits). One
// pass, no per-pixel branches. Thread-safe on distinct outputs.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_INTIMAGES_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_INTIMAGES_H_

#include "Kernel/common/src/Basic/types.h"

class eim_ByteImage;
class eim_IntImage;

// Sizes both images to (w + 1) x (h + 1) (the image's own size check raises
// for sizes beyond int32) and fills them; earlier contents do not matter.
void vlf_createIntImages(const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& sqrSumImageA);

// The kernel: source row r starts at pixelsA + r x strideA (only the first
// widthA bytes of a row are read); both tables need (widthA + 1) x (heightA
// + 1) entries. Allocates nothing and checks nothing.
void vlf_fillIntImages(const uint8* pixelsA, int32 strideA, int32 widthA, int32 heightA, int32* sumA,
                       int32* sqrSumA);

// One row of both tables: sumA[ 0 ] = sqrSumA[ 0 ] = 0 and entry x + 1 the
// running sum of rowA[ 0 .. x ] (squared) plus the row above's entry x + 1.
void vlf_integralRow(const uint8* rowA, int32 widthA, const uint32* sumAboveA, const uint32* sqrAboveA, uint32* sumA,
                     uint32* sqrA);
// The same row without AVX2, and with it (only where the processor has it):
// vlf_integralRow chooses.
void vlf_integralRowPortable(const uint8* rowA, int32 widthA, const uint32* sumAboveA, const uint32* sqrAboveA,
                             uint32* sumA, uint32* sqrA);
void vlf_integralRowAvx2(const uint8* rowA, int32 widthA, const uint32* sumAboveA, const uint32* sqrAboveA,
                         uint32* sumA, uint32* sqrA);

// Entries xA + 1 .. widthA of both rows, one pixel at a time on from the
// running sums sA and qA of rowA[ 0 .. xA - 1 ]: the end of a row that
// vectors do not fill.
inline void vlf_integralRowTail(const uint8* rowA, int32 xA, int32 widthA, uint32 sA, uint32 qA,
                                const uint32* sumAboveA, const uint32* sqrAboveA, uint32* sumA, uint32* sqrA) {
  for (int32 x = xA; x < widthA; ++x) {
    const uint32 p = rowA[x];
    sA += p;
    qA += p * p;
    sumA[x + 1] = sA + sumAboveA[x + 1];
    sqrA[x + 1] = qA + sqrAboveA[x + 1];
  }
}

// One table row of pitchA entries split by column parity: outA[ k ] =
// rowA[ 2k ] for k < ( pitchA + 1 ) / 2, then the odd columns' entries in
// order (the layout rowstage.h's splitColumn describes). rowA and outA
// must not overlap.
void vlf_splitRow(const uint32* rowA, int32 pitchA, uint32* outA);

// The kernel under the name the patch and the detectors use.
inline void vlf_integralTables(const uint8* pixelsA, int32 strideA, int32 widthA, int32 heightA, int32* sumA,
                               int32* sqrSumA) {
  vlf_fillIntImages(pixelsA, strideA, widthA, heightA, sumA, sqrSumA);
}

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_INTIMAGES_H_
