// AutoBCSEffect ("auto_bcs"): brightness, contrast and saturation with the
// brightness steered so that the face comes out at "target_brightness". On
// frames 0, 30, 60, … the face detector runs and ComputeFaceBrightnessKernel
// measures the mean luma of the middle of the face on the corrected frame;
// after every frame the brightness takes one step from the last measurement,
// within "min_auto_brightness".."max_auto_brightness". The detector is shared
// and not owned; the steering itself lives in effects/autobrightness.
#ifndef EFFECTS_FACE_AUTOBCSEFFECT_H_
#define EFFECTS_FACE_AUTOBCSEFFECT_H_

#include <cstdint>
#include <string>

#include <json/json.h>

#include "effects/autobrightness.h"
#include "effects/effect.h"
#include "effects/face/posedetectorkernel.h"
#include "effects/filters/simplebcskernel.h"

namespace effects {

// Mean luma of the box over the eyebrows' outer ends and the lower lip, from
// the detector's frame scaled to the image, smoothed over measurements as
// 0.8 · new + 0.2 · previous. A frame without those landmarks, or an empty
// box, gives no measurement.
class ComputeFaceBrightnessKernel : public VideoKernel {
 public:
  explicit ComputeFaceBrightnessKernel(PoseDetector* detector)
      : VideoKernel("computefacebrightness"), detector_(detector) {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  bool measure_ = true;
  PoseDetector* detector_;  // not owned
  float face_brightness_ = 127.0f;
  bool has_measurement_ = false;
};

class AutoBCSEffect : public Effect {
 public:
  explicit AutoBCSEffect(PoseDetector* detector);
  ~AutoBCSEffect() override { DeleteKernels(); }

  int ReleaseStatus() const override { return 2; }
  std::string Description() const override;
  Json::Value Params() const override;
  void HandleProperties(const Json::Value& properties) override;
  void ScheduleMeasurement(uint32_t frame_number, EffectImage* image);
  void AdjustBrightness(uint32_t frame_number, EffectImage* image);

  PoseDetectorKernel* pose_kernel() const { return pose_kernel_; }
  SimpleBcsKernel* bcs_kernel() const { return bcs_kernel_; }
  ComputeFaceBrightnessKernel* brightness_kernel() const { return brightness_kernel_; }
  uint8_t target_brightness() const { return target_brightness_; }
  float max_auto_brightness() const { return max_auto_brightness_; }
  float min_auto_brightness() const { return min_auto_brightness_; }

 private:
  AutoBrightnessFields Fields();

  // The kernels are owned by the kernel list.
  PoseDetectorKernel* pose_kernel_;
  SimpleBcsKernel* bcs_kernel_;
  ComputeFaceBrightnessKernel* brightness_kernel_;
  uint8_t target_brightness_ = 127;
  float max_auto_brightness_ = 0.6f;
  float min_auto_brightness_ = -0.2f;
};

}  // namespace effects

#endif  // EFFECTS_FACE_AUTOBCSEFFECT_H_
