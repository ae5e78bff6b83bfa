// The statistics library's decompositions beside Eigen in the same run and
// with the library's floating-point flags: est_svd beside JacobiSVD (thin U
// and V) and the semi-definite eigen driver beside SelfAdjointEigenSolver,
// at n = 3 (the per-frame 3-D alignment, where est_svd should stay within
// 4x of Eigen), 16, 64 and 200 (reported). Eigen is the peer only; it never
// enters the library.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstdint>

#include "Kernel/common/src/Statistics/eigenspace.h"
#include "Kernel/common/src/Statistics/leastsquares.h"
#include "Kernel/common/src/Tensor/floatmat.h"

namespace {

// A fixed pseudo-random matrix with elements in [-0.5, 0.5).
float element(int32 iA, int32 jA) {
  uint32 h = static_cast<uint32>(iA * 7919 + jA * 104729 + 17) * 2654435761u;
  return static_cast<float>(h >> 8) / 16777216.0f - 0.5f;
}

ets_FloatMat ourMatrix(int32 nA) {
  ets_FloatMat m(nA, nA);
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) m[i][j] = element(i, j);
  }
  return m;
}

Eigen::MatrixXf eigenMatrix(int32 nA) {
  Eigen::MatrixXf m(nA, nA);
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) m(i, j) = element(i, j);
  }
  return m;
}

// B^T B: positive semi-definite, as the SVD's own eigen problem.
ets_FloatMat ourGram(int32 nA) {
  ets_FloatMat b = ourMatrix(nA);
  return b.transposed() * b;
}

void BM_EstSvd(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  ets_FloatMat a = ourMatrix(n);
  ets_FloatMat u, v;
  ebs_FloatArr d;
  for (auto _ : state) {
    est_svd(a, u, d, v);
    benchmark::DoNotOptimize(d.data);
  }
}
BENCHMARK(BM_EstSvd)->Arg(3)->Arg(16)->Arg(64)->Arg(200);

void BM_Peer_EigenJacobiSVD(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  Eigen::MatrixXf a = eigenMatrix(n);
  Eigen::JacobiSVD<Eigen::MatrixXf> svd(n, n, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (auto _ : state) {
    svd.compute(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
  }
}
BENCHMARK(BM_Peer_EigenJacobiSVD)->Arg(3)->Arg(16)->Arg(64)->Arg(200);

void BM_EstSemiDefiniteEigenspace(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  const ets_FloatMat a = ourGram(n);
  ets_FloatMat vectors;
  ebs_FloatArr values;
  for (auto _ : state) {
    est_semiDefiniteEigenspace(a, values, vectors, 0, -1);
    benchmark::DoNotOptimize(values.data);
  }
}
BENCHMARK(BM_EstSemiDefiniteEigenspace)->Arg(3)->Arg(16)->Arg(64)->Arg(200);

void BM_Peer_EigenSelfAdjointEigenSolver(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  Eigen::MatrixXf b = eigenMatrix(n);
  Eigen::MatrixXf a = b.transpose() * b;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> solver(n);
  for (auto _ : state) {
    solver.compute(a, Eigen::ComputeEigenvectors);
    benchmark::DoNotOptimize(solver.eigenvalues().data());
  }
}
BENCHMARK(BM_Peer_EigenSelfAdjointEigenSolver)->Arg(3)->Arg(16)->Arg(64)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
