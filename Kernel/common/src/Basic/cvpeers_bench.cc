// OpenCV's peers of the face library's image routines, on the same sizes and
// data as arrays_bench.cc. Kept apart from the library's headers: OpenCV
// declares int64 and uint64 with other types.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <vector>

std::vector<unsigned char> facelibBenchNoise(size_t sizeA);

namespace {

const int kPatch = 128;
const int kWidth = 640, kHeight = 480;

void BM_Peer_cvIntegral_128(benchmark::State& state) {
  std::vector<unsigned char> rgb = facelibBenchNoise(kPatch * kPatch * 3);
  cv::Mat src(kPatch, kPatch, CV_8UC3, rgb.data()), sum, sqsum;
  for (auto _ : state) {
    cv::integral(src, sum, sqsum, CV_32S, CV_64F);
    benchmark::DoNotOptimize(sum.data);
  }
}
BENCHMARK(BM_Peer_cvIntegral_128);

void BM_Peer_cvSepFilter2D_640x480(benchmark::State& state) {
  std::vector<unsigned char> bytes = facelibBenchNoise(kWidth * kHeight);
  cv::Mat src(kHeight, kWidth, CV_8UC1, bytes.data()), dst;
  cv::Mat kernel = (cv::Mat_<float>(1, 5) << -0.125f, 0.25f, 0.75f, 0.25f, -0.125f);
  for (auto _ : state) {
    cv::sepFilter2D(src, dst, CV_8U, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(dst.data);
  }
}
BENCHMARK(BM_Peer_cvSepFilter2D_640x480);

}  // namespace
