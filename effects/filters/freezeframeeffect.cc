#include "effects/filters/freezeframeeffect.h"

namespace effects {

void FreezeFrameKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (!frozen_) return;
  if (capture_pending_) {
    stored_.CopyFrom(image);
    capture_pending_ = false;
    return;
  }
  image->CopyFrom(&stored_);
}

void FreezeFrameEffect::SetEnabled(bool enabled) {
  Effect::SetEnabled(enabled);
  kernel_->frozen_ = enabled;
  kernel_->capture_pending_ = enabled;
}

void RegisterFreezeFrameEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("freeze_frame", new DefaultEffectCreator<FreezeFrameEffect>());
}

}  // namespace effects
