// GestureDetectorTestKernel and HandDetectorTestEffect ("detect_hand_test"):
// see effects/face/facedetectortestkernel.h. The kernel runs a hand detector
// (the effect's detector when it is one); when the detector has a hand,
// every record's hand centre is marked.
#ifndef EFFECTS_FACE_GESTUREDETECTORTESTKERNEL_H_
#define EFFECTS_FACE_GESTUREDETECTORTESTKERNEL_H_

#include <cstdint>

#include "effects/effect.h"
#include "effects/face/handdetector.h"
#include "effects/face/posedetector.h"

namespace effects {

class GestureDetectorTestKernel : public VideoKernel {
 public:
  explicit GestureDetectorTestKernel(HandDetector* detector);
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  HandDetector* detector_;  // not owned
};

class HandDetectorTestEffect : public Effect {
 public:
  explicit HandDetectorTestEffect(PoseDetector* detector);
  ~HandDetectorTestEffect() override { DeleteKernels(); }

  PoseDetector* detector_;  // not owned
};

}  // namespace effects

#endif  // EFFECTS_FACE_GESTUREDETECTORTESTKERNEL_H_
