// The dense matrices' hot paths beside Eigen in the same run and with the
// same compiler flags: matrix-vector and matrix-matrix products beside a
// row-major MatrixXf, float and double solve and inverse (elimination with
// full pivoting) beside FullPivLU, and the Jacobi eigen-decomposition beside
// SelfAdjointEigenSolver (reported only: different algorithms).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstdint>

#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Every benchmark builds its matrix outside the timed loop from the same element function, so both
// libraries work on equal values at equal sizes. The benchmark argument arrives as state.range(0)
// and is the side of a square matrix. Results pass through DoNotOptimize, which keeps the compiler
// from dropping the work. The Eigen types are row-major because Eigen's default is column-major.
typedef Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RowMatrixXf;
typedef Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RowMatrixXd;

// A fixed, well-conditioned matrix: pseudo-random elements plus a dominant
// diagonal (symmetric when asked, for the eigen-decompositions).
double element(int32 iA, int32 jA, int32 nA, bool symmetricA) {
  // Below the diagonal the mirrored element is returned, so (3, 1) gives the value of (1, 3). The
  // swapped call has its column above its row and passes false, so it recurses no further.
  if (symmetricA && jA < iA) return element(jA, iA, nA, false);
  // The index sum is formed in signed int32 and stays near 115 million for side 1024; much larger
  // sides could overflow it. The multiplication is unsigned and may wrap.
  uint32 h = static_cast<uint32>(iA * 7919 + jA * 104729 + 17) * 2654435761u;
  // The upper 24 bits divided by 2^24 lie in [0, 1), so elements lie in [-0.5, 0.5) and diagonal
  // ones are at least nA - 0.5. For side 8 that is 7.5 against at most 3.5 for the rest of the
  // row, which makes the matrix invertible.
  return static_cast<double>(h >> 8) / 16777216.0 - 0.5 + (iA == jA ? nA : 0);
}

template <class Mat>
Mat ourMatrix(int32 nA, bool symmetricA) {
  Mat m(nA, nA);
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) m[i][j] = element(i, j, nA, symmetricA);
  }
  return m;
}

// Must fill its matrix exactly as ourMatrix does, or the paired timings would no longer concern
// the same input.
template <class EigenMat>
EigenMat eigenMatrix(int32 nA, bool symmetricA) {
  EigenMat m(nA, nA);
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) m(i, j) = static_cast<typename EigenMat::Scalar>(element(i, j, nA, symmetricA));
  }
  return m;
}

void BM_FloatMatTimesVector(benchmark::State& state) {
  // Google Benchmark may call this function several times while it settles the iteration count, so
  // ets_init runs repeatedly in one process, always outside the timed loop.
  ets_init();
  int32 n = static_cast<int32>(state.range(0));
  ets_FloatMat m = ourMatrix<ets_FloatMat>(n, false);
  ets_FloatVec v = m.column(0);
  for (auto _ : state) benchmark::DoNotOptimize(m * v);
}
BENCHMARK(BM_FloatMatTimesVector)->Arg(64)->Arg(256);

// A band of 9 diagonals, mapped by the sparse matrix over its spans and by
// the dense matrix over whole rows (reported side by side).
ets_FloatMat bandMatrix(int32 nA) {
  ets_FloatMat m = ourMatrix<ets_FloatMat>(nA, false);
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) {
      // Keeps columns i - 4 to i + 4, at most nine a row; row 0 keeps only columns 0 to 4.
      if (j < i - 4 || j > i + 4) m[i][j] = 0;
    }
  }
  return m;
}

template <class Mat>
void mapBandBench(benchmark::State& state) {
  ets_init();
  Mat m;
  // For the sparse matrix this assignment trims each row to its span; for the dense one the zeros
  // stay stored and are multiplied.
  m = bandMatrix(static_cast<int32>(state.range(0)));
  // The matrix is square, so a column has the length map expects. out is reused over the passes.
  ets_FloatVec in = m.column(0), out;
  for (auto _ : state) {
    m.map(in, out);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(mapBandBench<ets_SparseMat>)->Name("BM_SparseMatMapBand")->Arg(256)->Arg(1024);
BENCHMARK(mapBandBench<ets_FloatMat>)->Name("BM_FloatMatMapBand")->Arg(256)->Arg(1024);

void BM_Peer_EigenMatrixXfTimesVector(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  RowMatrixXf m = eigenMatrix<RowMatrixXf>(n, false);
  Eigen::VectorXf v = m.col(0);
  Eigen::VectorXf out(n);
  for (auto _ : state) {
    // noalias lets Eigen write directly into out without a temporary, which is valid only because
    // out is neither m nor v.
    out.noalias() = m * v;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Peer_EigenMatrixXfTimesVector)->Arg(64)->Arg(256);

void BM_FloatMatTimesFloatMat(benchmark::State& state) {
  ets_init();
  int32 n = static_cast<int32>(state.range(0));
  ets_FloatMat m = ourMatrix<ets_FloatMat>(n, false);
  for (auto _ : state) benchmark::DoNotOptimize(m * m);
}
BENCHMARK(BM_FloatMatTimesFloatMat)->Arg(64);

void BM_Peer_EigenMatrixXfTimesMatrixXf(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  RowMatrixXf m = eigenMatrix<RowMatrixXf>(n, false);
  RowMatrixXf out(n, n);
  for (auto _ : state) {
    out.noalias() = m * m;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Peer_EigenMatrixXfTimesMatrixXf)->Arg(64);

template <class Mat, class Vec>
void solveBench(benchmark::State& state) {
  ets_init();
  int32 n = static_cast<int32>(state.range(0));
  Mat m = ourMatrix<Mat>(n, false);
  // With the first column as right-hand side the exact solution is (1, 0, 0, ...).
  Vec b = m.column(0);
  bool ok = false;
  for (auto _ : state) benchmark::DoNotOptimize(m.solve(b, &ok));
}

template <class Mat>
void inverseBench(benchmark::State& state) {
  ets_init();
  int32 n = static_cast<int32>(state.range(0));
  Mat m = ourMatrix<Mat>(n, false);
  bool ok = false;
  for (auto _ : state) benchmark::DoNotOptimize(m.inverse(&ok));
}

template <class EigenMat>
void peerSolveBench(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  EigenMat m = eigenMatrix<EigenMat>(n, false);
  typedef Eigen::Matrix<typename EigenMat::Scalar, Eigen::Dynamic, 1> Vector;
  Vector b = m.col(0);
  for (auto _ : state) {
    // The factorisation is inside the loop because the solve it is compared with eliminates in
    // each call too. Assigning to a Vector forces the evaluation, as Eigen's solve only returns an
    // expression.
    Vector x = m.fullPivLu().solve(b);
    benchmark::DoNotOptimize(x.data());
  }
}

template <class EigenMat>
void peerInverseBench(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  EigenMat m = eigenMatrix<EigenMat>(n, false);
  for (auto _ : state) {
    // Storing into a matrix forces the inverse to be computed; inverse() alone yields an
    // unevaluated expression.
    EigenMat inv = m.fullPivLu().inverse();
    benchmark::DoNotOptimize(inv.data());
  }
}

BENCHMARK(solveBench<ets_FloatMat, ets_FloatVec>)->Name("BM_FloatMatSolve")->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(peerSolveBench<RowMatrixXf>)->Name("BM_Peer_FullPivLuSolveFloat")->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(solveBench<ets_DoubleMat, ets_DoubleVec>)->Name("BM_DoubleMatSolve")->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(peerSolveBench<RowMatrixXd>)->Name("BM_Peer_FullPivLuSolveDouble")->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(inverseBench<ets_FloatMat>)->Name("BM_FloatMatInverse")->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(peerInverseBench<RowMatrixXf>)->Name("BM_Peer_FullPivLuInverseFloat")->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(inverseBench<ets_DoubleMat>)->Name("BM_DoubleMatInverse")->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(peerInverseBench<RowMatrixXd>)->Name("BM_Peer_FullPivLuInverseDouble")->Arg(8)->Arg(32)->Arg(64);

template <class Mat, class Arr>
void jacobiBench(benchmark::State& state) {
  ets_init();
  int32 n = static_cast<int32>(state.range(0));
  // The symmetric form is required here, as in the peer: Eigen's solver reads only one triangle
  // and assumes the other mirrors it.
  Mat m = ourMatrix<Mat>(n, true);
  Mat v;
  Arr d;
  for (auto _ : state) {
    m.extractOrthonormalEigenspace(v, d);
    benchmark::DoNotOptimize(d.data);
  }
}

template <class EigenMat>
void peerEigenBench(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  EigenMat m = eigenMatrix<EigenMat>(n, true);
  for (auto _ : state) {
    // The constructor does the whole decomposition, eigenvectors included by default, so it has to
    // stand inside the loop.
    Eigen::SelfAdjointEigenSolver<EigenMat> solver(m);
    benchmark::DoNotOptimize(solver.eigenvalues().data());
  }
}

BENCHMARK(jacobiBench<ets_FloatMat, ebs_FloatArr>)->Name("BM_FloatMatJacobi")->Arg(16)->Arg(64);
BENCHMARK(peerEigenBench<RowMatrixXf>)->Name("BM_Peer_SelfAdjointEigenSolverFloat")->Arg(16)->Arg(64);
BENCHMARK(jacobiBench<ets_DoubleMat, ebs_DoubleArr>)->Name("BM_DoubleMatJacobi")->Arg(16)->Arg(64);
BENCHMARK(peerEigenBench<RowMatrixXd>)->Name("BM_Peer_SelfAdjointEigenSolverDouble")->Arg(16)->Arg(64);

}  // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
