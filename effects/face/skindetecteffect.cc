#include "effects/face/skindetecteffect.h"

#include "effects/jsonaccess.h"
#include "effects/metaeffect.h"

namespace effects {

SkinDetectEffect::SkinDetectEffect(PoseDetector* detector)
    : FaceBoxEffect(detector, 1.0f, 6.0f), skin_kernel_(new SkinKernel(33)) {
  auto* signal = new OnVideoFrameKernel();
  signal->SignalVideoFrame.connect(this, &SkinDetectEffect::UpdateSkinWindow);
  AddKernel(signal);
  AddKernel(skin_kernel_);
}

void SkinDetectEffect::HandleProperties(const Json::Value& properties) {
  HandlePlacementProperties(properties, &scale_);
  ReadAspectRatio(properties, "aspect_ratio", "Skin detect face aspect ratio too small.",
                  &aspect_ratio_);
  bool full_frame = false;
  if (GetBoolFromJsonObject(properties, "full_frame", &full_frame)) {
    pose_kernel_->enabled_ = !full_frame;
  }
  int32_t window = 0;
  if (GetIntFromJsonObject(properties, "window_size", &window)) skin_kernel_->SetWindowSize(window);
}

void SkinDetectEffect::UpdateSkinWindow(uint32_t /*frame_number*/, EffectImage* image) {
  // With "full_frame" the detector is off and the face no longer matters.
  const FractionBox box = FaceWindow(image, aspect_ratio_, pose_kernel_->enabled_);
  skin_kernel_->x_ = box.left;
  skin_kernel_->y_ = box.top;
  skin_kernel_->w_ = box.right - box.left;
  skin_kernel_->h_ = box.bottom - box.top;
}

}  // namespace effects
