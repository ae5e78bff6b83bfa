/*
 * Turns the boxes an engine finds into the hand records that the queries read. Detect is the gate:
 * it checks the image, has Init build the engine, skips a frame already seen, and passes the rest
 * to DetectHands. That replaces the whole record list, so HasHand, NumHands and GetScale answer
 * for the last frame analysed.
 */
#include "effects/face/handdetector.h"

#include <cstdint>
#include <utility>

#include "base/logging.h"
#include "effects/jsonaccess.h"

namespace effects {
namespace {

constexpr int32_t kHandLimit = 10;
constexpr float kHandScoreFloor = 1.0f;

// The single-precision value nearest width x height x 0.00002 (a float
// product chain would land one step below it for a 100 x 150 box).
float HandScale(int32_t width, int32_t height) {
  // The sides are widened before multiplying, so their product cannot overflow int32.
  return static_cast<float>(static_cast<double>(width) * static_cast<double>(height) * 0.00002);
}

}  // namespace

HandDetector::HandDetector() : HandDetector(MakeDefaultHogDetector) {}

HandDetector::HandDetector(EngineFactory factory) : factory_(std::move(factory)) {}

HandDetector::~HandDetector() = default;

bool HandDetector::Init() {
  // Calling an empty std::function throws, hence the second test. A factory that returns null
  // leaves engine_ null, so the next call tries again.
  if (engine_ == nullptr && factory_) {
    engine_ = factory_();
    hand_limit_ = kHandLimit;
  }
  return engine_ != nullptr;
}

void HandDetector::Detect(int32_t frame_number, EffectImage* image) {
  if (image == nullptr) {
    LOG(LS_ERROR) << "NULL input image pointer.";
    return;
  }
  if (!Init()) {
    LOG(LS_ERROR) << "Hand detector did not initialize successfully.";
    return;
  }
  if (frame_number == last_frame_number_ && stream_ == last_stream_) return;
  width_ = image->width();
  height_ = image->height();
  // The frame is marked as seen only after Init has succeeded, so one that met a failed build can
  // be passed again under the same number.
  last_frame_number_ = frame_number;
  last_stream_ = stream_;
  DetectHands(image);
}

void HandDetector::DetectHands(EffectImage* image) {
  std::vector<HogDetection> detections;
  // Without pixels the list stays empty and SetRecords still runs, which clears the previous
  // hands.
  if (engine_ != nullptr && image != nullptr && image->data() != nullptr) {
    (void)engine_->Detect(0, image->data(), image->width(), image->height(), hand_limit_,
                          &detections, true);
  }
  SetRecords(HandRecords(detections));
}

// Halves are integer divisions: x 10 with width 5 gives centre 12. Returning a PoseRecord slices
// the HandRecord, which loses nothing because HandRecord adds no fields.
PoseRecord HandDetector::MakeHandRecord(const HogDetection& d) {
  HandRecord record;
  // In 64 bits: a box near the end of int32 overflowed the sum.
  record.landmarks[kHandCenter] = {static_cast<float>(static_cast<int64_t>(d.x) + d.w / 2),
                                   static_cast<float>(static_cast<int64_t>(d.y) + d.h / 2)};
  record.confidence = static_cast<double>(d.score);
  record.properties = Json::Value(Json::objectValue);
  record.properties["hand_width"] = d.w;
  record.properties["hand_height"] = d.h;
  record.properties["hand_scale"] = static_cast<double>(HandScale(d.w, d.h));
  record.properties["hand_type"] = d.is_left ? "left" : "right";
  return record;
}

std::vector<PoseRecord> HandDetector::HandRecords(const std::vector<HogDetection>& detections) {
  std::vector<PoseRecord> records;
  for (const HogDetection& d : detections) {
    // Not below the floor is not enough: a NaN score became a hand whose
    // confidence was NaN.
    if (!(d.score >= kHandScoreFloor)) continue;
    records.push_back(MakeHandRecord(d));
    // Only accepted boxes count towards the limit; low scores before them use up no place.
    if (static_cast<int32_t>(records.size()) == kHandLimit) break;
  }
  return records;
}

bool HandDetector::GetScale(float* scale) const {
  const PoseRecord* record = nullptr;
  if (scale == nullptr || !FindRecordOfKind(kPoseKindHand, &record)) return false;
  int32_t width = 100, height = 150;
  // Each side falls back on its own, and the default is assigned again so the result does not
  // depend on what a failed read left behind.
  if (!GetIntFromJsonObject(record->properties, "hand_width", &width)) width = 100;
  if (!GetIntFromJsonObject(record->properties, "hand_height", &height)) height = 150;
  *scale = HandScale(width, height);
  return true;
}

bool HandDetector::HasHand() const {
  const PoseRecord* record = nullptr;
  return FindRecordOfKind(kPoseKindHand, &record);
}

// Counts records of any kind, while HasHand looks for the hand kind; the two agree for lists built
// by HandRecords.
int32_t HandDetector::NumHands() const { return static_cast<int32_t>(GetRecords().size()); }

}  // namespace effects
