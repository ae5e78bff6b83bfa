// The OpenCV side of bitfeature_bench, apart from the library's headers
// (OpenCV declares its own int64): the bit image of one scale as OpenCV
// would make it, a linear cv::resize, two unnormalised CV_32S box filters
// with zero borders and a cv::compare of the scaled sums.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

// Returns the number of set bits, so that nothing is optimised away.
int BitBenchOpenCvBits(const uint8_t* srcA, int wA, int hA, int dwA, int dhA, int outerA, int innerA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat scaled;
  cv::resize(source, scaled, cv::Size(dwA, dhA), 0, 0, cv::INTER_LINEAR);
  const int D = 2 * outerA + 1, d = 2 * innerA + 1;
  cv::Mat outer, inner, mask;
  cv::boxFilter(scaled, outer, CV_32S, cv::Size(D, D), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
  cv::boxFilter(scaled, inner, CV_32S, cv::Size(d, d), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
  outer *= d * d;
  inner *= D * D;
  cv::compare(outer, inner, mask, cv::CMP_LT);
  return cv::countNonZero(mask);
}
