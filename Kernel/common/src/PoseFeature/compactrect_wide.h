// The compact cascade eight neighbouring windows at a time: declarations
// only, shared by the portable code and the AVX2 unit (which must not see
// any inline library code, so that nothing built for AVX2 can stand in for
// the portable build's).
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_COMPACTRECT_WIDE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_COMPACTRECT_WIDE_H_

#include <cstdint>

namespace vpf_internal {

// The prepared cascade codeA (from its stage count on: per stage its term
// count, per term its rectangle count, four corner offsets and a weight per
// rectangle, the threshold and tblSizeA table entries) on the windows at
// patchA + i, i < 8, window i with weight scale scaleA[i]. The caller
// guarantees 0 <= scaleA[i] < 2^15, at most three rectangles a term, table
// entries whose magnitudes add up to less than 2^31 over all terms, and
// 16 readable entries past the code's end. Per window: the stage that
// rejected it (-1 when none did) into rejectedA[i] and the sum of its
// running margins over the stages into totalA[i], as the single-window
// evaluation computes them.
// Whether this processor runs the AVX2 units (x86-64 builds only).
bool eightWideAvailable();

// The weight scales nearest(q0A x invDevA[i]) in the current rounding mode,
// as the single-window evaluation rounds them, into scalesA[i] for the
// lanes set in maskA (0 in the others); false when one of them is not in
// 0 .. 2^15 - 1.
bool compactScalesEightAvx2(float q0A, const float* invDevA, uint32_t maskA, int32_t* scalesA);

void compactCascadeEightAvx2(const int32_t* codeA, const uint32_t* patchA, const int32_t* scaleA, int32_t tblSizeA,
                             int32_t* rejectedA, int64_t* totalA);

}  // namespace vpf_internal

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_COMPACTRECT_WIDE_H_
