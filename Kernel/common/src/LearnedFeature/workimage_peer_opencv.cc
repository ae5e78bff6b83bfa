// The OpenCV side of workimage_peer_test, apart from the library's headers:
// OpenCV declares its own int64, which differs from the library's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>

// srcA (wA x hA, rows packed) resized by cv::resize with INTER_LINEAR by
// the factor 1 / scaleA on both axes (not by a target size, whose ratio
// would differ from the scale), on one thread; the top-left dwA x dhA
// pixels of the result go to dstA (rows packed). False when the result is
// smaller.
bool LfPeerResize(const uint8_t* srcA, int wA, int hA, double scaleA, uint8_t* dstA, int dwA, int dhA) {
  cv::setNumThreads(1);
  const cv::Mat src(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat dst;
  cv::resize(src, dst, cv::Size(), 1.0 / scaleA, 1.0 / scaleA, cv::INTER_LINEAR);
  if (dst.cols < dwA || dst.rows < dhA) return false;
  for (int y = 0; y < dhA; ++y) {
    for (int x = 0; x < dwA; ++x) dstA[y * dwA + x] = dst.at<uint8_t>(y, x);
  }
  return true;
}
