/*
 * Runs one detector over four frames of the person scene and checks its landmarks against the
 * head's colour and against each other, then expects none from a blank image.
 */
#include "host/scenedetector.h"

#include <cstring>

#include <gtest/gtest.h>

#include "host/personscene.h"

namespace host {
namespace {

// Reorders each pixel from RGBA to BGRA and packs rows without padding: pixel 2 fills bytes 8 to
// 11.
void ToEffectImage(const HostFrame& frame, effects::EffectImage* image) {
  image->Create(frame.width, frame.height);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const Rgba& p = frame.pixels[i];
    const uint8_t bgra[4] = {p.b, p.g, p.r, p.a};
    std::memcpy(image->data() + 4 * i, bgra, 4);
  }
}

TEST(SceneDetector, FindsTheHeadOfThePersonScene) {
  SceneDetector detector;
  effects::EffectImage image;
  for (uint32_t n : {0u, 75u, 150u, 299u}) {
    SCOPED_TRACE(n);
    const HostFrame frame = PersonSceneFrame(320, 180, n);
    ToEffectImage(frame, &image);
    detector.Detect(static_cast<int32_t>(n), &image);
    EXPECT_EQ(detector.width(), 320);
    for (int32_t landmark : {effects::kLeftEyebrowLeft, effects::kRightEyebrowRight,
                             effects::kLipLower}) {
      float x = -1, y = -1;
      ASSERT_TRUE(detector.GetLandmark(landmark, &x, &y));
      // Every landmark lies on the head.
      EXPECT_EQ(frame.at(static_cast<int>(x), static_cast<int>(y)), kHeadColour);
    }
    float left = 0, right = 0, top = 0, lip = 0, unused = 0;
    ASSERT_TRUE(detector.GetLandmark(effects::kLeftEyebrowLeft, &left, &top));
    ASSERT_TRUE(detector.GetLandmark(effects::kRightEyebrowRight, &right, &unused));
    ASSERT_TRUE(detector.GetLandmark(effects::kLipLower, &unused, &lip));
    EXPECT_LT(left, right);
    // Rows count downwards from the top, so the eyebrow's smaller y puts it above the lip.
    EXPECT_LT(top, lip);
  }
  // A frame without the head colour: no face.
  image.Create(32, 18);
  std::memset(image.data(), 0, 32 * 18 * 4);
  // The same detector has just found a face in frame 299, so this also fails if old landmarks
  // outlive a frame without one.
  detector.Detect(300, &image);
  float x = 0, y = 0;
  EXPECT_FALSE(detector.GetLandmark(effects::kLipLower, &x, &y));
}

}  // namespace
}  // namespace host
