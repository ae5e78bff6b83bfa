// The OpenCV side of posedetector_bench, apart from the library's headers
// (OpenCV declares its own int64).
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

// The gray frame resized to outW x outH (bilinear) and its integrals of
// pixels (int32) and squared pixels (double): one scale of a reference
// detector. The tables stay valid until the next call.
void PoseDetectorBenchTables(const uint8_t* srcA, int wA, int hA, int outWA, int outHA, const int32_t** sumsA,
                             const double** squaresA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  static thread_local cv::Mat resized, sums, squares;
  cv::resize(source, resized, cv::Size(outWA, outHA), 0, 0, cv::INTER_LINEAR);
  cv::integral(resized, sums, squares, CV_32S, CV_64F);
  *sumsA = sums.ptr<int32_t>();
  *squaresA = squares.ptr<double>();
}

// The integral of a gray image (int32 cells, row width w + 1).
void PoseDetectorBenchIntegral(const uint8_t* srcA, int wA, int hA, int32_t* sumsA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat sums(hA + 1, wA + 1, CV_32S, sumsA);
  cv::integral(source, sums, CV_32S);
}
