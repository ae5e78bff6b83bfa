// Compiled with -mavx512f -mavx512vl (no fused multiply-add); called only
// when the processor has both. The same kernels as the AVX2 file's.
#include "Kernel/common/src/LearnedFeature/windowlanes_kernels.h"

namespace vlf_internal {

void rectStageLanesAvx512(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                          const LaneWindows& windowsA, const int32* scaleA, int32* sumA) {
  byPairs(windowsA, [&]<int kVecs, Pair kPair0, Pair kPair1>() {
    rectStage<kVecs, kPair0, kPair1>(atomsA, atomCountA, cornersA, windowsA, scaleA, sumA);
  });
}

void quadStageLanesAvx512(const PreparedQuadAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                          const LaneWindows& windowsA, float* activityA) {
  byPairs(windowsA, [&]<int kVecs, Pair kPair0, Pair kPair1>() {
    quadStage<kVecs, kPair0, kPair1>(atomsA, atomCountA, cornersA, windowsA, activityA);
  });
}

void waveStageLanesAvx512(const PreparedWaveAtom* atomsA, int32 atomCountA, const float* cellsA,
                          float meanFactorA, const LaneWindows& windowsA, float* activityA) {
  byPairs(windowsA, [&]<int kVecs, Pair kPair0, Pair kPair1>() {
    waveStage<kVecs, kPair0, kPair1>(atomsA, atomCountA, cellsA, meanFactorA, windowsA, activityA);
  });
}

}  // namespace vlf_internal
