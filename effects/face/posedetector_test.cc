#include <gtest/gtest.h>

#include "effects/face/posedetector.h"
#include "effects/face/posedetectorkernel.h"
#include "effects/testlog.h"

namespace effects {
namespace {

// Counts detections and otherwise keeps the interface's defaults.
class CountingDetector : public PoseDetector {
 public:
  bool SupportsLandmark(int32_t) const override { return false; }
  bool GetScale(float*) const override { return false; }
  void Detect(int32_t frame_number, EffectImage* image) override {
    PoseDetector::Detect(frame_number, image);
    ++detections;
    last_frame = frame_number;
  }
  int detections = 0;
  int32_t last_frame = -1;
};

PoseRecord Record(int32_t kind, int32_t landmark, float x, float y, double confidence) {
  PoseRecord r;
  r.kind = kind;
  r.landmarks[landmark] = {x, y};
  r.confidence = confidence;
  return r;
}

TEST(PoseDetector, LookupsWalkTheRecordsInOrder) {
  TestLog log;
  CountingDetector detector;
  const PoseRecord* found = nullptr;
  float x = -1, y = -1;
  double confidence = -1;
  EXPECT_FALSE(detector.FindRecordWithLandmark(0, &found));
  EXPECT_FALSE(detector.GetLandmark(0, &x, &y));
  EXPECT_FALSE(detector.GetLandmarkConfidence(0, &confidence));
  EXPECT_FALSE(detector.FindRecordOfKind(kPoseKindFace, &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(x, -1);

  std::vector<PoseRecord> records;
  records.push_back(Record(kPoseKindHand, kHandCenter, 5, 6, 0.2));
  records.push_back(Record(kPoseKindFace, kLeftEyeCenter, 10, 20, 0.9));
  records[1].landmarks[kHandCenter] = {1, 1};
  records[1].properties["note"] = "kept";
  detector.SetRecords(records);
  records.clear();  // the detector holds its own deep copies
  ASSERT_TRUE(detector.GetLandmark(kLeftEyeCenter, &x, &y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  ASSERT_TRUE(detector.GetLandmark(kHandCenter, &x, &y));
  EXPECT_EQ(x, 5);  // the first record that holds it
  ASSERT_TRUE(detector.GetLandmarkConfidence(kLeftEyeCenter, &confidence));
  EXPECT_EQ(confidence, 0.9);
  ASSERT_TRUE(detector.FindRecordOfKind(kPoseKindFace, &found));
  EXPECT_EQ(found, &detector.GetRecords()[1]);
  EXPECT_EQ(found->properties["note"], "kept");
  EXPECT_EQ(FacePoseRecord().kind, kPoseKindFace);

  EXPECT_FALSE(detector.GetLandmark(kLeftEyeCenter, nullptr, &y));
  EXPECT_EQ(log.Count("NULL x,y pointer not allowed."), 1);
}

TEST(PoseDetectorKernel, RunsTheDetectorOnlyWhenEnabled) {
  TestLog log;
  CountingDetector detector;
  PoseDetectorKernel kernel(&detector);
  EffectImage frame(32, 18);
  kernel.ProcessVideo(15, &frame);
  EXPECT_EQ(detector.detections, 1);
  EXPECT_EQ(detector.last_frame, 15);
  EXPECT_EQ(detector.width(), 32);
  EXPECT_EQ(detector.height(), 18);
  kernel.enabled_ = false;
  kernel.ProcessVideo(16, &frame);
  EXPECT_EQ(detector.detections, 1);
  kernel.enabled_ = true;
  kernel.ProcessVideo(17, nullptr);
  EXPECT_EQ(log.Count("NULL input image pointer."), 1);
  EXPECT_EQ(detector.width(), 32);

  PoseDetectorKernel without(nullptr);
  without.ProcessVideo(1, &frame);
  EXPECT_EQ(without.GetId(), "com.vantor.effects.kernels.posedetector");
  EXPECT_TRUE(without.HandlesVideo());
  EXPECT_FALSE(without.HandlesVoice());
}

}  // namespace
}  // namespace effects
