// BackgroundReplacementEffect ("replace_background") puts an image behind the
// person in front of the camera. Two learned background models, one over
// normalised colours and one over edges, both at a fixed 160 × 90, estimate
// per pixel how unusual the frame is there; their mean is smoothed,
// equalised, held steady over time and cut through an alpha map into a mask
// that becomes the frame's alpha, and the frame is laid over the background
// image. While learning in automatic mode the face detector runs on every
// 15th frame, and the mean mask value over the face sets how sharply the map
// cuts; "alpha_threshold" fixes the cut by hand. Needs a face detector (the
// factory offers it only then) but runs without one, uncalibrated.
#ifndef EFFECTS_FILTERS_BACKGROUNDREPLACEMENTEFFECT_H_
#define EFFECTS_FILTERS_BACKGROUNDREPLACEMENTEFFECT_H_

#include <cstdint>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/face/posedetector.h"
#include "effects/face/posedetectorkernel.h"
#include "effects/filters/alphamapkernel.h"
#include "effects/filters/backgroundmodelupdaterkernel.h"
#include "effects/filters/backgroundoverlaykernel.h"

namespace effects {

class BackgroundReplacementEffect : public Effect {
 public:
  static constexpr int32_t kModelWidth = 160;
  static constexpr int32_t kModelHeight = 90;
  // Detection and calibration run on frames whose number is a multiple of this.
  static constexpr uint32_t kCalibrationInterval = 15;

  // Without a detector it runs uncalibrated.
  explicit BackgroundReplacementEffect(PoseDetector* detector = nullptr);
  ~BackgroundReplacementEffect() override;

  int ReleaseStatus() const override { return 2; }
  void HandleProperties(const Json::Value& properties) override;
  // t >= 0 fixes the map at scale 1 / t; a negative t returns to calibration.
  void SetAlphaThreshold(int32_t threshold);

  void PrepareFrame(uint32_t frame_number, EffectImage* image);
  void BlendModels(uint32_t frame_number, EffectImage* image);
  void CalibrateAlphaMap(uint32_t frame_number, EffectImage* image);

  int32_t alpha_threshold() const { return alpha_threshold_; }
  PoseDetectorKernel* pose_detector_kernel() const { return pose_detector_kernel_; }
  AlphaMapKernel* alpha_map_kernel() const { return alpha_map_kernel_; }
  BackgroundModelUpdaterKernel* colour_model_kernel() const { return colour_model_kernel_; }
  BackgroundModelUpdaterKernel* edge_model_kernel() const { return edge_model_kernel_; }
  BackgroundOverlayKernel* overlay_kernel() const { return overlay_kernel_; }

 private:
  bool Learning() const;
  // Replaces the alpha map kernel's table when both have 256 entries.
  void InstallAlphaMap(const std::vector<uint8_t>& map);

  int32_t alpha_threshold_ = -1;
  PoseDetectorKernel* pose_detector_kernel_;
  EffectImage full_frame_;   // the 160 × 90 copy, then the frame as it came
  EffectImage colour_model_;  // the colour model's result
  EffectImage mask_;          // the full-size mask
  AlphaMapKernel* alpha_map_kernel_;
  BackgroundModelUpdaterKernel* colour_model_kernel_;
  BackgroundModelUpdaterKernel* edge_model_kernel_;
  BackgroundOverlayKernel* overlay_kernel_;
};

// Registered with the face-detector requirement.
void RegisterBackgroundReplacementEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_BACKGROUNDREPLACEMENTEFFECT_H_
