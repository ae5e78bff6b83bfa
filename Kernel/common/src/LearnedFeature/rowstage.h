// The first stage of a laid-out rectangle cascade for a row of windows at
// once: the integer stage sum of windows whose tables start stepA entries
// apart. The kernels give each window exactly what the one-window sum
// gives (32-bit products and sums that wrap, the bin of the top byte
// clamped to 0 .. 15, the shifted codes): the portable loop, and on
// processors with AVX2 eight windows side by side (its own file, compiled
// for AVX2 alone and chosen at run time).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_ROWSTAGE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_ROWSTAGE_H_

#include "Kernel/common/src/Basic/types.h"

namespace vlf_internal {

// One weighted integral-table entry of an atom: the offset from the
// window's top-left entry and the corner weight times the arg weight.
struct PreparedCorner {
  int32 offset;
  uint32 weight;
};

// A rectangle atom: its corners, arg offset and shifted bin codes.
struct PreparedRectAtom {
  int32 firstCorner;
  int32 corners;
  uint32 argOffset;
  int32 code[16];
};

// The stage sum of one window: atomsA[ 0 .. atomCountA - 1 ] at tableA
// with the normaliser scaleA.
inline int32 rectStageSumAt(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                            const uint32* tableA, int32 scaleA) {
  const uint32 scale = static_cast<uint32>(scaleA);
  uint32 total = 0;
  for (int32 i = 0; i < atomCountA; ++i) {
    const PreparedRectAtom& a = atomsA[i];
    const PreparedCorner* c = cornersA + a.firstCorner;
    uint32 response = 0;
    for (int32 k = 0; k < a.corners; ++k) response += c[k].weight * tableA[c[k].offset];
    int32 bin = static_cast<int32>(response * scale + a.argOffset) >> 24;
    bin = bin < 0 ? 0 : (bin > 15 ? 15 : bin);
    total += static_cast<uint32>(a.code[bin]);
  }
  return static_cast<int32>(total);
}

// sumA[ i ] = rectStageSumAt( ..., tableA + i * stepA, scaleA[ i ] ) for
// i < countA (stepA >= 1), by the fastest kernel the processor runs.
void rectStageRow(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                  const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA);

// The kernels themselves (the AVX2 one only where the processor has AVX2).
void rectStageRowPortable(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                          const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA);
void rectStageRowAvx2(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                      const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA);
bool rowStageHasAvx2();

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_ROWSTAGE_H_
