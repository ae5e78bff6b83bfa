#include "effects/filters/freezeframeeffect.h"

namespace effects {

void FreezeFrameKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (!frozen_) return;
  if (capture_pending_) {
    // A frame sized but emptied to 0 x 0 (as an earlier freeze in the chain
    // leaves one) is a size the copy refuses, and the stored frame kept the
    // picture of an earlier capture, which every later frame then showed: it
    // is stored as a frame without pixels.
    if (image->width() == 0 || image->height() == 0) {
      const EffectImage none;
      stored_.CopyFrom(&none);
    } else {
      stored_.CopyFrom(image);
    }
    capture_pending_ = false;
    return;
  }
  // An empty frame captured after an earlier one leaves the stored frame
  // sized but 0 × 0, which the copy refuses as a size; the frame is then
  // emptied as by a stored frame never sized.
  if (stored_.width() == 0 || stored_.height() == 0) {
    const EffectImage none;
    image->CopyFrom(&none);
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
