// The step kernels of the float elimination (floatelim.h), declared apart
// so the AVX2 file includes nothing but plain declarations.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOATELIM_STEP_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOATELIM_STEP_H_

#include <cstdint>

namespace ets_internal {

// One elimination step over the rows. Column colPosA first takes column
// usedA's place (its elements move to colPosA; column usedA is used up from
// now on and rows keep 0 there). The pivot row pivotA is then scaled by pA
// over [beginA, endA); each other row takes its element at colPosA as
// factor f and subtracts f times the pivot row over [beginA, endA), and
// rowMaxA[row] receives the row's largest magnitude over the working
// columns beyond usedA up to liveEndA (NaNs ignored, 0 when none is above 0).
// beginA (usedA + 1 rounded down) and endA are multiples of 8 and the rows
// 32-byte aligned; cells before usedA from beginA on hold 0 or NaN.
typedef void (*FloatElimStep)(float* const* rowsA, int32_t nA, int32_t pivotA, int32_t usedA, int32_t colPosA,
                              float pA, int32_t beginA, int32_t liveEndA, int32_t endA, float* rowMaxA);

void floatElimStep(float* const* rowsA, int32_t nA, int32_t pivotA, int32_t usedA, int32_t colPosA, float pA,
                   int32_t beginA, int32_t liveEndA, int32_t endA, float* rowMaxA);
#if defined(__x86_64__)
void floatElimStepAvx2(float* const* rowsA, int32_t nA, int32_t pivotA, int32_t usedA, int32_t colPosA, float pA,
                       int32_t beginA, int32_t liveEndA, int32_t endA, float* rowMaxA);
#endif

}  // namespace ets_internal

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOATELIM_STEP_H_
