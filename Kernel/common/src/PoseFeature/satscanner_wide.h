// The scanner's contrast gate eight neighbouring windows at a time:
// declarations only, shared by the portable code and the AVX2 unit (which
// must not see any inline library code).
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_SATSCANNER_WIDE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_SATSCANNER_WIDE_H_

#include <cstdint>

namespace vpf_internal {

// The windows whose top-left cells are topA[i] and sqrTopA[i] in the two
// tables, bottom-left cells bottomA[i] and sqrBottomA[i], widthA cells wide,
// i < 8: bit i set in the answer when the window's A^2 x variance
// (float(q) x areaA - float(s)^2, s and q the uint32 window sums) is above
// minVarA, and then invDevA[i] = float(areaExactA / sqrt(double variance)),
// as the single-window gate computes them. areaA is the area as float,
// areaExactA as double.
uint32_t windowGateEightAvx2(const uint32_t* topA, const uint32_t* bottomA, const uint32_t* sqrTopA,
                             const uint32_t* sqrBottomA, int32_t widthA, float areaA, double areaExactA,
                             float minVarA, float* invDevA);

}  // namespace vpf_internal

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_SATSCANNER_WIDE_H_
