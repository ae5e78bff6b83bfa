// The OpenCV side of rectfeature_bench, apart from the library's headers:
// OpenCV declares its own int64, which differs from the library's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

// cv::integral of a gray image into CV_32S sums of (w + 1) x (h + 1) with
// the leading zero row and column.
void RectBenchIntegral(const uint8_t* srcA, int wA, int hA, int32_t* sumA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat sums(hA + 1, wA + 1, CV_32SC1, sumA);
  cv::integral(source, sums, CV_32S);
}
