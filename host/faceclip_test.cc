#include "host/faceclip.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/pngfile.h"

namespace host {
namespace {

// A 64 x 64 gray photograph (50) with a light 4 x 4 block (pixels 38-41,
// 18-21) centred 7.5 px right of and 12.5 px above its "face" centre (32, 32).
HostFrame MarkedPhoto() {
  HostFrame photo;
  photo.width = photo.height = 64;
  photo.pixels.assign(64 * 64, Rgba{50, 50, 50, 255});
  for (int y = 18; y < 22; ++y) {
    for (int x = 38; x < 42; ++x) photo.pixels[y * 64 + x] = Rgba{200, 200, 200, 255};
  }
  return photo;
}

// Centroid of the pixels brighter than `above` (red channel).
void BrightCentroid(const HostFrame& f, int above, double* x, double* y, int* n) {
  double sx = 0, sy = 0;
  *n = 0;
  for (int yy = 0; yy < f.height; ++yy) {
    for (int xx = 0; xx < f.width; ++xx) {
      if (f.at(xx, yy).r > above) {
        sx += xx;
        sy += yy;
        ++*n;
      }
    }
  }
  *x = *n ? sx / *n : -1;
  *y = *n ? sy / *n : -1;
}

TEST(FaceClip, FramePlacesTurnsScalesAndBrightensTheFace) {
  const HostFrame photo = MarkedPhoto();
  const FaceBox face{32, 32, 32};
  // Zoom 1 with base side 64 draws the photograph twice as large: the block's
  // offset (7.5, -12.5) becomes (15, -25), turned clockwise by the roll.
  const struct {
    double roll, gain, offset;
    double dx, dy;
  } rows[] = {{0, 1, 0, 15, -25}, {90, 1, 0, 25, 15}, {-90, 0.5, 20, -25, -15}, {180, 1, 0, -15, 25}};
  for (const auto& row : rows) {
    FaceClipPose pose;
    pose.cx = 100;
    pose.cy = 90;
    pose.roll = row.roll;
    pose.gain = row.gain;
    pose.offset = row.offset;
    const HostFrame f = FaceClipFrame(photo, face, 64, pose, 200, 180, 1, 0);
    ASSERT_EQ(f.width, 200);
    ASSERT_EQ(f.height, 180);
    double x = 0, y = 0;
    int n = 0;
    const int bright = static_cast<int>(std::lround(200 * row.gain + row.offset));
    BrightCentroid(f, bright - 5, &x, &y, &n);
    SCOPED_TRACE(row.roll);
    EXPECT_NEAR(x, 100 + row.dx, 0.6);
    EXPECT_NEAR(y, 90 + row.dy, 0.6);
    EXPECT_NEAR(n, 49, 8);  // 4 x 4 at twice the size, less the bilinear rim
    EXPECT_EQ(f.at(100, 90).r, std::lround(50 * row.gain + row.offset));
    EXPECT_EQ(f.at(0, 0).r, 110);  // outside the photograph: mid-gray
  }
}

TEST(FaceClip, NoiseRepeatsPerFrameAndHasItsSpread) {
  const HostFrame photo = MarkedPhoto();
  FaceClipPose pose = FaceClipPoseAt(4, 5, 200, 180);
  EXPECT_NEAR(pose.noise, 6.0, 1e-12);
  const HostFrame a = FaceClipFrame(photo, FaceBox{32, 32, 32}, 64, pose, 200, 180, 7, 3);
  EXPECT_TRUE(a == FaceClipFrame(photo, FaceBox{32, 32, 32}, 64, pose, 200, 180, 7, 3));
  EXPECT_FALSE(a == FaceClipFrame(photo, FaceBox{32, 32, 32}, 64, pose, 200, 180, 7, 4));
  // The flat mid-gray outside the photograph: its spread is the noise's.
  double sum = 0, sq = 0;
  int n = 0;
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 20; ++x) {
      const double v = a.at(x, y).g;
      sum += v;
      sq += v * v;
      ++n;
    }
  }
  const double mean = sum / n, sd = std::sqrt(sq / n - mean * mean);
  EXPECT_NEAR(mean, 110, 0.5);
  EXPECT_NEAR(sd, 6.0, 0.3);
}

TEST(FaceClip, PathStaysInTheFrameAndSpansTheZoomRange) {
  double lo = 10, hi = 0;
  for (int k = 0; k < 41; ++k) {
    const FaceClipPose p = FaceClipPoseAt(k, 41, 640, 480);
    lo = std::min(lo, p.zoom);
    hi = std::max(hi, p.zoom);
    // The face's box (110 px at zoom 1) lies inside the frame.
    const double half = 55 * p.zoom * 1.42;
    EXPECT_GE(p.cx - half, 0) << k;
    EXPECT_LE(p.cx + half, 640) << k;
    EXPECT_GE(p.cy - half, 0) << k;
    EXPECT_LE(p.cy + half, 480) << k;
    EXPECT_LE(std::fabs(p.roll), 10.0) << k;
  }
  EXPECT_NEAR(lo, 0.6, 1e-9);
  EXPECT_NEAR(hi, 1.4, 1e-9);
  // A larger roll keeps the path and zoom, and reaches its bound at a
  // quarter and three quarters of the clip.
  const FaceClipPose a = FaceClipPoseAt(10, 41, 640, 480), b = FaceClipPoseAt(10, 41, 640, 480, 40.0);
  EXPECT_NEAR(b.roll, 40.0, 1e-9);
  EXPECT_NEAR(FaceClipPoseAt(30, 41, 640, 480, 40.0).roll, -40.0, 1e-9);
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(a.cy, b.cy);
  EXPECT_EQ(a.zoom, b.zoom);
}

TEST(PngFile, ReadsWhatWasWrittenAndRefusesOtherFiles) {
  const std::string dir = ::testing::TempDir();
  HostFrame f;
  f.width = 3;
  f.height = 2;
  f.pixels = {{1, 2, 3, 255}, {250, 0, 9, 128}, {7, 7, 7, 0}, {0, 0, 0, 255}, {255, 255, 255, 255}, {9, 8, 7, 6}};
  ASSERT_TRUE(WritePngFile(dir + "/faceclip_rt.png", f));
  HostFrame back;
  ASSERT_TRUE(ReadPngFile(dir + "/faceclip_rt.png", &back));
  EXPECT_TRUE(back == f);
  std::ofstream(dir + "/faceclip_not.png") << "not a png";
  EXPECT_FALSE(ReadPngFile(dir + "/faceclip_not.png", &back));
  EXPECT_FALSE(ReadPngFile(dir + "/faceclip_absent.png", &back));
  EXPECT_TRUE(back == f);  // untouched by the failures
  std::remove((dir + "/faceclip_rt.png").c_str());
  std::remove((dir + "/faceclip_not.png").c_str());
}

}  // namespace
}  // namespace host
