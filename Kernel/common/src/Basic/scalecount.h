// The bound on the scales of one scan, for every scanner and detector of the
// face library whose scales follow a stored step: where its scan starts it
// refuses a step that would pass the bound, before the first scale is built.
// The step is stored with the model, and a step just above 1 passes the test
// "step above 1": 1.0000001 between scales 1 and 10 makes some twenty million
// scales, hours for one frame. A thousand scales lie far beyond the steps in
// use (1.05 spans scales 1 to 100 in 95, 1.01 spans 1 to 10 in 232).
#ifndef KERNEL_COMMON_SRC_BASIC_SCALECOUNT_H_
#define KERNEL_COMMON_SRC_BASIC_SCALECOUNT_H_

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/types.h"

const int32 ebs_kMaxScanScales = 1000;

// True when the scales firstA, firstA x stepA, ... that lie below limitA
// number more than ebs_kMaxScanScales after the first, counted with logs in
// double. A limit not above the first scale (NaN among them) leaves no scale
// to step to; a step not above 1 (or NaN) is no growing sequence and is the
// caller's own refusal or end of scan; an infinite limit is too many.
inline bool ebs_tooManyScales(double firstA, double limitA, double stepA) {
  if (!(firstA > 0.0) || !(limitA > firstA) || !(stepA > 1.0)) return false;
  return !(std::log(limitA / firstA) / std::log(stepA) <= ebs_kMaxScanScales);
}

// Raises "<signatureA>:\nscale step <stepA> gives more than 1000 scales" when
// ebs_tooManyScales holds; the step is written with all its digits, as
// 1.0000001 would read 1 in six.
inline void ebs_checkScaleCount(double firstA, double limitA, double stepA, const char* signatureA) {
  if (ebs_tooManyScales(firstA, limitA, stepA)) {
    throw ert_Error("%s:\nscale step %.9g gives more than %i scales", signatureA, stepA, ebs_kMaxScanScales);
  }
}

#endif  // KERNEL_COMMON_SRC_BASIC_SCALECOUNT_H_
