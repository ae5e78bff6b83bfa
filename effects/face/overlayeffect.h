// OverlayEffect ("static_overlay", "hand_overlay", "overlay", "face_overlay";
// the names differ only in the detector given): draws an image resource at a
// Placement, hidden once its face or hand has been gone for "timeout" ms, and
// reports every change of visibility as "overlay_visibility_changed". The
// detector is shared and not owned; it runs only when the placement needs it.
// Properties: "resource" (a descriptor for the resource manager), the
// placement keys, "timeout" (ms, negative: none), "opacity" (0..1).
#ifndef EFFECTS_FACE_OVERLAYEFFECT_H_
#define EFFECTS_FACE_OVERLAYEFFECT_H_

#include <cstdint>
#include <string>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/face/overlaykernel.h"
#include "effects/face/placementkernel.h"
#include "effects/face/posedetectorkernel.h"

namespace effects {

class OverlayEffect : public Effect {
 public:
  explicit OverlayEffect(PoseDetector* detector);
  ~OverlayEffect() override { DeleteKernels(); }

  void SetEnabled(bool enabled) override;
  int ReleaseStatus() const override { return 2; }
  void HandleProperties(const Json::Value& properties) override;
  void BeforeVideoKernel(EffectKernel* kernel, int position) override;

  PoseDetectorKernel* detector_kernel() const { return detector_kernel_; }
  PlacementKernel* placement_kernel() const { return placement_kernel_; }
  OverlayKernel* overlay_kernel() const { return overlay_kernel_; }
  const std::string& resource_key() const { return resource_key_; }

 private:
  void SendVisibilityChanged();

  std::string resource_key_;
  // The kernels are owned by the kernel list.
  PoseDetectorKernel* detector_kernel_;
  PlacementKernel* placement_kernel_;
  OverlayKernel* overlay_kernel_;
  int overlay_kernel_index_;
};

}  // namespace effects

#endif  // EFFECTS_FACE_OVERLAYEFFECT_H_
