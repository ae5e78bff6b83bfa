#include "Kernel/common/src/RectangleFeature/stump.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"

namespace {

const int32 kBins = 10000;

void checkLengths(const ebs_FloatArr& labelArrA, const ebs_FloatArr& valueArrA, const ebs_FloatArr& weightArrA,
                  const char* sigA) {
  if (valueArrA.size() < labelArrA.size() || weightArrA.size() < labelArrA.size()) {
    throw ert_Error("%s:\n%i labels but %i values and %i weights", sigA, labelArrA.size(), valueArrA.size(),
                    weightArrA.size());
  }
}

// Clamped in float before the conversion: a value far beyond 1 lands in the
// last bin instead of wrapping through int16 into the first.
int32 binOf(float valueA) {
  float position = static_cast<float>((static_cast<double>(valueA) + 1.0) * 5000.0);
  if (std::isnan(position)) return 0;
  if (position < 0.0f) position = 0.0f;
  if (position > static_cast<float>(kBins - 1)) position = static_cast<float>(kBins - 1);
  return ebs_nearestInt16(position);
}

// Finite weights whose sums pass the floats: the error and the margins have
// no float value (three weights of 3e38 gave an error of -inf). Infinite or
// NaN weights are the caller's own and keep their results.
void refusePastTheFloats(const ebs_FloatArr& weightArrA, int32 countA, const char* sigA) {
  for (int32 k = 0; k < countA; ++k) {
    if (!std::isfinite(weightArrA[k])) return;
  }
  throw ert_Error("%s:\nthe weights sum past the float range", sigA);
}

float sumOf(const std::vector<float>& binsA) {
  double sum = 0.0;
  for (float v : binsA) sum += v;
  return static_cast<float>(sum);
}

}  // namespace

void erf_initWeights(const ebs_FloatArr& labelArrA, ebs_FloatArr& weightArrA) {
  const int32 n = labelArrA.size();
  int32 p = 0;
  for (int32 k = 0; k < n; ++k) p += labelArrA[k] > 0.0f ? 1 : 0;
  weightArrA.size(n);
  // Each share is formed only when a sample takes it (an absent class
  // would divide by 0).
  for (int32 k = 0; k < n; ++k) {
    weightArrA[k] = labelArrA[k] > 0.0f ? 0.5f / static_cast<float>(p) : 0.5f / static_cast<float>(n - p);
  }
}

float erf_trainStump(const ebs_FloatArr& labelArrA, const ebs_FloatArr& valueArrA, const ebs_FloatArr& weightArrA,
                     erf_Stump* stumpPtrA) {
  const char* sig =
      "float erf_trainStump( const ebs_FloatArr& labelArrA, const ebs_FloatArr& valueArrA, const ebs_FloatArr& "
      "weightArrA, erf_Stump* stumpPtrA )";
  checkLengths(labelArrA, valueArrA, weightArrA, sig);
  std::vector<float> positive(kBins, 0.0f), negative(kBins, 0.0f);
  for (int32 k = 0; k < labelArrA.size(); ++k) {
    std::vector<float>& bins = labelArrA[k] > 0.0f ? positive : negative;
    const int32 bin = binOf(valueArrA[k]);
    bins[bin] = bins[bin] + weightArrA[k];
  }
  float d = sumOf(positive) - sumOf(negative);
  bool finite = std::isfinite(d);
  float bestAbs = 0.0f, bestD = 0.0f;
  int32 bestT = 0;
  for (int32 t = 0; t < kBins; ++t) {
    d = static_cast<float>(static_cast<double>(d) +
                           2.0 * (static_cast<double>(negative[t]) - static_cast<double>(positive[t])));
    finite = finite && std::isfinite(d);
    if (std::fabs(d) > bestAbs) {
      bestAbs = std::fabs(d);
      bestD = d;
      bestT = t;
    }
  }
  if (!finite) refusePastTheFloats(weightArrA, labelArrA.size(), sig);
  if (stumpPtrA != nullptr) {
    if (bestD > 0.0f) {
      stumpPtrA->polarity = 1.0f;
      stumpPtrA->threshold = static_cast<float>(bestT * 0.0002 - 1.0);
    } else {
      stumpPtrA->polarity = -1.0f;
      stumpPtrA->threshold = static_cast<float>(1.0 - bestT * 0.0002);
    }
  }
  return (1.0f - bestAbs) / 2.0f;
}

float erf_stumpError(const ebs_FloatArr& labelArrA, const ebs_FloatArr& valueArrA, const ebs_FloatArr& weightArrA,
                     erf_Stump stumpA) {
  const char* sig =
      "float erf_stumpError( const ebs_FloatArr& labelArrA, const ebs_FloatArr& valueArrA, const ebs_FloatArr& "
      "weightArrA, erf_Stump stumpA )";
  checkLengths(labelArrA, valueArrA, weightArrA, sig);
  float error = 0.0f;
  for (int32 k = 0; k < labelArrA.size(); ++k) {
    const bool positive = stumpA.polarity * valueArrA[k] - stumpA.threshold > 0.0f;
    if (positive != (labelArrA[k] > 0.0f)) error = error + weightArrA[k];
  }
  if (!std::isfinite(error)) refusePastTheFloats(weightArrA, labelArrA.size(), sig);
  return error;
}
