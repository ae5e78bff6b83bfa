// HandDetector: the pose detector that finds hands, through the hand
// detection engine (effects/handengine). Each hand becomes a record of kind
// kPoseKindHand with one landmark ("hand_center"), the detection's score as
// confidence and the properties "hand_width", "hand_height", "hand_scale" and
// "hand_type". The engine is built on the first frame; a frame (keyed on the
// stream and its frame number) is analysed once however many effects ask.
// A failed engine build is logged and tried again on the next frame. Not
// thread-safe: all calls come from the media processor's worker.
#ifndef EFFECTS_FACE_HANDDETECTOR_H_
#define EFFECTS_FACE_HANDDETECTOR_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "effects/face/posedetector.h"
#include "effects/handengine/hogdetector.h"

namespace effects {

class HandRecord : public PoseRecord {
 public:
  HandRecord() { kind = kPoseKindHand; }
};

class HandDetector : public PoseDetector {
 public:
  using EngineFactory = std::function<std::unique_ptr<HogDetector>()>;

  HandDetector();
  // Tests build engines of their own through the factory.
  explicit HandDetector(EngineFactory factory);
  ~HandDetector() override;

  bool FixedFlag() const override { return true; }
  bool SupportsLandmark(int32_t landmark) const override { return landmark == kHandCenter; }
  void Detect(int32_t frame_number, EffectImage* image) override;
  // Width x height x 0.00002 of the first hand (100 x 150 for missing sizes).
  bool GetScale(float* scale) const override;

  virtual bool HasHand() const;
  virtual int32_t NumHands() const;
  // Runs the engine on the image and replaces the records.
  virtual void DetectHands(EffectImage* image);

  // Builds the engine when there is none; whether there is one.
  bool Init();

  // The record of one detection, and those of a detection list: the
  // leading detections scoring at least 1.0.
  static PoseRecord MakeHandRecord(const HogDetection& detection);
  static std::vector<PoseRecord> HandRecords(const std::vector<HogDetection>& detections);

 private:
  EngineFactory factory_;
  std::unique_ptr<HogDetector> engine_;
  int32_t hand_limit_ = 0;
  int32_t last_frame_number_ = -1;
  uint64_t last_stream_ = 0;
};

}  // namespace effects

#endif  // EFFECTS_FACE_HANDDETECTOR_H_
