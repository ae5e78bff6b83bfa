/*
 * Follows a face as a placement and converts that placement into a box in fractions of the frame.
 * The detector kernel is added first and the placement kernel second, and a subclass adds its
 * frame handler after them, so PictureBox and FaceWindow see the placement as updated for the
 * current frame. PictureBox projects two opposite corners of a virtual picture; FaceWindow adds
 * the fallback to the whole frame. The property readers leave a setting as it was when its value
 * is refused.
 */
#include "effects/face/faceboxeffect.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "effects/jsonaccess.h"
#include "effects/truncate.h"

namespace effects {

FaceBoxEffect::FaceBoxEffect(PoseDetector* detector, float affinity, float scale)
    : pose_kernel_(new PoseDetectorKernel(detector)),
      placement_kernel_(new PlacementKernel(detector)) {
  placement_kernel_->timeout_ = 1000;
  Placement& placement = placement_kernel_->placement_;
  placement.SetLocation(Placement::kFirstLandmarkKind + kNoseTip);
  placement.SetAffinity(affinity);
  placement.SetScaleReferenceFrame(Placement::kScalePose);
  placement.SetScale(scale);
  // PictureBox derives its box from just the top-left and bottom-right corners, and for a turned
  // picture those two would not bound it.
  placement.use_pose_rotation_ = false;
  AddKernel(pose_kernel_);
  AddKernel(placement_kernel_);
}

void FaceBoxEffect::SetEnabled(bool enabled) {
  // The old state has to be read before the base call stores the new one; enabling an effect that
  // is already on must not make the placement jump.
  if (enabled && !this->enabled()) placement_kernel_->placement_.snap_ = true;
  Effect::SetEnabled(enabled);
}

void FaceBoxEffect::HandlePlacementProperties(const Json::Value& properties, float* scale) {
  int32_t timeout = 0;
  if (GetIntFromJsonObject(properties, "timeout", &timeout)) {
    // Every negative time-out is stored as the single value -1, so -50 becomes -1.
    placement_kernel_->timeout_ = std::max(timeout, -1);
  }
  // The scale enters the placement's smoothed state unclamped, where NaN or
  // an infinity (also one that a finite double such as 1e300 becomes as a
  // float) would stay for good; the affinity is clamped, so only NaN, which
  // no clamp places, would.
  if (GetFiniteFloatFromJsonObject(properties, "scale", scale)) {
    placement_kernel_->placement_.SetScale(*scale);
  }
  double value = 0.0;
  if (GetDoubleFromJsonObject(properties, "affinity", &value) && !std::isnan(value)) {
    placement_kernel_->placement_.SetAffinity(static_cast<float>(value));
  }
}

bool FaceBoxEffect::PictureBox(const EffectImage* image, int32_t width, int32_t height,
                               FractionBox* box) {
  const int32_t w = image->width(), h = image->height();
  if (w <= 0 || h <= 0) return false;
  PlacementTransform t;
  placement_kernel_->placement_.GetTransform(&t, width, height, w, h);
  const float pw = static_cast<float>(width), ph = static_cast<float>(height);
  box->left = t.x / static_cast<float>(w);
  box->top = t.y / static_cast<float>(h);
  // The far corner is the picture's (width, height) put through the transform. For 1280 × 720 at
  // scale 0.4 centred on (640, 360) of a 1280 × 720 frame, t.x is 384, so left is 0.3 and right is
  // (384 + 512) / 1280 = 0.7.
  box->right = (t.x + t.m00 * pw * t.scale + t.m01 * ph * t.scale) / static_cast<float>(w);
  box->bottom = (t.y + t.m10 * pw * t.scale + t.m11 * ph * t.scale) / static_cast<float>(h);
  return true;
}

FractionBox FaceBoxEffect::FaceWindow(const EffectImage* image, float aspect_ratio, bool follow) {
  FractionBox box;
  if (!follow || !placement_kernel_->visible_ ||
      !PictureBox(image, 320, FaceBoxPictureHeight(aspect_ratio), &box)) {
    box = FractionBox();
  }
  return box;
}

int32_t FaceBoxPictureHeight(float aspect_ratio) { return TruncateToInt(320.0f / aspect_ratio); }

void ReadAspectRatio(const Json::Value& properties, const char* key, const char* warning,
                     float* aspect_ratio) {
  double value = 0.0;
  if (!GetDoubleFromJsonObject(properties, key, &value)) return;
  // NaN fails this comparison too and so ends in the warning branch.
  if (value >= 0.001) {
    *aspect_ratio = static_cast<float>(value);
  } else {
    LOG(LS_WARNING) << warning;
  }
}

}  // namespace effects
