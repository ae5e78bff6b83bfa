/*
 * Rejects widths that are not positive or have more than one bit set, then counts doublings of 1:
 * width 8 gives 3.
 */
#include "Kernel/common/src/Basic/safelog2.h"

#include "Kernel/common/src/Basic/error.h"

int32 ebs_safeLog2(int32 widthA) {
  if (widthA <= 0) throw ert_RangeError("int32 ebs_safeLog2( int32 widthA ): widthA = %i <= 0", widthA);
  if ((widthA & (widthA - 1)) != 0) {
    throw ert_RangeError("int32 ebs_safeLog2( int32 widthA ): widthA = %i is not power of 2", widthA);
  }
  int32 e = 0;
  while ((1 << e) < widthA) ++e;
  return e;
}
