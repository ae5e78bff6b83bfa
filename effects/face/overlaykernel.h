// OverlayKernel draws the current frame of an image resource over the video
// frame at a Placement, at an opacity, and advances the resource one frame per
// drawn video frame. A missing or non-image resource draws nothing and is
// logged once, again only after an image was drawn in between. The key and
// the placement belong to the owning effect, which switches `render_` from
// the placement's visibility; the kernel runs under the effect's video lock
// and holds the resource's lock while it draws.
#ifndef EFFECTS_FACE_OVERLAYKERNEL_H_
#define EFFECTS_FACE_OVERLAYKERNEL_H_

#include <cstdint>
#include <string>

#include "effects/effect.h"
#include "effects/face/placement.h"

namespace effects {

class OverlayKernel : public VideoKernel {
 public:
  OverlayKernel(const std::string* resource_key, Placement* placement)
      : VideoKernel("overlay"), resource_key_(resource_key), placement_(placement) {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  const std::string* resource_key_;  // not owned
  Placement* placement_;             // not owned
  float opacity_ = 1.0f;
  bool render_ = true;
  bool warn_ = true;
};

}  // namespace effects

#endif  // EFFECTS_FACE_OVERLAYKERNEL_H_
