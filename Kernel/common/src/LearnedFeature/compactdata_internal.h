// What the three compact atom records share: turning real thresholds and
// activities into their byte tables, the bin search and the activity of a
// bin.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTDATA_INTERNAL_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTDATA_INTERNAL_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/types.h"

namespace vlf_internal {

// The weight, offset and 15 byte thresholds that put minA .. maxA onto
// 0 .. 256, with the activities reset to each bin's index. Raises (with
// signatureA) for a table of another size or for a value that is not finite;
// nothing changes then.
void fitThresholds(float minA, float maxA, const ebs_FloatArr& thrArrA, const char* signatureA, float& weightA,
                   float& offsetA, uint8* thrA, int8* actA);

// The 16 signed-byte activities and their common shift: the finest of the
// shifts 0 .. 16 whose codes keep the largest magnitude above 63, 0 for
// non-zero activities finer than that, 255 for all zeros, and shifts up to
// 31 for magnitudes above 127 so that every code fits its byte. Raises for
// a table of another size, a value that is not finite, or magnitudes that
// a shift of 31 cannot hold; nothing changes then.
void fitActivities(const ebs_FloatArr& actArrA, const char* signatureA, int8* actA, uint8& shiftA);

// The number of the 15 ascending thresholds not above qA, found with four
// comparisons (unordered thresholds give what the comparisons give).
inline int32 binOf(int32 qA, const uint8* thrA) {
  // Comparisons turned into index steps rather than branches: the bins of
  // neighbouring windows are not predictable.
  int32 bin = static_cast<int32>(qA >= thrA[7]) << 3;
  bin += static_cast<int32>(qA >= thrA[bin + 3]) << 2;
  bin += static_cast<int32>(qA >= thrA[bin + 1]) << 1;
  bin += static_cast<int32>(qA >= thrA[bin]);
  return bin;
}

// A bin's activity code shifted by the atom's shift (taken modulo 32, the
// bits wrapping in 32 bits), as the integer the stage sums add up.
inline int32 shiftedCode(int8 codeA, uint8 shiftA) {
  return static_cast<int32>(static_cast<uint32>(static_cast<int32>(codeA)) << (shiftA & 31));
}

// The same scaled by 2^-16.
inline float codeActivity(int8 codeA, uint8 shiftA) {
  return static_cast<float>(shiftedCode(codeA, shiftA)) * 1.52587890625e-05f;
}

// The running activity after a stage of the rectangle feature, whose codes
// sum as an integer: one rounding to float.
inline float addStageSum(float aA, int32 sumA) {
  return static_cast<float>(static_cast<double>(aA) + static_cast<double>(sumA) * (1.0 / 65536.0));
}

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTDATA_INTERNAL_H_
