// EqualizeAlphaKernel stretches each frame's alpha over 0 ... 255 by
// histogram equalisation against a histogram smoothed over time (weight 0.15
// per frame, never reset), ignoring the lowest 2 % and squaring the result so
// that middle values lean toward transparent. Only byte A changes.
#ifndef EFFECTS_FILTERS_EQUALIZEALPHAKERNEL_H_
#define EFFECTS_FILTERS_EQUALIZEALPHAKERNEL_H_

#include <array>
#include <cstdint>

#include "effects/effect.h"

namespace effects {

class EqualizeAlphaKernel : public VideoKernel {
 public:
  EqualizeAlphaKernel() : VideoKernel("equalizealpha") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  const std::array<int32_t, 256>& smoothed() const { return smoothed_; }

 private:
  std::array<int32_t, 256> frame_{};  // this frame's counts, then the lookup table
  std::array<int32_t, 256> smoothed_{};
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_EQUALIZEALPHAKERNEL_H_
