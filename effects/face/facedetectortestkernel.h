// The detector test views: FaceDetectorTestKernel ("detect_face_test") runs
// the face detector and marks every landmark of a face whose angles are valid
// with an 11 × 11 opaque green square; GestureDetectorTestKernel
// ("detect_hand_test", effects/face/gesturedetectortestkernel) marks every
// hand centre in red. The squares are clipped to the frame. Detectors are
// shared and not owned; a missing detector or image is logged and the frame
// passes unchanged. The effects read no properties.
#ifndef EFFECTS_FACE_FACEDETECTORTESTKERNEL_H_
#define EFFECTS_FACE_FACEDETECTORTESTKERNEL_H_

#include <cstdint>

#include "effects/effect.h"
#include "effects/face/posedetector.h"

namespace effects {

// Fills the 11 × 11 square centred on the landmark (x, y), rounded half up
// and held in range, with the B, G, R, A bytes of `colour`.
void DrawLandmarkMarker(EffectImage* image, float x, float y, const uint8_t colour[4]);

class FaceDetectorTestKernel : public VideoKernel {
 public:
  explicit FaceDetectorTestKernel(FaceDetector* detector);
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  FaceDetector* detector_;  // not owned
};

class FaceDetectorTestEffect : public Effect {
 public:
  // A detector that is not a face detector is taken as none.
  explicit FaceDetectorTestEffect(PoseDetector* detector);
  ~FaceDetectorTestEffect() override { DeleteKernels(); }
  int ReleaseStatus() const override { return 1; }

  PoseDetector* detector_;  // not owned
};

}  // namespace effects

#endif  // EFFECTS_FACE_FACEDETECTORTESTKERNEL_H_
