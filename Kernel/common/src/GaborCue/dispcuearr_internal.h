// The comparison both displacement relators run: jet i of the first array
// against jet i of the second through the displacement estimation, each
// similarity optionally weighted, counted from the threshold on, the sum
// over the first array's jet count (0 without jets).
#ifndef KERNEL_COMMON_SRC_GABORCUE_DISPCUEARR_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_DISPCUEARR_INTERNAL_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"

namespace egc_internal {

float dispArrSim(const evc_Cue& cue1A, const evc_Cue& cue2A, float thresholdA, const ebs_FloatArr* weightsA,
                 const char* sigA);

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_DISPCUEARR_INTERNAL_H_
