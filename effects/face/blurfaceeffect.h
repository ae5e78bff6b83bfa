// BlurFaceEffect ("blur_face"): blurs a box around the nose tip, 320 virtual
// pixels wide at "aspect_ratio" (0.7) and the face's size, so the face cannot
// be recognised; without a face, or once it has been gone for "timeout" ms,
// the whole frame. Properties: "timeout", "scale" (6.0), "affinity" (1.0),
// "window_size" (33, made odd), "aspect_ratio" (0.001 or more).
#ifndef EFFECTS_FACE_BLURFACEEFFECT_H_
#define EFFECTS_FACE_BLURFACEEFFECT_H_

#include <cstdint>

#include <json/json.h>

#include "effects/face/faceboxeffect.h"
#include "effects/filters/blurkernel.h"

namespace effects {

class BlurFaceEffect : public FaceBoxEffect {
 public:
  explicit BlurFaceEffect(PoseDetector* detector);
  ~BlurFaceEffect() override { DeleteKernels(); }

  int ReleaseStatus() const override { return 2; }
  void HandleProperties(const Json::Value& properties) override;
  void UpdateBlurRegion(uint32_t frame_number, EffectImage* image);

  BlurKernel* blur_kernel() const { return blur_kernel_; }
  float aspect_ratio() const { return aspect_ratio_; }

 private:
  BlurKernel* blur_kernel_;
  float aspect_ratio_ = 0.7f;
};

}  // namespace effects

#endif  // EFFECTS_FACE_BLURFACEEFFECT_H_
