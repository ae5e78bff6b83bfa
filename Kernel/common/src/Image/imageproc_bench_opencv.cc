// The OpenCV side of imageproc_bench, apart from the library's headers:
// OpenCV declares its own int64, which differs from the library's. One
// thread, as the library runs.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

void ImageProcBenchSingleThread() { cv::setNumThreads(1); }

// cv::warpAffine of a gray image into a w x h patch, bilinear, replicated
// border; matA is the 2 x 3 map from source to destination.
void ImageProcBenchWarp(const uint8_t* srcA, int swA, int shA, uint8_t* dstA, int dwA, int dhA, const double* matA) {
  const cv::Mat source(shA, swA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat target(dhA, dwA, CV_8UC1, dstA);
  const cv::Mat map(2, 3, CV_64FC1, const_cast<double*>(matA));
  cv::warpAffine(source, target, map, cv::Size(dwA, dhA), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
}

void ImageProcBenchEqualize(const uint8_t* srcA, int wA, int hA, uint8_t* dstA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat target(hA, wA, CV_8UC1, dstA);
  cv::equalizeHist(source, target);
}

// RGB to YUV (full-size planes) and the chroma at half size by INTER_AREA.
void ImageProcBenchYuvHalf(const uint8_t* rgbA, int wA, int hA, uint8_t* yuvA, uint8_t* halfA) {
  const cv::Mat source(hA, wA, CV_8UC3, const_cast<uint8_t*>(rgbA));
  cv::Mat yuv(hA, wA, CV_8UC3, yuvA);
  cv::cvtColor(source, yuv, cv::COLOR_RGB2YUV);
  cv::Mat half((hA + 1) / 2, (wA + 1) / 2, CV_8UC3, halfA);
  cv::resize(yuv, half, half.size(), 0, 0, cv::INTER_AREA);
}
