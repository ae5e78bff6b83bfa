// ebs_safeLog2: the base-2 logarithm of a positive power of two (0 for 1).
// Any other width raises ert_RangeError naming the width that was passed
// ("<= 0" or "is not power of 2"). Pure; any thread.
#ifndef KERNEL_COMMON_SRC_BASIC_SAFELOG2_H_
#define KERNEL_COMMON_SRC_BASIC_SAFELOG2_H_

#include "Kernel/common/src/Basic/types.h"

int32 ebs_safeLog2(int32 widthA);

#endif  // KERNEL_COMMON_SRC_BASIC_SAFELOG2_H_
