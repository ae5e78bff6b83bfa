// Laid-out wave atoms, and the stages of laid-out cascades for eight or
// sixteen windows at once: groups of four side by side in a table row (the
// fine windows around an accepted one sit next to each other), each group's
// lanes at four consecutive entries from the group's start. Each lane gets exactly
// what the one-window evaluation gives its window (the same integer and
// float operations in the same order); every lane's window must lie inside
// the tables even where its result is not wanted. The kernels run only on
// processors with AVX2 (their own file, compiled for AVX2 alone, and again
// for AVX-512 in another); callers ask laneKernels() first and otherwise
// evaluate window by window (the one-window forms live with the prepared
// feature).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_WINDOWLANES_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_WINDOWLANES_H_

#include "Kernel/common/src/Basic/types.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"

namespace vlf_internal {

// A wave atom: the box of its cols x cols grid (for the variance), the
// grid's top-left entry, the entries from one row of cells to the next and
// from one column to the next, and at firstCell of the cell factors cols x
// cols (sine, cosine) pairs row by row followed by cols window factors
// (used when window is set). cols 0 stands for an atom whose energy is 0
// for every window. row and col keep the grid's table row and column for a
// new pitch; cellRows its rows of pixels per cell.
struct PreparedWaveAtom {
  int32 box[4];
  int32 boxRow[2];
  int32 boxCol[2];
  int32 top;
  int32 rowStep;
  int32 colStep;
  int32 row;
  int32 col;
  int32 cellRows;
  int32 cols;
  int32 firstCell;
  int32 window;
  float n;
  float floor;
  float argOffset;
  float argWeight;
  uint8 thr[16];
  float act[16];
};

// Eight or sixteen windows (two or four groups): lane l at sum[ l / 4 ] +
// l % 4 (and sqr[ l / 4 ] + l % 4).
struct LaneWindows {
  int32 groups;
  const uint32* sum[4];
  const uint32* sqr[4];
};

// Which lane kernels run here: none (callers go window by window), the
// AVX2 ones, or the same kernels built for AVX-512 (F and VL), whose
// sixteen-entry look-ups take one permute each; at most what
// restrictLaneKernels allows.
enum class LaneKernels { kNone, kAvx2, kAvx512 };
LaneKernels laneKernels();
inline bool windowLanes() { return laneKernels() != LaneKernels::kNone; }
// Tests: the most the lane kernels may use (kAvx512 lifts the limit).
void restrictLaneKernels(LaneKernels mostA);

// For every lane l of windowsA (4 x groups): sumA[ l ] the stage sum of its
// window with the normaliser scaleA[ l ] (rectStageSumAt).
void rectStageLanesAvx2(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                        const LaneWindows& windowsA, const int32* scaleA, int32* sumA);
// activityA[ l ] plus each atom's activity in turn (quadAtomActivityAt).
void quadStageLanesAvx2(const PreparedQuadAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                        const LaneWindows& windowsA, float* activityA);
// activityA[ l ] plus each atom's activity in turn (waveAtomActivityAt).
void waveStageLanesAvx2(const PreparedWaveAtom* atomsA, int32 atomCountA, const float* cellsA, float meanFactorA,
                        const LaneWindows& windowsA, float* activityA);
// The same kernels built for AVX-512.
void rectStageLanesAvx512(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                          const LaneWindows& windowsA, const int32* scaleA, int32* sumA);
void quadStageLanesAvx512(const PreparedQuadAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                          const LaneWindows& windowsA, float* activityA);
void waveStageLanesAvx512(const PreparedWaveAtom* atomsA, int32 atomCountA, const float* cellsA,
                          float meanFactorA, const LaneWindows& windowsA, float* activityA);

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_WINDOWLANES_H_
