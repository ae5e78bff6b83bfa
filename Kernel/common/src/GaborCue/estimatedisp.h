// Displacement between two amplitude-and-phase jets from their phase
// differences: a weighted least-squares fit of kx*dx - ky*dy to the phase
// differences, re-solved at the end of every frequency level (from the
// lowest up) so that each higher level is unwrapped around the estimate of
// the lower ones; then the phase-sensitive similarity with the displacement
// removed. dispA receives d with phase(A) - phase(B) ~ kx*dx - ky*dy. Fewer
// than two kernels give (0, 0) and 0; a singular fit keeps the previous
// estimate. Pure functions: any thread, no allocation, nothing raised.
#ifndef KERNEL_COMMON_SRC_GABORCUE_ESTIMATEDISP_H_
#define KERNEL_COMMON_SRC_GABORCUE_ESTIMATEDISP_H_

#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Tensor/vec2d.h"

// All kernels 0 .. sizeA - 1; the similarity is the unnormalised sum of
// aA * aB * (1 - r^2 / 2) over the residuals r.
float egc_estimateDisp(const ebs_AbsPhase* jetA, const ebs_AbsPhase* jetB, const ets_Float2DVec* kArrA,
                       const float* kNormArrA, int32 sizeA, ets_Float2DVec& dispA);

// Kernels beginA .. beginA + countA - 1 (arrays passed from their first
// element); the similarity is normalised by the amplitude energies of both
// jets over the range, 0 when either has none.
float egc_estimateDispFocus(const ebs_AbsPhase* jetA, const ebs_AbsPhase* jetB, const ets_Float2DVec* kArrA,
                            const float* kNormArrA, int32 beginA, int32 countA, ets_Float2DVec& dispA);

#endif  // KERNEL_COMMON_SRC_GABORCUE_ESTIMATEDISP_H_
