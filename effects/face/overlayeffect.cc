/*
 * Ties three kernels together: one for the detector, one for placement and one that draws.
 * HandleProperties passes settings to them and works out whether the detector is needed. Just
 * before the drawing kernel's turn, the placement kernel's visibility is copied to it, and a
 * change is reported.
 */
#include "effects/face/overlayeffect.h"

#include <algorithm>

#include "base/logging.h"
#include "effects/jsonaccess.h"

namespace effects {

// The overlay kernel is given an address inside the placement kernel, so placement_kernel_ must be
// declared before overlay_kernel_ in the class.
OverlayEffect::OverlayEffect(PoseDetector* detector)
    : detector_kernel_(new PoseDetectorKernel(detector)),
      placement_kernel_(new PlacementKernel(detector)),
      overlay_kernel_(new OverlayKernel(&resource_key_, &placement_kernel_->placement_)) {
  AddKernel(detector_kernel_);
  AddKernel(placement_kernel_);
  overlay_kernel_index_ = AddKernel(overlay_kernel_);
  detector_kernel_->enabled_ = false;  // until the placement asks for the detector
}

void OverlayEffect::SetEnabled(bool enabled) {
  // Tested before the base call changes enabled(), so snap_ is set only on a switch from off to
  // on.
  if (enabled && !this->enabled()) placement_kernel_->placement_.snap_ = true;
  Effect::SetEnabled(enabled);
}

void OverlayEffect::HandleProperties(const Json::Value& properties) {
  Json::Value descriptor;
  if (GetValueFromJsonObject(properties, "resource", &descriptor)) {
    (void)LoadResource(descriptor, &resource_key_);  // a failure is logged there
  }
  Placement& placement = placement_kernel_->placement_;
  placement.ParseProperties(properties);
  // Read after ParseProperties, which may have changed these settings. Each update decides afresh,
  // so the detector can also be turned off again.
  detector_kernel_->enabled_ = placement.IsLocationSupported() || placement.use_pose_rotation_ ||
                               placement.scale_reference_frame_ == Placement::kScalePose;
  int32_t timeout = 0;
  if (GetIntFromJsonObject(properties, "timeout", &timeout)) {
    // Every negative timeout is stored as -1.
    placement_kernel_->timeout_ = std::max(timeout, -1);
  }
  double opacity = 0.0;
  // Any number is taken and clamped; NaN, which no clamp places, draws as
  // opacity 0 (the translucent copy clamps it so).
  if (GetDoubleFromJsonObject(properties, "opacity", &opacity)) {
    overlay_kernel_->opacity_ = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
  }
}

void OverlayEffect::BeforeVideoKernel(EffectKernel* /*kernel*/, int position) {
  if (position != overlay_kernel_index_) return;
  // Comparing before copying gives one message per change, not one per frame.
  if (overlay_kernel_->render_ != placement_kernel_->visible_) {
    overlay_kernel_->render_ = placement_kernel_->visible_;
    SendVisibilityChanged();
  }
  LOG(LS_VERBOSE) << "render_overlay: " << (overlay_kernel_->render_ ? 1 : 0);
}

void OverlayEffect::SendVisibilityChanged() {
  Json::Value value(Json::objectValue);
  value["visible"] = placement_kernel_->visible_;
  SendMessage("overlay_visibility_changed", value);
}

}  // namespace effects
