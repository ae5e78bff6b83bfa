// Bilinear and box scaling against OpenCV's resize (an independent
// implementation, used here only as a yardstick). The filters differ in
// details (OpenCV centres enlarging samples where ours aligns the corners,
// rounds where ours truncates, and weights partial pixels at box edges), so
// the comparison is within the tolerances stated below, on smooth pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "yuv/cpu_id.h"
#include "yuv/scale.h"

namespace yuv {
namespace {

cv::Mat SmoothARGB(int w, int h) {
  cv::Mat m(h, w, CV_8UC4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        m.at<cv::Vec4b>(y, x)[c] = static_cast<uint8_t>(
            std::lround(128 + 100 * std::sin(0.008 * x * (c + 1) + 0.006 * y * (4 - c))));
      }
    }
  }
  return m;
}

struct Diff {
  double mean;
  int max;
};

Diff Compare(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat d;
  cv::absdiff(a, b, d);
  double max = 0;
  cv::minMaxLoc(d.reshape(1), nullptr, &max);
  return {cv::mean(d.reshape(1))[0], static_cast<int>(max)};
}

TEST(ScalePeerTest, BilinearAndBoxWithinToleranceOfOpenCV) {
  // Stated tolerances (mean and largest absolute difference per channel):
  // the ARGB filter weighs neighbours 127 - f : f (a white pixel becomes 253)
  // and the SIMD plane filter does the same, so filtered outputs sit up to
  // about 2 below OpenCV's; ARGB box filtering averages areas only at whole
  // even steps and elsewhere samples bilinearly from an uncentred start, so
  // its peer at 1280 -> 300 is INTER_LINEAR with a wider margin.
  struct Case {
    int sw, sh, dw, dh;
    FilterMode filter;
    int cv_argb, cv_plane;
    double argb_mean;
    int argb_max;
    double plane_mean;
    int plane_max;
  } cases[] = {
      {1280, 720, 640, 360, kFilterBilinear, cv::INTER_LINEAR, cv::INTER_LINEAR, 0.6, 2, 0.6, 2},
      {1280, 720, 500, 300, kFilterBilinear, cv::INTER_LINEAR, cv::INTER_LINEAR, 2.0, 5, 2.0, 5},
      // Enlarging: corner alignment against centre alignment.
      {640, 480, 1280, 720, kFilterBilinear, cv::INTER_LINEAR, cv::INTER_LINEAR, 2.0, 5, 2.0, 5},
      // Box against area averaging (the SIMD pavg steps round up).
      {1280, 720, 320, 180, kFilterBox, cv::INTER_AREA, cv::INTER_AREA, 1.3, 3, 1.3, 3},
      {1280, 720, 300, 170, kFilterBox, cv::INTER_LINEAR, cv::INTER_AREA, 4.5, 10, 1.5, 5},
  };
  for (int tier : {0, -1}) {
    RestrictCpuFlags(tier);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.sw) + "->" + std::to_string(c.dw) + " f" +
                   std::to_string(c.filter) + (tier ? " simd" : " plain"));
      const cv::Mat src = SmoothARGB(c.sw, c.sh);
      cv::Mat ours(c.dh, c.dw, CV_8UC4), theirs;
      ASSERT_EQ(0, ARGBScale(src.data, static_cast<int>(src.step), c.sw, c.sh, ours.data,
                             static_cast<int>(ours.step), c.dw, c.dh, c.filter));
      cv::resize(src, theirs, cv::Size(c.dw, c.dh), 0, 0, c.cv_argb);
      const Diff d = Compare(ours, theirs);
      EXPECT_LE(d.mean, c.argb_mean);
      EXPECT_LE(d.max, c.argb_max);
      // The plane scaler on one channel keeps to the same tolerance.
      cv::Mat plane_src, plane_ref;
      cv::extractChannel(src, plane_src, 1);
      cv::resize(plane_src, plane_ref, cv::Size(c.dw, c.dh), 0, 0, c.cv_plane);
      cv::Mat plane(c.dh, c.dw, CV_8UC1);
      ScalePlane(plane_src.data, static_cast<int>(plane_src.step), c.sw, c.sh, plane.data,
                 static_cast<int>(plane.step), c.dw, c.dh, c.filter);
      const Diff p = Compare(plane, plane_ref);
      EXPECT_LE(p.mean, c.plane_mean);
      EXPECT_LE(p.max, c.plane_max);
    }
  }
  RestrictCpuFlags(-1);
}

}  // namespace
}  // namespace yuv
