// The typed arrays' and image routines' hot paths beside their peers:
// the colour cascade's integral images beside cv::integral, the pre filter
// beside cv::sepFilter2D with the same kernel (both in cvpeers_bench.cc,
// built where OpenCV is installed), reading a million floats from a
// binary stream beside memcpy, and reading a stored integer association of
// 100,000 names (linear after the sort, not quadratic in the entries).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/cascadeimage.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/prefilter.h"


// Shared with the OpenCV peers (cvpeers_bench.cc), which cannot include the
// library's headers: OpenCV declares int64 differently.
std::vector<unsigned char> facelibBenchNoise(size_t sizeA) {
  std::vector<unsigned char> bytes(sizeA);
  uint32 x = 12345;
  for (unsigned char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 24);
  }
  return bytes;
}

namespace {

const int kPatch = 128;

void BM_IntegralYRGB_128(benchmark::State& state) {
  std::vector<uint8> rgb = facelibBenchNoise(kPatch * kPatch * 3);
  std::vector<int32> lin((kPatch + 1) * (kPatch + 1) * 4), sqr(lin.size());
  for (auto _ : state) {
    vcf_integralYRGB(rgb.data(), kPatch, kPatch, kPatch, lin.data(), sqr.data());
    benchmark::DoNotOptimize(lin.data());
  }
}
BENCHMARK(BM_IntegralYRGB_128);

const int kWidth = 640, kHeight = 480;

void BM_PreFilter_640x480(benchmark::State& state) {
  std::vector<uint8> src = facelibBenchNoise(kWidth * kHeight), dst(src.size());
  for (auto _ : state) {
    vpf_preFilter(src.data(), kWidth, kHeight, kWidth, dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_PreFilter_640x480);


const int kFloats = 1000000;

void BM_ReadFloatArrBinary_1e6(benchmark::State& state) {
  ebs_init();
  ebs_FloatArr arr;
  arr.size(kFloats);
  for (int32 i = 0; i < kFloats; ++i) arr[i] = static_cast<float>(i) * 0.5f;
  esm_OutMemStream out(esm_IO_BINARY);
  arr.write(out);
  std::vector<uint8> bytes(static_cast<const uint8*>(out.data()), static_cast<const uint8*>(out.data()) + out.size());
  ebs_FloatArr back;
  for (auto _ : state) {
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
    back.read(in);
    benchmark::DoNotOptimize(back.data);
  }
}
BENCHMARK(BM_ReadFloatArrBinary_1e6);

void BM_Peer_memcpy_1e6Floats(benchmark::State& state) {
  std::vector<float> src(kFloats, 0.5f), dst(kFloats);
  for (auto _ : state) {
    memcpy(dst.data(), src.data(), sizeof(float) * kFloats);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_Peer_memcpy_1e6Floats);

// The names in falling text order, so that every entry sorts before all read
// so far.
void BM_ReadIntAssocBinary_1e5(benchmark::State& state) {
  ebs_init();
  const int32 n = 100000;
  std::string body;
  body.append("\x00\x00\x10\x00\x00\x00", 6);
  body.append(reinterpret_cast<const char*>(&n), 4);
  for (int32 i = 0; i < n; ++i) {
    char name[16];
    int length = snprintf(name, sizeof(name), "n%07d\n", n - i);
    body.append(name, static_cast<size_t>(length));
    body.append(reinterpret_cast<const char*>(&i), 4);
  }
  ebs_IntAssoc back;
  for (auto _ : state) {
    esm_InMemStream in(body.data(), static_cast<int64>(body.size()), esm_IO_BINARY);
    back.read(in);
    benchmark::DoNotOptimize(back.size());
  }
}
BENCHMARK(BM_ReadIntAssocBinary_1e5);

}  // namespace
