// PoseDetectorKernel runs a shared pose detector on each video frame of its
// effect, so that the kernels after it find the frame's detections. The
// detector is not owned; the owning effect switches `enabled_` between frames.
#ifndef EFFECTS_FACE_POSEDETECTORKERNEL_H_
#define EFFECTS_FACE_POSEDETECTORKERNEL_H_

#include <cstdint>

#include "effects/effect.h"
#include "effects/face/posedetector.h"

namespace effects {

class PoseDetectorKernel : public VideoKernel {
 public:
  explicit PoseDetectorKernel(PoseDetector* detector)
      : VideoKernel("posedetector"), detector_(detector) {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override {
    if (enabled_ && detector_ != nullptr) {
      detector_->Detect(static_cast<int32_t>(frame_number), image);
    }
  }

  PoseDetector* detector_;  // not owned; may be null
  bool enabled_ = true;
};

}  // namespace effects

#endif  // EFFECTS_FACE_POSEDETECTORKERNEL_H_
