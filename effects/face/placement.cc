#include "effects/face/placement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/logging.h"
#include "effects/jsonaccess.h"

namespace effects {
namespace {

constexpr float kPi = 3.14159265358979323846f;

struct FixedPoint {
  const char* name;
  float x;
  float y;
};

constexpr FixedPoint kFixedPoints[] = {
    {"top_left", 1.0f / 6, 1.0f / 6},        {"top_middle", 0.5f, 1.0f / 6},
    {"top_right", 5.0f / 6, 1.0f / 6},       {"middle_left", 1.0f / 6, 0.5f},
    {"middle_middle", 0.5f, 0.5f},           {"middle_right", 5.0f / 6, 0.5f},
    {"bottom_left", 1.0f / 6, 5.0f / 6},     {"bottom_middle", 0.5f, 5.0f / 6},
    {"bottom_right", 5.0f / 6, 5.0f / 6},    {"top_edge_left", 0.0f, 0.0f},
    {"top_edge_middle", 0.5f, 0.0f},         {"top_edge_right", 1.0f, 0.0f},
    {"left_edge_middle", 0.0f, 0.5f},        {"right_edge_middle", 1.0f, 0.5f},
    {"bottom_edge_left", 0.0f, 1.0f},        {"bottom_edge_middle", 0.5f, 1.0f},
    {"bottom_edge_right", 1.0f, 1.0f},
};

constexpr const char* kLandmarkNames[] = {
    "left_eye_center", "right_eye_center", "left_eyebrow_left", "left_eyebrow_right",
    "right_eyebrow_left", "right_eyebrow_right", "mouth_left", "mouth_right",
    "mouth_center", "lip_lower", "lip_upper", "nose_root", "nose_tip", "hand_center",
};

struct ShortLandmarkName {
  const char* name;
  int32_t id;
};

constexpr ShortLandmarkName kShortLandmarkNames[] = {{"left_eye", kLeftEyeCenter},
                                                     {"right_eye", kRightEyeCenter}};

// The location kind of a landmark name (the short eye names included); 0 for none.
int32_t LandmarkKind(const std::string& name) {
  for (const ShortLandmarkName& entry : kShortLandmarkNames) {
    if (name == entry.name) return Placement::kFirstLandmarkKind + entry.id;
  }
  for (int32_t id = 0; id <= kHandCenter; ++id) {
    if (name == kLandmarkNames[id]) return Placement::kFirstLandmarkKind + id;
  }
  return 0;
}

struct NamedValue {
  const char* name;
  float value;
};

// The value named `text` in the table; false when it names none.
template <size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& text, float* value) {
  for (const NamedValue& entry : table) {
    if (text == entry.name) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

constexpr NamedValue kAffinities[] = {
    {"none", 0.0f}, {"low", 0.05f}, {"medium", 0.2f}, {"high", 0.75f}, {"immediate", 1.0f}};
constexpr NamedValue kHorizontal[] = {{"left", 0.0f}, {"center", 0.5f}, {"right", 1.0f}};
constexpr NamedValue kVertical[] = {{"top", 0.0f}, {"center", 0.5f}, {"bottom", 1.0f}};
constexpr NamedValue kScaleFrames[] = {
    {"resource", Placement::kScaleResource}, {"frame_width", Placement::kScaleFrameWidth},
    {"frame_height", Placement::kScaleFrameHeight}, {"pose", Placement::kScalePose},
    {"face", Placement::kScalePose},         {"hand", Placement::kScalePose}};

template <size_t N>
void AppendWords(const NamedValue (&table)[N], std::vector<PlacementWord>* words) {
  for (const NamedValue& entry : table) words->push_back({entry.name, entry.value});
}

// A number, else a name of the table; unknown text is logged at `severity`
// with `message`. Anything else changes nothing. Without `take_nan` a NaN
// counts as text.
template <size_t N>
void ReadNumberOrName(const Json::Value& properties, const char* key, const NamedValue (&table)[N],
                      base::LoggingSeverity severity, const char* message, bool take_nan,
                      float* value) {
  double number = 0.0;
  if (GetDoubleFromJsonObject(properties, key, &number) && (take_nan || !std::isnan(number))) {
    *value = static_cast<float>(number);
    return;
  }
  std::string text;
  if (!GetStringFromJsonObject(properties, key, &text)) return;
  if (!Lookup(table, text, value)) LOG_V(severity) << message << text;
}

// A step of `affinity` from `from` toward `to`. Two finite ends far apart
// (a location at either end of the float range) made the float step
// infinite, and the next step from there NaN, for good; only those steps are
// redone in double, where the result lies between the ends.
float Toward(float from, float to, float affinity) {
  const float step = from + (to - from) * affinity;
  if (std::isfinite(step) || !std::isfinite(from) || !std::isfinite(to)) return step;
  return static_cast<float>(from + (static_cast<double>(to) - from) * affinity);
}

// The smoothed pose scale times the property scale, at most the largest
// float: a large scale on a large face overflowed to an infinity that stayed
// in the smoothed state.
float ScaledPose(float mean, float scale) { return std::min(mean * scale, FLT_MAX); }

}  // namespace

void PlacementState::SetAngle(float radians) {
  angle = radians;
  const float c = std::cos(radians), s = std::sin(radians);
  r00 = c;
  r01 = -s;
  r10 = s;
  r11 = c;
}

void SampleRing::Push(float value) {
  samples_[next_] = value;
  next_ = (next_ + 1) % kCapacity;
  if (count_ < kCapacity) ++count_;
}

void SampleRing::Fill(float value) {
  for (int i = 0; i < kCapacity; ++i) Push(value);
}

float SampleRing::WeightedMean() const {
  if (count_ == 0) return 0.0f;
  double sum = 0.0, weights = 0.0, weight = 0.9;
  int index = next_;
  for (int i = 0; i < count_; ++i) {
    index = (index + kCapacity - 1) % kCapacity;
    sum += weight * samples_[index];
    weights += weight;
    weight *= 0.9;
  }
  return static_cast<float>(sum / weights);
}

std::string LandmarkName(int32_t id) {
  if (id < 0 || id > kHandCenter) return std::string();
  return kLandmarkNames[id];
}

std::vector<PlacementWord> PlacementWords(const std::string& key) {
  std::vector<PlacementWord> words;
  if (key == "location") {
    for (const FixedPoint& point : kFixedPoints) {
      words.push_back({point.name, static_cast<float>(Placement::kLocationFixed)});
    }
    for (const ShortLandmarkName& entry : kShortLandmarkNames) {
      words.push_back({entry.name, static_cast<float>(Placement::kFirstLandmarkKind + entry.id)});
    }
    for (int32_t id = 0; id <= kHandCenter; ++id) {
      words.push_back({kLandmarkNames[id], static_cast<float>(Placement::kFirstLandmarkKind + id)});
    }
  } else if (key == "affinity") {
    AppendWords(kAffinities, &words);
  } else if (key == "h_align") {
    AppendWords(kHorizontal, &words);
  } else if (key == "v_align") {
    AppendWords(kVertical, &words);
  } else if (key == "scale_reference_frame") {
    AppendWords(kScaleFrames, &words);
  }
  return words;
}

// NaN, which no clamp places, and a scale that is not finite entered the
// smoothed state, where they stayed for good (a NaN or infinite pose scale,
// an infinity times a face scale of 0): the setters keep the old value.
void Placement::SetAffinity(float affinity) {
  if (std::isnan(affinity)) return;
  affinity_ = std::clamp(affinity, 0.0f, 1.0f);
}

void Placement::SetScale(const float& scale) {
  if (!std::isfinite(scale)) return;
  scale_ = scale;
  offset_.scale = scale_reference_frame_ == kScaleResource ? scale : 1.0f;
}

void Placement::SetScaleReferenceFrame(int32_t frame) {
  if (frame < kScaleResource || frame > kScalePose) {
    LOG(LS_WARNING) << "Unknown choice of scale reference frame: " << frame;
    return;
  }
  scale_reference_frame_ = frame;
  offset_.scale = frame == kScaleResource ? scale_ : 1.0f;
}

void Placement::SetLocation(int32_t kind) {
  const int32_t previous = location_;
  location_ = kind;
  UpdateTarget();
  if (previous == kLocationNone) current_ = target_;
}

int32_t Placement::LandmarkId() const {
  if (location_ >= kFirstLandmarkKind && location_ <= kFirstLandmarkKind + kHandCenter) {
    return location_ - kFirstLandmarkKind;
  }
  return kNoLandmark;
}

bool Placement::IsLocationSupported() const {
  return detector_ != nullptr && detector_->SupportsLandmark(LandmarkId());
}

void Placement::ParseProperties(const Json::Value& properties) {
  std::string text;
  Json::Value value;
  if (GetStringFromJsonObject(properties, "location", &text)) {
    const FixedPoint* fixed = nullptr;
    for (const FixedPoint& point : kFixedPoints) {
      if (text == point.name) fixed = &point;
    }
    if (fixed != nullptr) {
      target_.x = fixed->x;
      target_.y = fixed->y;
      SetLocation(kLocationFixed);
    } else if (const int32_t kind = LandmarkKind(text)) {
      SetLocation(kind);
    } else {
      LOG(LS_ERROR) << "Placement \"location\" not recognized: " << text;
    }
  } else if (GetValueFromJsonObject(properties, "location", &value)) {
    float x = 0.0f, y = 0.0f;
    if (GetFiniteFloatFromJsonObject(value, "x", &x) && GetFiniteFloatFromJsonObject(value, "y", &y)) {
      target_.x = x;
      target_.y = y;
      SetLocation(kLocationFixed);
    } else {
      LOG(LS_WARNING) << "Format of static location field is incorrect."
                      << " Location is not updated.";
    }
  }

  // The location, the affinity and the scale reach the smoothed state, where
  // NaN or an infinity would stay for good: the location and the scale take
  // no such value (a scale of minus infinity is negative and so 0), the
  // affinity no NaN (its clamp places an infinity). The alignment, offsets
  // and rotation are read afresh for every drawing and take any number: the
  // compositing and the face boxes truncate positions that are not finite
  // like any other, and a turn that is not finite draws nothing.
  float affinity = affinity_;
  ReadNumberOrName(properties, "affinity", kAffinities, base::LS_ERROR,
                   "Placement \"affinity\" not recognized: ", false, &affinity);
  SetAffinity(affinity);
  ReadNumberOrName(properties, "h_align", kHorizontal, base::LS_WARNING,
                   "Placement \"h_align\" not recognized: ", true, &h_align_);
  ReadNumberOrName(properties, "v_align", kVertical, base::LS_WARNING,
                   "Placement \"v_align\" not recognized: ", true, &v_align_);

  float frame = 0.0f;
  if (GetStringFromJsonObject(properties, "scale_reference_frame", &text)) {
    if (!Lookup(kScaleFrames, text, &frame)) {
      LOG(LS_ERROR) << "Placement \"scale_reference_frame\" not recognized: " << text;
    } else if (static_cast<int32_t>(frame) == kScaleResource) {
      LOG(LS_WARNING) << "Scaling with respect to resource frame is used. The scaled results may "
                         "vary according to camera resolution. This feature has been deprecated.";
      scale_reference_frame_ = kScaleResource;
      offset_.scale = scale_;
    } else {
      SetScaleReferenceFrame(static_cast<int32_t>(frame));
    }
  }

  for (const char* key : {"use_pose_rotation", "use_face_rotation", "use_hand_rotation"}) {
    if (!GetValueFromJsonObject(properties, key, &value)) continue;
    bool flag = false;
    if (GetBoolFromJsonObject(properties, key, &flag)) use_pose_rotation_ = flag;
    break;
  }

  double number = 0.0;
  if (GetDoubleFromJsonObject(properties, "offset_x", &number)) {
    offset_.x = static_cast<float>(number);
  }
  if (GetDoubleFromJsonObject(properties, "offset_y", &number)) {
    offset_.y = static_cast<float>(number);
  }
  if (GetDoubleFromJsonObject(properties, "rotation", &number)) {
    offset_.SetAngle(static_cast<float>(number));
  }
  if (GetDoubleFromJsonObject(properties, "scale", &number)) {
    // Tested as the float it becomes: 1e300 is a finite double but an
    // infinite float, which would stay in the smoothed state.
    const float scale = static_cast<float>(number);
    if (scale < INFINITY) {
      scale_ = std::max(scale, 0.0f);
      if (scale_reference_frame_ == kScaleResource) offset_.scale = scale_;
    }
  }
}

void Placement::Update() {
  if (affinity_ <= 0.00001f) return;
  if (location_ < kFirstLandmarkKind) {
    if (PoseMode()) UpdatePoseScale();
    UpdatePoseRotation();
  } else {
    UpdateTarget();
  }
  if (snap_) {
    snap_ = false;
    current_ = target_;
    return;
  }
  current_.x = Toward(current_.x, target_.x, affinity_);
  current_.y = Toward(current_.y, target_.y, affinity_);
  if (use_pose_rotation_) {
    current_.SetAngle(current_.angle + (target_.angle - current_.angle) * affinity_);
  }
  if (PoseMode()) current_.scale = Toward(current_.scale, target_.scale, affinity_);
}

void Placement::UpdateTarget() {
  if (location_ == kLocationFixed) return;  // the point is the target
  if (detector_ == nullptr) {
    LOG(LS_WARNING) << "No pose detector for pose location.";
    target_.x = 0.5f;
    target_.y = 1.0f / 6;
    return;
  }
  const int32_t landmark = LandmarkId();
  const PoseRecord* record = nullptr;
  if (!detector_->FindRecordWithLandmark(landmark, &record)) {
    if (target_found_) {
      LOG(LS_INFO) << "Placement did not find target: " << location_;
      target_found_ = false;
    }
    return;
  }
  target_found_ = true;
  UpdatePoseRotation();
  float scale = 0.0f;
  if (PoseMode() && detector_->GetScale(&scale)) {
    scale_ring_.Push(scale);
    target_.scale = ScaledPose(scale_ring_.WeightedMean(), scale_);
  }
  const auto it = record->landmarks.find(landmark);
  // A detector without a frame size cannot turn pixels into fractions.
  if (it == record->landmarks.end() || detector_->width() <= 0 || detector_->height() <= 0) return;
  float px = it->second.x, py = it->second.y;
  SmoothPosition(landmark, &px, &py);
  target_.x = px / static_cast<float>(detector_->width());
  target_.y = py / static_cast<float>(detector_->height());
}

void Placement::UpdatePoseRotation() {
  if (!use_pose_rotation_ || detector_ == nullptr) return;
  for (const PoseRecord& record : detector_->GetRecords()) {
    if (!record.angles_valid) continue;
    roll_ring_.Push(record.roll);
    target_.SetAngle(roll_ring_.WeightedMean() * (kPi / 180.0f));
    return;
  }
}

void Placement::UpdatePoseScale() {
  float scale = 0.0f;
  if (!PoseMode() || detector_ == nullptr || !detector_->GetScale(&scale)) return;
  scale_ring_.Push(scale);
  target_.scale = ScaledPose(scale_ring_.WeightedMean(), scale_);
}

void Placement::SmoothPosition(int32_t landmark, float* px, float* py) {
  if (snap_) {
    last_landmark_ = landmark;
    x_ring_.Push(*px);
    y_ring_.Push(*py);
  } else if (landmark == last_landmark_) {
    x_ring_.Push(*px);
    y_ring_.Push(*py);
    *px = x_ring_.WeightedMean();
    *py = y_ring_.WeightedMean();
  } else {
    last_landmark_ = landmark;
    x_ring_.Fill(*px);
    y_ring_.Fill(*py);
  }
}

void Placement::GetTransform(PlacementTransform* out, int32_t resource_width,
                             int32_t resource_height, int32_t frame_width, int32_t frame_height) {
  const float wr = static_cast<float>(resource_width), hr = static_cast<float>(resource_height);
  const float wf = static_cast<float>(frame_width), hf = static_cast<float>(frame_height);
  float s = offset_.scale;
  if (scale_reference_frame_ == kScaleFrameWidth && resource_width != 0) {
    s = scale_ * wf / wr;
    offset_.scale = s;
  } else if (scale_reference_frame_ == kScaleFrameHeight && resource_height != 0) {
    s = scale_ * hf / hr;
    offset_.scale = s;
  }
  float ox = offset_.x, oy = offset_.y;
  if (PoseMode()) {
    // Offsets are given for a 640-pixel-wide frame; an empty frame has none.
    const float unit = frame_width != 0 ? 640.0f / wf : 0.0f;
    ox *= unit;
    oy *= unit;
  }
  ox *= current_.scale;
  oy *= current_.scale;
  const float total = s * current_.scale;
  const float theta = offset_.angle + current_.angle;
  const float c = std::cos(theta), sn = std::sin(theta);
  const float ax = -(wr * h_align_) * total;
  const float ay = -(hr * v_align_) * total;
  const float x = (current_.r00 * ox + current_.r01 * oy + current_.x) * wf + c * ax - sn * ay;
  const float y = (current_.r10 * ox + current_.r11 * oy + current_.y) * hf + sn * ax + c * ay;
  *out = {x, y, theta, c, -sn, sn, c, total};
}

}  // namespace effects
