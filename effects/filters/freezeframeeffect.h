// FreezeFrameEffect ("freeze_frame"): enabling captures the next frame, and
// every later frame is replaced by it until the effect is disabled; enabling
// again captures anew. No properties. The command path that enables the
// effect is serialised with frame processing by the media processor's
// streams lock, so the kernel's flags need no lock of their own.
#ifndef EFFECTS_FILTERS_FREEZEFRAMEEFFECT_H_
#define EFFECTS_FILTERS_FREEZEFRAMEEFFECT_H_

#include <cstdint>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/filters/singlekerneleffect.h"

namespace effects {

// Off (not frozen): frames pass. Capturing (frozen, capture pending): the
// frame is stored and passes. Frozen: the frame becomes the stored one, in
// its size and alpha state (a stored frame without pixels empties frames).
class FreezeFrameKernel : public VideoKernel {
 public:
  FreezeFrameKernel() : VideoKernel("freezeframe") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  bool frozen_ = false;
  bool capture_pending_ = false;
  EffectImage stored_;
};

class FreezeFrameEffect : public SingleKernelEffect<FreezeFrameKernel> {
 public:
  FreezeFrameEffect() : SingleKernelEffect(new FreezeFrameKernel()) {}
  // Enabling (also when already enabled) starts a capture; disabling thaws.
  void SetEnabled(bool enabled) override;
};

void RegisterFreezeFrameEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_FREEZEFRAMEEFFECT_H_
