// The OpenCV side of learnedfeature_bench, apart from the library's headers:
// OpenCV declares its own int64, which differs from the library's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

// cv::integral of a gray image into (w + 1) x (h + 1) CV_32S sums and CV_64F
// squared sums (OpenCV has no 32-bit integer squared table), with the
// leading zero row and column.
void LfBenchIntegral(const uint8_t* srcA, int wA, int hA, int32_t* sumA, double* sqrA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat sums(hA + 1, wA + 1, CV_32SC1, sumA);
  cv::Mat squares(hA + 1, wA + 1, CV_64FC1, sqrA);
  cv::integral(source, sums, squares, CV_32S, CV_64F);
}
