#include "effects/face/cropfaceeffect.h"

#include <algorithm>

#include "effects/filters/propertyclamps.h"
#include "effects/jsonaccess.h"
#include "effects/metaeffect.h"

namespace effects {

CropFaceEffect::CropFaceEffect(PoseDetector* detector)
    : FaceBoxEffect(detector, 0.4f, 4.0f),
      crop_kernel_(new CropKernel()),
      resize_kernel_(new ResizeKernel(160, 90, true)) {
  auto* signal = new OnVideoFrameKernel();
  signal->SignalVideoFrame.connect(this, &CropFaceEffect::UpdateCropRegion);
  AddKernel(signal);
  AddKernel(crop_kernel_);
  AddKernel(resize_kernel_);
}

std::string CropFaceEffect::Description() const {
  return "Crops to the face in the video frame and resizes the resulting image to the specified "
         "width and height. If a face is not present, or has not been detected for the specified "
         "timeout duration, the image is not cropped but it is still resized to the new width and "
         "height.";
}

Json::Value CropFaceEffect::Params() const {
  Json::Value params(Json::objectValue);
  params["timeout"] = ParamRange(1000, 0, 60000, 250);
  params["timeout"]["off"] = -1;
  params["scale"] = ParamRange(4.0, 0.1, 20.0, 0.1);
  params["affinity"] = ParamRange(0.4, 0.0, 1.0, 0.05);
  params["width"] = ParamRange(160, 160, 1280, 160);
  params["height"] = ParamRange(90, 90, 720, 90);
  return params;
}

void CropFaceEffect::HandleProperties(const Json::Value& properties) {
  float scale = 0.0f;
  HandlePlacementProperties(properties, &scale);
  // The output sides are stored as given: the resize kernel empties the
  // frame for a side of 0 or less, and the image refuses to be sized past
  // its picture cap, so no side allocates without bound.
  int32_t side = 0;
  if (GetIntFromJsonObject(properties, "width", &side)) resize_kernel_->width_ = side;
  if (GetIntFromJsonObject(properties, "height", &side)) resize_kernel_->height_ = side;
}

void CropFaceEffect::UpdateCropRegion(uint32_t /*frame_number*/, EffectImage* image) {
  FractionBox box;
  if (!placement_kernel_->visible_ || !PictureBox(image, 1280, 720, &box)) {
    box = FractionBox();
  } else {
    // Shift the box back into the frame without shrinking it, then clamp.
    float dx = 0.0f, dy = 0.0f;
    if (box.left < 0.0f) dx = -box.left;
    if (box.right > 1.0f) dx += 1.0f - box.right;
    if (box.top < 0.0f) dy = -box.top;
    if (box.bottom > 1.0f) dy += 1.0f - box.bottom;
    box.left = std::clamp(box.left + dx, 0.0f, 1.0f);
    box.right = std::clamp(box.right + dx, 0.0f, 1.0f);
    box.top = std::clamp(box.top + dy, 0.0f, 1.0f);
    box.bottom = std::clamp(box.bottom + dy, 0.0f, 1.0f);
  }
  crop_kernel_->left_ = box.left;
  crop_kernel_->top_ = box.top;
  const float side = std::max(box.bottom - box.top, box.right - box.left);
  crop_kernel_->width_ = side;
  crop_kernel_->height_ = side;
}

}  // namespace effects
