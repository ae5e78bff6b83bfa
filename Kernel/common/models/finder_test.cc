// Our finder on the face detector's road (testing/faceroad.h), on rendered
// frames: faces found with their eyes near the truth, faceless frames not
// approved, the quarter-turn and mirrored channels, the roll range, the
// size range, and the carrier's approval and confidence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/facerender.h"
#include "Kernel/common/models/testing/faceroad.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

using facemodels_test::FaceRoad;
using facemodels_test::RoadAnswer;

std::string FinderBytes() {
  const FaceModelBytes f = FaceFinderModel();
  return std::string(reinterpret_cast<const char*>(f.data), f.size);
}

RenderedFace Face(double eyesA, double rollA, double panA, uint32_t seedA, int32_t widthA = 320, int32_t heightA = 240) {
  FaceRenderParams p;
  p.width = widthA;
  p.height = heightA;
  p.eyeMidX = widthA / 2.0 + 3.3;
  p.eyeMidY = heightA / 2.0 - 10.6;
  p.eyeDistance = eyesA;
  p.roll = rollA;
  p.pan = panA;
  p.noiseSigma = 2.0;
  p.background = FaceBackground::kGradient;
  p.shapeJitter = 0.01;
  p.seed = seedA;
  return RenderFace(p);
}

double AngleError(double aA, double bA) {
  double d = std::fmod(aA - bA, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return std::fabs(d);
}

class FinderTest : public ::testing::Test {
 protected:
  void SetUp() override { vtk_init(); }
};

TEST_F(FinderTest, FacesFoundNearTheirEyesWithTheCarriersApproval) {
  FaceRoad road(FinderBytes(), "");
  road.frameSize(320, 240);
  const struct {
    double eyes, roll, pan;
  } cases[] = {{45, 0, 0}, {60, -25, 0}, {38, 30, 0}, {50, 8, 18}, {70, 0, -15}};
  uint32_t seed = 11;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "eyes " << c.eyes << " roll " << c.roll << " pan " << c.pan);
    const RenderedFace face = Face(c.eyes, c.roll, c.pan, seed++);
    const RoadAnswer a = road.run(face.gray, face.width, face.height);
    ASSERT_TRUE(a.finderApproved);
    // Approved exactly when the track's confidence c is above 0; the carrier
    // shows (c + 1) / 2.
    EXPECT_GT(a.finderConfidence, 0.5f);
    EXPECT_LE(a.finderConfidence, 1.0f);
    // Measured: the finder's eyes lie within about a quarter of the eye
    // distance (its roll comes in steps of 6 degrees).
    EXPECT_LT(facemodels_test::FinderEyeError(a, face.truth), 0.3 * c.eyes);
    EXPECT_LE(AngleError(a.roll, c.roll), 15.0);
  }
  // A frame without a face: no track, so the carrier is not approved and
  // shows confidence 0.
  FaceRenderParams p;
  p.width = 320;
  p.height = 240;
  p.content = FaceContent::kBackgroundOnly;
  p.background = FaceBackground::kClutter;
  p.seed = 5;
  const RenderedFace empty = RenderFace(p);
  const RoadAnswer a = road.run(empty.gray, 320, 240);
  EXPECT_FALSE(a.finderApproved);
  EXPECT_EQ(0.0f, a.finderConfidence);
}

TEST_F(FinderTest, ChannelsRollRangeAndSizeRange) {
  FaceRoad road(FinderBytes(), "");
  road.frameSize(320, 240);
  // Quarter turns: with rolls -180 .. 180 the turned channels find faces
  // rolled 90, 180 and 270 degrees.
  road.roll(180.0f);
  for (double roll : {90.0, 180.0, 270.0}) {
    SCOPED_TRACE(::testing::Message() << "roll " << roll);
    const RenderedFace face = Face(50, roll, 0, 21);
    const RoadAnswer a = road.run(face.gray, face.width, face.height);
    ASSERT_TRUE(a.finderApproved);
    EXPECT_LE(AngleError(a.roll, roll), 15.0);
  }
  // "set roll" 45 misses a face rolled 75 degrees; "set roll" 90 finds it.
  const RenderedFace rolled = Face(50, 75, 0, 22);
  road.roll(45.0f);
  EXPECT_FALSE(road.run(rolled.gray, rolled.width, rolled.height).finderApproved);
  road.roll(90.0f);
  EXPECT_TRUE(road.run(rolled.gray, rolled.width, rolled.height).finderApproved);
  road.roll(45.0f);
  // A face turned to its left (negative pan, the mirrored channel) reports
  // a negative pan.
  const RenderedFace turned = Face(55, 0, -22, 23);
  const RoadAnswer t = road.run(turned.gray, turned.width, turned.height);
  ASSERT_TRUE(t.finderApproved);
  EXPECT_LT(t.pan, 0.0f);
  // An eye distance of 22 px lies below 30 .. 100 and is not found (one of
  // 120 px is: the largest scale's window still takes it, measured); a range
  // around either finds it.
  for (double eyes : {22.0, 120.0}) {
    SCOPED_TRACE(::testing::Message() << "eyes " << eyes);
    const RenderedFace face = Face(eyes, 0, 0, 24, 640, 480);
    road.range(30.0f, 100.0f);
    if (eyes < 30.0) {
      EXPECT_FALSE(road.run(face.gray, face.width, face.height).finderApproved);
    }
    road.range(static_cast<float>(0.85 * eyes), static_cast<float>(1.15 * eyes));
    EXPECT_TRUE(road.run(face.gray, face.width, face.height).finderApproved);
  }
}

}  // namespace

namespace {

std::string StoredFile(const std::string& nameA) {
  std::ifstream in(std::string(FACEMODELS_DIR "/") + nameA, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(FinderTest, TrackingVariantFollowsAMovingFace) {
  FaceRoad road(StoredFile("SFTtrack.emd"), "");
  road.frameSize(320, 240);
  double worst = 0.0;
  for (int32_t i = 0; i < 60; ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    FaceRenderParams p;
    p.width = 320;
    p.height = 240;
    p.eyeMidX = 90.0 + 2.0 * i;
    p.eyeMidY = 100.0;
    p.eyeDistance = 50.0;
    p.noiseSigma = 2.0;
    p.background = FaceBackground::kGradient;
    p.seed = 31;
    const RenderedFace face = RenderFace(p);
    const RoadAnswer a = road.run(face.gray, face.width, face.height);
    ASSERT_TRUE(a.finderApproved);
    worst = std::max(worst, facemodels_test::FinderEyeError(a, face.truth));
  }
  // Measured: the flow keeps the first detection's graph on the face; the
  // eyes stay within the finder's own error of the truth.
  EXPECT_LT(worst, 12.0);
  RecordProperty("worst_eye_error", std::to_string(worst));
  std::printf("tracking variant: worst eye error %.2f px over 60 frames\n", worst);
}

TEST_F(FinderTest, BenchmarkVariantLoadsAndScans) {
  FaceRoad road(StoredFile("SFTbench.emd"), "");
  road.frameSize(160, 120);
  const RenderedFace face = Face(40, 0, 0, 41, 160, 120);
  const RoadAnswer a = road.run(face.gray, face.width, face.height);
  EXPECT_TRUE(a.finderApproved);
}

}  // namespace
