// The OpenCV side of image_bench, apart from the library's headers: OpenCV
// declares its own int64, which differs from the library's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

// One cv::resize of a gray image, INTER_AREA (areaA) or INTER_LINEAR.
void ImageBenchResize(const uint8_t* srcA, int swA, int shA, uint8_t* dstA, int dwA, int dhA, bool areaA) {
  const cv::Mat source(shA, swA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat target(dhA, dwA, CV_8UC1, dstA);
  cv::resize(source, target, cv::Size(dwA, dhA), 0, 0, areaA ? cv::INTER_AREA : cv::INTER_LINEAR);
}
