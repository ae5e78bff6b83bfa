// The OpenCV side of colourcascade_bench, apart from the library's headers:
// OpenCV declares its own int64, which differs from the library's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

// The 3-channel frame resized to outW x outH (bilinear when enlarging or
// keeping the size, area averaging when shrinking), then its integral with
// squared sums, as the colour image and its two integral images are made.
void ColourBenchResizeIntegral(const uint8_t* srcA, int wA, int hA, int outWA, int outHA, bool areaA) {
  const cv::Mat source(hA, wA, CV_8UC3, const_cast<uint8_t*>(srcA));
  static thread_local cv::Mat resized, sums, squares;
  cv::resize(source, resized, cv::Size(outWA, outHA), 0, 0, areaA ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::integral(resized, sums, squares, CV_32S, CV_64F);
}
