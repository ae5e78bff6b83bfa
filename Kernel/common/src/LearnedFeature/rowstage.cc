#include "Kernel/common/src/LearnedFeature/rowstage.h"

namespace vlf_internal {

void rectStageRowPortable(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                          const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
  for (int32 i = 0; i < countA; ++i) {
    sumA[i] = rectStageSumAt(atomsA, atomCountA, cornersA, tableA + static_cast<int64>(i) * stepA, scaleA[i]);
  }
}

bool rowStageHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

void rectStageRow(const PreparedRectAtom* atomsA, int32 atomCountA, const PreparedCorner* cornersA,
                  const uint32* tableA, int32 stepA, int32 countA, const int32* scaleA, int32* sumA) {
#if defined(__x86_64__) || defined(__i386__)
  if (rowStageHasAvx2()) {
    rectStageRowAvx2(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
    return;
  }
#endif
  rectStageRowPortable(atomsA, atomCountA, cornersA, tableA, stepA, countA, scaleA, sumA);
}

}  // namespace vlf_internal
