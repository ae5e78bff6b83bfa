// SkinDetectEffect ("skin_detect"): a skin mask of a box around the face (320
// virtual pixels wide at "aspect_ratio" 0.7 and the face's size), or of the
// whole frame without a face, after the "timeout", or with "full_frame" true
// (which also stops the detector for this effect). Properties: "timeout",
// "scale" (6.0), "affinity" (1.0), "aspect_ratio", "full_frame",
// "window_size" (kept, made odd; the mask does not use it).
#ifndef EFFECTS_FACE_SKINDETECTEFFECT_H_
#define EFFECTS_FACE_SKINDETECTEFFECT_H_

#include <cstdint>

#include <json/json.h>

#include "effects/face/faceboxeffect.h"
#include "effects/face/skinkernel.h"

namespace effects {

class SkinDetectEffect : public FaceBoxEffect {
 public:
  explicit SkinDetectEffect(PoseDetector* detector);
  ~SkinDetectEffect() override { DeleteKernels(); }

  void HandleProperties(const Json::Value& properties) override;
  void UpdateSkinWindow(uint32_t frame_number, EffectImage* image);

  SkinKernel* skin_kernel() const { return skin_kernel_; }
  float scale() const { return scale_; }
  float aspect_ratio() const { return aspect_ratio_; }

 private:
  float scale_ = 6.0f;
  SkinKernel* skin_kernel_;
  float aspect_ratio_ = 0.7f;
};

}  // namespace effects

#endif  // EFFECTS_FACE_SKINDETECTEFFECT_H_
