// CropFaceEffect ("crop_face"): crops each frame to a 16:9 box that follows
// the nose tip at the face's size and resizes the result to "width" ×
// "height" (160 × 90, stored as given); without a face, or once it
// has been gone for "timeout" ms, the whole frame is resized. Properties:
// "timeout", "scale" (4.0), "affinity" (0.4), "width", "height".
#ifndef EFFECTS_FACE_CROPFACEEFFECT_H_
#define EFFECTS_FACE_CROPFACEEFFECT_H_

#include <cstdint>
#include <string>

#include <json/json.h>

#include "effects/face/faceboxeffect.h"
#include "effects/filters/filterkernels.h"
#include "effects/filters/imagekernels.h"

namespace effects {

class CropFaceEffect : public FaceBoxEffect {
 public:
  explicit CropFaceEffect(PoseDetector* detector);
  ~CropFaceEffect() override { DeleteKernels(); }

  int ReleaseStatus() const override { return 2; }
  std::string Description() const override;
  Json::Value Params() const override;
  void HandleProperties(const Json::Value& properties) override;
  void UpdateCropRegion(uint32_t frame_number, EffectImage* image);

  CropKernel* crop_kernel() const { return crop_kernel_; }
  ResizeKernel* resize_kernel() const { return resize_kernel_; }

 private:
  CropKernel* crop_kernel_;
  ResizeKernel* resize_kernel_;
};

}  // namespace effects

#endif  // EFFECTS_FACE_CROPFACEEFFECT_H_
