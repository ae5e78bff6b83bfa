// The OpenCV side of posefeature_bench, apart from the library's headers:
// OpenCV declares its own int64, which differs from the library's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

// The gray frame resized to outW x outH (bilinear), then its integral with
// squared sums: one scale of the scanner's ladder.
void PoseBenchResizeIntegral(const uint8_t* srcA, int wA, int hA, int outWA, int outHA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  static thread_local cv::Mat resized, sums, squares;
  cv::resize(source, resized, cv::Size(outWA, outHA), 0, 0, cv::INTER_LINEAR);
  cv::integral(resized, sums, squares, CV_32S, CV_64F);
}

// The frame's integral (int32 cells, row width w + 1) into sumsA.
void PoseBenchIntegral(const uint8_t* srcA, int wA, int hA, int32_t* sumsA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat sums(hA + 1, wA + 1, CV_32S, sumsA);
  cv::integral(source, sums, CV_32S);
}
