// Decision stumps for the boosted training of rectangle features: the
// initial sample weights (half for the positives, half for the negatives),
// the best threshold classifier on one feature's activities over 10,000 bins
// of [-1, 1] (values beyond clamp to the end bins, NaN to bin 0), and the
// weighted error of a stump. Labels above 0 are positive; the sample count
// is the labels' length, and shorter value or weight arrays are refused.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_STUMP_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_STUMP_H_

#include "Kernel/common/src/Basic/floatarr.h"

// Positive when polarity * value - threshold > 0.
struct erf_Stump {
  float polarity = 1.0f;
  float threshold = 0.0f;
};

void erf_initWeights(const ebs_FloatArr& labelArrA, ebs_FloatArr& weightArrA);
// The weighted error of the better polarity (weights summing to 1); the
// stump, when given, receives it.
float erf_trainStump(const ebs_FloatArr& labelArrA, const ebs_FloatArr& valueArrA, const ebs_FloatArr& weightArrA,
                     erf_Stump* stumpPtrA);
float erf_stumpError(const ebs_FloatArr& labelArrA, const ebs_FloatArr& valueArrA, const ebs_FloatArr& weightArrA,
                     erf_Stump stumpA);

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_STUMP_H_
