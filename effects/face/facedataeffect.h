// FaceDataEffect ("face_data") and HandDataEffect ("hand_data") report what a
// shared detector holds, once each time the properties say "get_face_data" or
// "get_hand_data" true: the frame size, the face's confidence, landmarks (as
// fractions of the frame) and angles; or every hand. The video is unchanged;
// the detector runs on every frame through the effect's one kernel. Values
// are reported as they are, finite or not (a landmark of a frame without
// size is infinite).
#ifndef EFFECTS_FACE_FACEDATAEFFECT_H_
#define EFFECTS_FACE_FACEDATAEFFECT_H_

#include <json/json.h>

#include "effects/effect.h"
#include "effects/face/posedetector.h"

namespace effects {

class FaceDataEffect : public Effect {
 public:
  explicit FaceDataEffect(PoseDetector* detector);
  ~FaceDataEffect() override { DeleteKernels(); }
  int ReleaseStatus() const override { return 2; }
  void HandleProperties(const Json::Value& properties) override;
  virtual void SendFaceData();

  PoseDetector* detector_;  // not owned
};

class HandDataEffect : public Effect {
 public:
  explicit HandDataEffect(PoseDetector* detector);
  ~HandDataEffect() override { DeleteKernels(); }
  int ReleaseStatus() const override { return 2; }
  void HandleProperties(const Json::Value& properties) override;
  virtual void SendHandData();

  PoseDetector* detector_;  // not owned
};

}  // namespace effects

#endif  // EFFECTS_FACE_FACEDATAEFFECT_H_
