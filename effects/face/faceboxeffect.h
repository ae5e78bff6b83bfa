// FaceBoxEffect: the common frame of the effects that work on a box around
// the face (crop face, blur face, skin detection). Its constructor adds the
// first two kernels of their chains: the detector kernel and a placement
// kernel on the nose tip in the pose scale frame with a 1000 ms time-out.
// The subclass then adds a frame-signal kernel connected to its own handler,
// which turns the placement into its image kernels' parameters. Switching the
// effect on again makes the placement jump to the face instead of gliding
// from where it was. The detector is shared and not owned.
#ifndef EFFECTS_FACE_FACEBOXEFFECT_H_
#define EFFECTS_FACE_FACEBOXEFFECT_H_

#include <cstdint>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/face/placementkernel.h"
#include "effects/face/posedetectorkernel.h"

namespace effects {

// A box in fractions of the frame.
struct FractionBox {
  float left = 0.0f;
  float top = 0.0f;
  float right = 1.0f;
  float bottom = 1.0f;
};

class FaceBoxEffect : public Effect {
 public:
  void SetEnabled(bool enabled) override;

  PoseDetectorKernel* pose_kernel() const { return pose_kernel_; }
  PlacementKernel* placement_kernel() const { return placement_kernel_; }

 protected:
  FaceBoxEffect(PoseDetector* detector, float affinity, float scale);

  // "timeout" (ms; negative: none), "scale" and "affinity" of the placement;
  // a readable, finite "scale" is also returned through `scale`. An affinity
  // of any number but NaN is taken (the placement clamps it).
  void HandlePlacementProperties(const Json::Value& properties, float* scale);
  // The box that a picture of `width` × `height` pixels covers when drawn at
  // the placement into a frame of the image's size; false for an empty image.
  bool PictureBox(const EffectImage* image, int32_t width, int32_t height, FractionBox* box);
  // The box of a 320-pixel-wide picture of the aspect ratio at the face, or
  // the whole frame while the face is not visible or `follow` is false.
  FractionBox FaceWindow(const EffectImage* image, float aspect_ratio, bool follow);

  PoseDetectorKernel* pose_kernel_;  // the kernels are owned by the kernel list
  PlacementKernel* placement_kernel_;
};

// The height of the face box's 320-pixel-wide virtual picture.
int32_t FaceBoxPictureHeight(float aspect_ratio);

// An aspect ratio (width over height) of 0.001 or more under `key`, infinity
// included (its picture has no height); a smaller one, or NaN, logs `warning`
// and changes nothing.
void ReadAspectRatio(const Json::Value& properties, const char* key, const char* warning,
                     float* aspect_ratio);

}  // namespace effects

#endif  // EFFECTS_FACE_FACEBOXEFFECT_H_
