// The column kernel of the 2-D FFT: four neighbouring columns transformed at
// once, one per SSE2 lane, with exactly the operations (and order) of the
// one-column transform, so the results are the same bits. SSE2 is part of
// every x86-64 processor, so no dispatch is needed.
#ifndef KERNEL_COMMON_SRC_GABORCUE_FFT2D_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_FFT2D_INTERNAL_H_

#include "Kernel/common/src/Basic/types.h"

namespace egc_internal {

// Columns c0 .. c0+3 of the n x n row-major inA into rows c0 .. c0+3 of
// outA (n >= 8, a power of two); workA holds 8 * n floats, 16-byte aligned.
void fftColumns4(const float* inA, float* outA, int32 nA, int32 c0A, float scaleA, bool reverseA,
                 const float* twiddleA, const int32* reversalA, float* workA);

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_FFT2D_INTERNAL_H_
