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

// The same for a colour image of three bytes a pixel.
void ImageBenchResizeColour(const uint8_t* srcA, int swA, int shA, uint8_t* dstA, int dwA, int dhA, bool areaA) {
  const cv::Mat source(shA, swA, CV_8UC3, const_cast<uint8_t*>(srcA));
  cv::Mat target(dhA, dwA, CV_8UC3, dstA);
  cv::resize(source, target, cv::Size(dwA, dhA), 0, 0, areaA ? cv::INTER_AREA : cv::INTER_LINEAR);
}

// cv::sepFilter2D of a float image with one kernel both ways, zero borders
// (correlation, as the library's convolution).
void ImageBenchSepFilter(const float* srcA, int wA, int hA, float* dstA, const float* kernelA, int tapsA) {
  const cv::Mat source(hA, wA, CV_32FC1, const_cast<float*>(srcA));
  cv::Mat target(hA, wA, CV_32FC1, dstA);
  const cv::Mat kernel(1, tapsA, CV_32FC1, const_cast<float*>(kernelA));
  cv::sepFilter2D(source, target, CV_32F, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
}

// levelsA - 1 cv::pyrDown steps of a gray (channelsA 1) or colour (3) image
// into the caller's buffers (each level half the size of the one before).
void ImageBenchPyrDown(const uint8_t* srcA, int wA, int hA, int channelsA, uint8_t* const* levelsA, int depthA) {
  const int type = channelsA == 3 ? CV_8UC3 : CV_8UC1;
  cv::Mat previous(hA, wA, type, const_cast<uint8_t*>(srcA));
  for (int i = 1; i < depthA; ++i) {
    cv::Mat next(hA >> i, wA >> i, type, levelsA[i]);
    cv::pyrDown(previous, next, next.size());
    previous = next;
  }
}
