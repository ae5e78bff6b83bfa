// The OpenCV side of tessarofacedetector_bench, in a unit of its own: OpenCV
// and the face library both declare a global int64.
#include <chrono>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

// The microseconds of the gray frame's scale pyramid (factor 1.2 down to 24
// pixels) with an integral image per level, on one thread.
double TessaroPeerPyramidMicros(const uint8_t* gray, int width, int height) {
  static std::vector<cv::Mat> levels, sums;
  cv::setNumThreads(1);
  const cv::Mat frame(height, width, CV_8UC1, const_cast<uint8_t*>(gray));
  const auto start = std::chrono::steady_clock::now();
  size_t i = 0;
  cv::Size size = frame.size();
  while (size.width >= 24 && size.height >= 24) {
    if (levels.size() <= i) levels.emplace_back(), sums.emplace_back();
    if (i == 0) {
      levels[0] = frame;
    } else {
      cv::resize(levels[i - 1], levels[i], size, 0, 0, cv::INTER_LINEAR);
    }
    cv::integral(levels[i], sums[i], CV_32S);
    size = cv::Size(static_cast<int>(size.width / 1.2), static_cast<int>(size.height / 1.2));
    ++i;
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}
