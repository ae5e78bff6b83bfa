// Test helpers of the face-driven effects: a face detector that "finds" the
// records a test gives it, faces built from a nose tip and a size, and a
// clock for Time() that the test steps. Test-only.
#ifndef EFFECTS_FACE_TESTING_KNOWNPOSES_H_
#define EFFECTS_FACE_TESTING_KNOWNPOSES_H_

#include <cstdint>
#include <vector>

#include "base/timeutils.h"
#include "effects/face/posedetector.h"

namespace effects {
namespace known_poses {

// Detect records the frame size and publishes `next`; counts its runs.
class KnownPoseDetector : public FaceDetector {
 public:
  void Detect(int32_t frame_number, EffectImage* image) override {
    PoseDetector::Detect(frame_number, image);
    records_ = next;
    ++runs;
  }
  // Records and frame size at once, as after a detection.
  void Publish(const std::vector<PoseRecord>& records, int32_t w, int32_t h) {
    next = records;
    records_ = records;
    width_ = w;
    height_ = h;
  }
  std::vector<PoseRecord> next;
  int runs = 0;
};

// A face with its nose tip at (x, y), nose root d/2 above and mouth centre
// d/2 below the tip (so GetScale gives d / 640), eyebrow ends and lower lip
// around it, angles valid with the given roll.
inline FacePoseRecord FaceAt(float x, float y, float d, float roll = 0.0f) {
  FacePoseRecord face;
  face.landmarks[kNoseTip] = {x, y};
  face.landmarks[kNoseRoot] = {x, y - d / 2};
  face.landmarks[kMouthCenter] = {x, y + d / 2};
  face.landmarks[kLeftEyeCenter] = {x - d / 2, y - d / 2};
  face.landmarks[kRightEyeCenter] = {x + d / 2, y - d / 2};
  face.landmarks[kLeftEyebrowLeft] = {x - d, y - d};
  face.landmarks[kRightEyebrowRight] = {x + d, y - d};
  face.landmarks[kLipLower] = {x, y + d};
  face.confidence = 0.9;
  face.roll = roll;
  face.angles_valid = true;
  return face;
}

// Time() reads `now` while a TestClock lives.
class TestClock {
 public:
  TestClock() { base::SetTimeSourceForTesting(&Read); }
  ~TestClock() { base::SetTimeSourceForTesting(nullptr); }
  static uint32_t Read() { return now; }
  static inline uint32_t now = 1000;
};

}  // namespace known_poses
}  // namespace effects

#endif  // EFFECTS_FACE_TESTING_KNOWNPOSES_H_
