// PlacementKernel keeps a Placement moving with its detector on every video
// frame and decides whether the placement's target counts as visible: with
// the pose scale frame a target is visible once seen, until `timeout_` ms of
// Time() pass without a detection (-1: never gone; 0: never visible); with
// any other scale frame it is always visible. The detector is not owned; the
// owning effect writes the fields under its locks, the kernel runs under its
// video lock.
#ifndef EFFECTS_FACE_PLACEMENTKERNEL_H_
#define EFFECTS_FACE_PLACEMENTKERNEL_H_

#include <cstdint>

#include "effects/effect.h"
#include "effects/face/placement.h"
#include "effects/face/posedetector.h"

namespace effects {

class PlacementKernel : public VideoKernel {
 public:
  // The placement starts at the frame's top-left corner, with affinity 0.75.
  explicit PlacementKernel(PoseDetector* source);
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  PoseDetector* source_;  // not owned; may be null
  Placement placement_;
  int32_t timeout_ = -1;   // milliseconds; -1 none
  uint32_t last_seen_ = 0;  // Time() of the last detection; 0 never
  bool visible_ = true;
};

}  // namespace effects

#endif  // EFFECTS_FACE_PLACEMENTKERNEL_H_
