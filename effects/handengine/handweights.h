// The hand classifiers' trained tables: window heights and types of the 22
// classifiers and the non-zero entries of their weight vectors (sorted by
// classifier, then feature index; each classifier's last entry is its bias).
// The weights are generated from synthetic hands only (fa_handweights).
#ifndef EFFECTS_HANDENGINE_HANDWEIGHTS_H_
#define EFFECTS_HANDENGINE_HANDWEIGHTS_H_

#include <cstddef>
#include <cstdint>

#include "effects/handengine/hogdetector.h"

namespace effects {

constexpr int32_t kHandClassifierCount = 22;
extern const uint16_t kHandWindowHeights[kHandClassifierCount];
extern const int32_t kHandWindowTypes[kHandClassifierCount];
extern const HandWeight kHandClassifierWeights[];
extern const size_t kHandClassifierWeightCount;

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_HANDWEIGHTS_H_
