/*
 * Points a blur kernel at the face window of the current frame, recomputed through a signal
 * handler before the blur.
 */
#include "effects/face/blurfaceeffect.h"

#include "effects/jsonaccess.h"
#include "effects/metaeffect.h"

namespace effects {

BlurFaceEffect::BlurFaceEffect(PoseDetector* detector)
    : FaceBoxEffect(detector, 1.0f, 6.0f), blur_kernel_(new BlurKernel(33)) {
  // The signal kernel is added ahead of the blur so that the region is already set when the same
  // frame is blurred.
  auto* signal = new OnVideoFrameKernel();
  signal->SignalVideoFrame.connect(this, &BlurFaceEffect::UpdateBlurRegion);
  AddKernel(signal);
  AddKernel(blur_kernel_);
}

void BlurFaceEffect::HandleProperties(const Json::Value& properties) {
  float scale = 0.0f;
  HandlePlacementProperties(properties, &scale);
  int32_t window = 0;
  if (GetIntFromJsonObject(properties, "window_size", &window)) blur_kernel_->SetWindowSize(window);
  ReadAspectRatio(properties, "aspect_ratio", "Blur face aspect ratio too small.", &aspect_ratio_);
}

void BlurFaceEffect::UpdateBlurRegion(uint32_t /*frame_number*/, EffectImage* image) {
  const FractionBox box = FaceWindow(image, aspect_ratio_, true);
  // No shift and no clamp: the blur clips the region to the frame.
  blur_kernel_->left_ = box.left;
  blur_kernel_->top_ = box.top;
  // The kernel takes a size, not a far edge: left 0.25 and right 0.75 give a width of 0.5.
  blur_kernel_->width_ = box.right - box.left;
  blur_kernel_->height_ = box.bottom - box.top;
}

}  // namespace effects
