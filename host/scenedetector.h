// SceneDetector: the host's stand-in face detector for the person scene
// (`--detector scene`). It finds the pixels of the scene's head colour and
// reports one face whose eyebrow corners (landmarks 2 and 5) lie at 40 % of
// the head's height, 20 % in from either side, and whose lower lip
// (landmark 9) lies at 80 %, centred. A frame without the head colour gives
// no face. Each detection logs "scene detector: frame N" so runs can check
// when the detector was asked.
#ifndef HOST_SCENEDETECTOR_H_
#define HOST_SCENEDETECTOR_H_

#include <cstdint>

#include "effects/face/posedetector.h"

namespace host {

class SceneDetector : public effects::PoseDetector {
 public:
  bool SupportsLandmark(int32_t landmark) const override;
  bool GetScale(float* scale) const override;
  void Detect(int32_t frame_number, effects::EffectImage* image) override;

 private:
  int32_t last_frame_ = -1;
};

}  // namespace host

#endif  // HOST_SCENEDETECTOR_H_
