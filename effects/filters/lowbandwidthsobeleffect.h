// LowBandwidthSobelEffect ("low_bandwidth_sobel"): the frame shrunk to about
// 160 × 90, blurred, turned into its Sobel edges, smoothed over time, cut to
// the top bits of each channel and inverted — a small drawing that
// compresses to very few bits, handed on at the reduced size. BitmaskKernel
// is its own step: every pixel word ANDed with a mask. Kernels run under the
// effect's video lock; properties arrive under both of its locks.
#ifndef EFFECTS_FILTERS_LOWBANDWIDTHSOBELEFFECT_H_
#define EFFECTS_FILTERS_LOWBANDWIDTHSOBELEFFECT_H_

#include <cstdint>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"

namespace effects {

class BlurKernel;
class NegativeKernel;
class ResizeKernel;
class TemporalBlurKernel;

// The mask is one little-endian pixel word: its low byte acts on B, its high
// byte on alpha. 0xFFFFFFFF leaves the frame alone.
class BitmaskKernel : public VideoKernel {
 public:
  explicit BitmaskKernel(uint32_t mask) : VideoKernel("bitmask"), mask_(mask) {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  uint32_t mask_;
};

// Properties: "width" and "height" of the reduced frame (taken unchecked; 0
// or less empties frames with the resize step's warning),
// "window_size" of the blur, "learning_rate" (0..1), "bitmask" (eight hex
// digits, AARRGGBB) and "negative". Malformed values log a warning and
// change nothing.
class LowBandwidthSobelEffect : public Effect {
 public:
  LowBandwidthSobelEffect();
  ~LowBandwidthSobelEffect() override { DeleteKernels(); }
  void HandleProperties(const Json::Value& properties) override;
  int ReleaseStatus() const override { return 2; }

 private:
  ResizeKernel* resize_;  // the kernels are owned by the kernel list
  BlurKernel* blur_;
  TemporalBlurKernel* temporal_blur_;
  BitmaskKernel* bitmask_;
  NegativeKernel* negative_;
};

void RegisterLowBandwidthSobelEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_LOWBANDWIDTHSOBELEFFECT_H_
