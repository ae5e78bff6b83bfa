// The bit-quantised dot product and the affine point transforms beside
// Eigen, in the same run and with the library's float flags: CompactVec *
// FloatVec at 4, 5, 6, 8 and 16 bits beside Eigen's float dot of the decoded
// values; the quantised matrix map of 256 x 1024 at 8 bits beside a
// MatrixXf of the decoded rows times a vector; the 2-D transform over the points of a 640x480 grid beside
// Affine2f; the 3-D transform on one point beside Affine3f. Linked into
// tensor_bench (its main is in tensor_bench.cc).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>

#include <cmath>
#include <vector>

#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

ets_FloatVec waveVector(int32 nA, float phaseA) {
  ets_FloatVec v;
  v.size(nA);
  for (int32 i = 0; i < nA; ++i) v[i] = std::sin(0.37f * static_cast<float>(i) + phaseA);
  return v;
}

void BM_CompactVecTimesFloatVec(benchmark::State& state) {
  ets_init();
  int32 bits = static_cast<int32>(state.range(0));
  int32 n = static_cast<int32>(state.range(1));
  ets_CompactVec c(waveVector(n, 0.1f), bits);
  ets_FloatVec y = waveVector(n, 1.3f);
  for (auto _ : state) benchmark::DoNotOptimize(c * y);
}

void BM_Peer_EigenDotOfDecoded(benchmark::State& state) {
  ets_init();
  int32 bits = static_cast<int32>(state.range(0));
  int32 n = static_cast<int32>(state.range(1));
  ets_FloatVec decoded;
  ets_CompactVec(waveVector(n, 0.1f), bits).decode(decoded);
  ets_FloatVec y = waveVector(n, 1.3f);
  Eigen::Map<const Eigen::VectorXf> a(decoded.data, n), b(y.data, n);
  for (auto _ : state) benchmark::DoNotOptimize(a.dot(b));
}

void compactArgs(benchmark::internal::Benchmark* bA) {
  for (int bits : {4, 5, 6, 8, 16}) {
    for (int n : {128, 1024, 8192}) bA->Args({bits, n});
  }
}
BENCHMARK(BM_CompactVecTimesFloatVec)->Apply(compactArgs);

// The same through the portable loops (the kernels' tier restricted for the
// run), to show what the SIMD kernels gain.
void BM_CompactVecTimesFloatVecPortable(benchmark::State& state) {
  const int32 best = ets_compactSimdTier();
  ets_restrictCompactSimdTier(0);
  BM_CompactVecTimesFloatVec(state);
  ets_restrictCompactSimdTier(best);
}
BENCHMARK(BM_CompactVecTimesFloatVecPortable)->Args({5, 8192})->Args({8, 8192});
BENCHMARK(BM_Peer_EigenDotOfDecoded)->Apply(compactArgs);

// Rows of phase-shifted waves: every row full width, offsets 0.
ets_CompactMat waveMatrix(int32 heightA, int32 widthA, int32 bitsA) {
  ets_FloatVecArr rows;
  rows.size(heightA);
  for (int32 r = 0; r < heightA; ++r) rows[r] = waveVector(widthA, 0.01f * static_cast<float>(r));
  return ets_CompactMat(rows, bitsA);
}

void BM_CompactMatMap(benchmark::State& state) {
  ets_init();
  int32 height = static_cast<int32>(state.range(0)), width = static_cast<int32>(state.range(1));
  ets_CompactMat m = waveMatrix(height, width, 8);
  ets_FloatVec in = waveVector(width, 1.3f), out;
  for (auto _ : state) {
    m.map(in, out);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_CompactMatMap)->Args({256, 1024});

void BM_Peer_EigenMatrixXfTimesDecoded(benchmark::State& state) {
  ets_init();
  int32 height = static_cast<int32>(state.range(0)), width = static_cast<int32>(state.range(1));
  ets_CompactMat m = waveMatrix(height, width, 8);
  Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> dense(height, width);
  ets_FloatVec row;
  for (int32 r = 0; r < height; ++r) {
    m.row(r).decode(row);
    for (int32 c = 0; c < width; ++c) dense(r, c) = row[c];
  }
  ets_FloatVec in = waveVector(width, 1.3f);
  Eigen::Map<const Eigen::VectorXf> v(in.data, width);
  Eigen::VectorXf out(height);
  for (auto _ : state) {
    out.noalias() = dense * v;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Peer_EigenMatrixXfTimesDecoded)->Args({256, 1024});

const int32 kWidth = 640, kHeight = 480;

void BM_Float2DAltMapGrid(benchmark::State& state) {
  ets_init();
  ets_Float2DAlt alt;
  alt.setScaledRotation(1.1f, 0.3f, ets_Float2DVec(320, 240));
  std::vector<ets_Float2DVec> out(kWidth * kHeight);
  for (auto _ : state) {
    ets_Float2DVec* o = out.data();
    for (int32 y = 0; y < kHeight; ++y) {
      for (int32 x = 0; x < kWidth; ++x) *o++ = alt * ets_Float2DVec(static_cast<float>(x), static_cast<float>(y));
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Float2DAltMapGrid);

void BM_Peer_Affine2fGrid(benchmark::State& state) {
  Eigen::Affine2f alt = Eigen::Translation2f(320, 240) * Eigen::Rotation2Df(0.3f) * Eigen::Scaling(1.1f) *
                        Eigen::Translation2f(-320, -240);
  std::vector<Eigen::Vector2f> out(kWidth * kHeight);
  for (auto _ : state) {
    Eigen::Vector2f* o = out.data();
    for (int32 y = 0; y < kHeight; ++y) {
      for (int32 x = 0; x < kWidth; ++x) *o++ = alt * Eigen::Vector2f(static_cast<float>(x), static_cast<float>(y));
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Peer_Affine2fGrid);

void BM_Float3DAltTimesVector(benchmark::State& state) {
  ets_init();
  ets_Float3DAlt alt;
  alt.setRotation(ets_Float3DVec(0.3f, -0.2f, 0.9f), ets_Float3DVec(1, 2, 3));
  ets_Float3DVec p(0.5f, -1.5f, 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    ets_Float3DVec q = alt * p;
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_Float3DAltTimesVector);

void BM_Peer_Affine3fTimesVector(benchmark::State& state) {
  Eigen::Affine3f alt = Eigen::Translation3f(1, 2, 3) * Eigen::AngleAxisf(1.0f, Eigen::Vector3f(0.3f, -0.2f, 0.9f).normalized());
  Eigen::Vector3f p(0.5f, -1.5f, 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    Eigen::Vector3f q = alt * p;
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_Peer_Affine3fTimesVector);

}  // namespace
