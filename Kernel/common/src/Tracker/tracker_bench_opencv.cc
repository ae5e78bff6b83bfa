// The OpenCV side of tracker_bench, apart from the library's headers:
// OpenCV declares its own int64, which differs from the library's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <vector>

// The frame warped into a 64 x 64 work image (bilinear) by the 2 x 3
// matrix m.
void TrackerBenchWarp(const uint8_t* srcA, int wA, int hA, const double* mA, uint8_t* outA) {
  const cv::Mat source(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  cv::Mat out(64, 64, CV_8UC1, outA);
  const cv::Mat m(2, 3, CV_64F, const_cast<double*>(mA));
  cv::warpAffine(source, out, m, cv::Size(64, 64), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
}

// The dense peer of the flow: the warp, then 24 complex Gabor kernels (3
// wavelengths x 8 directions, real and imaginary parts) by filter2D.
void TrackerBenchDenseGabor(const uint8_t* srcA, int wA, int hA, const double* mA, float* sinkA) {
  static thread_local std::vector<cv::Mat> kernels;
  if (kernels.empty()) {
    for (int level = 0; level < 3; ++level) {
      for (int dir = 0; dir < 8; ++dir) {
        double lambda = 4.0 * (1 << level), theta = dir * CV_PI / 8;
        for (double psi : {0.0, CV_PI / 2}) {
          kernels.push_back(cv::getGaborKernel(cv::Size(15, 15), 0.5 * lambda, theta, lambda, 1.0, psi, CV_32F));
        }
      }
    }
  }
  static thread_local cv::Mat work(64, 64, CV_8UC1), workF, response;
  TrackerBenchWarp(srcA, wA, hA, mA, work.data);
  work.convertTo(workF, CV_32F);
  float sum = 0;
  for (const cv::Mat& k : kernels) {
    cv::filter2D(workF, response, CV_32F, k);
    sum += response.at<float>(32, 32);
  }
  *sinkA = sum;
}
