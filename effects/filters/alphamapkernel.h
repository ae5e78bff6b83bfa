// AlphaMapKernel maps every pixel's alpha through a 256-entry table, and the
// curve that builds such a table for a scale s: mask value 1/s and above
// becomes opaque, the curve rising steeply just below it. An infinite scale
// gives a step: 0 stays transparent, everything else is opaque.
#ifndef EFFECTS_FILTERS_ALPHAMAPKERNEL_H_
#define EFFECTS_FILTERS_ALPHAMAPKERNEL_H_

#include <cstdint>
#include <vector>

#include "effects/effect.h"

namespace effects {

std::vector<uint8_t> BuildAlphaMap(float scale);

class AlphaMapKernel : public VideoKernel {
 public:
  AlphaMapKernel() : VideoKernel("alphamap"), map_(BuildAlphaMap(0.006666667f)) {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  std::vector<uint8_t> map_;  // exactly 256 entries
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_ALPHAMAPKERNEL_H_
