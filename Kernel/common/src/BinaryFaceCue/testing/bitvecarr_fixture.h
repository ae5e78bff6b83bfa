// Bit-vector-array templates for the tests and the cross-check driver:
// vectorsA vectors of subSizeA bits in blocks of blockSizeA words, filled
// from a seeded generator (bits past the sub size cleared), weights from
// 0.5 down in steps of -0.25, fermi center 0.25 and factor 20.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_BITVECARR_FIXTURE_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_BITVECARR_FIXTURE_H_

#include <random>

#include "Kernel/common/src/BinaryFaceCue/bitvecarrcue.h"

namespace vfh_test {

inline vfh_BitVecArrCue bitVecArr(int32 vectorsA, int32 subSizeA, int32 blockSizeA, uint32 seedA) {
  std::mt19937 rng(seedA);
  vfh_BitVecArrCue cue;
  cue.sizeE = vectorsA;
  cue.subSizeE = subSizeA;
  cue.blockSizeE = blockSizeA;
  cue.fermiCenterE = 0.25f;
  cue.fermiFactorE = 20.0f;
  cue.wgtArrE.size(vectorsA);
  cue.dataE.size(vectorsA * blockSizeA);
  for (int32 i = 0; i < vectorsA; ++i) {
    cue.wgtArrE[i] = 0.5f - 0.25f * static_cast<float>(i);
    for (int32 k = 0; k < blockSizeA; ++k) {
      uint32 word = static_cast<uint32>(rng());
      const int32 bits = subSizeA - 32 * k;
      if (bits <= 0) word = 0;
      if (bits > 0 && bits < 32) word &= (1u << bits) - 1u;
      cue.dataE[i * blockSizeA + k] = static_cast<int32>(word);
    }
  }
  return cue;
}

}  // namespace vfh_test

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_BITVECARR_FIXTURE_H_
