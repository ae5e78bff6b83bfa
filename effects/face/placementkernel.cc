#include "effects/face/placementkernel.h"

#include "base/timeutils.h"

namespace effects {

PlacementKernel::PlacementKernel(PoseDetector* source) : VideoKernel("placement"), source_(source) {
  placement_.detector_ = source;
  placement_.target_.x = 0.0f;
  placement_.target_.y = 0.0f;
  placement_.SetLocation(Placement::kLocationFixed);
  placement_.SetAffinity(0.75f);
}

void PlacementKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* /*image*/) {
  placement_.Update();
  const bool pose = placement_.scale_reference_frame_ == Placement::kScalePose;
  bool visible = pose ? last_seen_ != 0 : true;
  const PoseRecord* record = nullptr;
  if (source_ != nullptr && source_->FindRecordWithLandmark(placement_.LandmarkId(), &record)) {
    // 0 stands for "never"; a detection at clock 0 is stamped a millisecond later.
    const uint32_t now = base::Time();
    last_seen_ = now != 0 ? now : 1;
    visible = true;
  }
  if (timeout_ >= 0 && pose) {
    if (last_seen_ == 0 || base::TimeDiff(base::Time(), last_seen_) >= timeout_) visible = false;
  }
  visible_ = visible;
}

}  // namespace effects
