// Placement: where, how large and how turned a face- or hand-driven effect
// draws into the frame (an overlay, a crop or blur box, a skin window). The
// page's properties give a location (a fixed point, a face landmark or the
// hand centre), alignment, offsets, rotation, scale with its frame of
// reference, and an affinity: the fraction of the way to the target covered
// per frame. Update moves the state once per frame from the detector's
// records; GetTransform turns it into pixels. A plain value without locks:
// the owning effect parses properties under its locks and its kernels update
// it under the video lock. Bad properties are logged and change nothing;
// values that are not finite numbers are refused like unknown text where
// they would enter the smoothed state (the location, a NaN affinity, the
// scale).
#ifndef EFFECTS_FACE_PLACEMENT_H_
#define EFFECTS_FACE_PLACEMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

#include "effects/effectimage.h"
#include "effects/face/posedetector.h"

namespace effects {

// x, y, angle (radians), the rotation matrix of the angle, scale.
struct PlacementState {
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
  float r00 = 1.0f;
  float r01 = 0.0f;
  float r10 = 0.0f;
  float r11 = 1.0f;
  float scale = 1.0f;

  void SetAngle(float radians);
};

// Where an item lands: its pixel (u, v) goes to (x, y) + scale · R · (u, v).
using PlacementTransform = EffectImage::CompositeTransform;

// The last five samples of one measured value; the mean weighs the newest
// 0.9 and each older one 0.9 times the next newer.
class SampleRing {
 public:
  static constexpr int kCapacity = 5;
  void Push(float value);
  void Fill(float value);
  float WeightedMean() const;
  int count() const { return count_; }

 private:
  float samples_[kCapacity] = {};
  int count_ = 0;
  int next_ = 0;
};

// Name of a landmark id of the detectors; "" outside 0..13.
std::string LandmarkName(int32_t id);

// A word that a placement property takes as text, with what it stands for:
// a location kind ("top_left" 1, "nose_root" 14), an affinity ("high" 0.75),
// an alignment ("right" 1) or a scale reference frame ("face" 3).
struct PlacementWord {
  const char* name;
  float value;
};
// The words Placement::ParseProperties recognises for `key`, from the tables
// it reads them with, in their order: "location" (the fixed points, then the
// landmarks), "affinity", "h_align", "v_align", "scale_reference_frame";
// none for every other key. For people (the host's effect list).
std::vector<PlacementWord> PlacementWords(const std::string& key);

class Placement {
 public:
  enum LocationKind : int32_t { kLocationNone = 0, kLocationFixed = 1 };
  enum ScaleFrame : int32_t {
    kScaleResource = 0,
    kScaleFrameWidth = 1,
    kScaleFrameHeight = 2,
    kScalePose = 3,
  };
  // Landmark kinds are 3 + the landmark id (3 "left_eye" … 16 "hand_center").
  static constexpr int32_t kFirstLandmarkKind = 3;
  static constexpr int32_t kNoLandmark = 15;  // the id of every other kind

  Placement() = default;

  void SetAffinity(float affinity);
  void SetScale(const float& scale);
  void SetScaleReferenceFrame(int32_t frame);
  // The first location an object gets (from kind 0) is taken without smoothing.
  void SetLocation(int32_t kind);
  void ParseProperties(const Json::Value& properties);
  void Update();
  void GetTransform(PlacementTransform* out, int32_t resource_width, int32_t resource_height,
                    int32_t frame_width, int32_t frame_height);
  void GetTransform(PlacementTransform& out, int32_t resource_width, int32_t resource_height,
                    int32_t frame_width, int32_t frame_height) {
    GetTransform(&out, resource_width, resource_height, frame_width, frame_height);
  }
  int32_t LandmarkId() const;
  bool IsLocationSupported() const;

  PoseDetector* detector_ = nullptr;  // not owned
  int32_t location_ = kLocationNone;
  float affinity_ = 1.0f;
  float h_align_ = 0.5f;
  float v_align_ = 0.5f;
  int32_t scale_reference_frame_ = kScaleResource;
  float scale_ = 1.0f;
  bool use_pose_rotation_ = false;
  bool snap_ = false;
  PlacementState offset_;
  PlacementState current_;
  PlacementState target_;

 private:
  void UpdateTarget();
  void UpdatePoseRotation();
  void UpdatePoseScale();
  void SmoothPosition(int32_t landmark, float* px, float* py);
  bool PoseMode() const { return scale_reference_frame_ == kScalePose; }

  bool target_found_ = true;
  int32_t last_landmark_ = -1;
  SampleRing x_ring_;
  SampleRing y_ring_;
  SampleRing scale_ring_;
  SampleRing roll_ring_;
};

}  // namespace effects

#endif  // EFFECTS_FACE_PLACEMENT_H_
