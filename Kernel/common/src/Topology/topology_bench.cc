// The per-frame topology fit beside Eigen: the working-copy fit of a 34-node
// topology to 17 detected nodes, isotropic (as the landmarker model stores
// it) and full, and Eigen's FullPivLU solving the same systems (assembled by
// the library in both, so the difference is the solver). The renderer is
// only reported: 100 triangles into 256 x 256.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cmath>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/topologyfit.h"
#include "Kernel/common/src/Topology/topologylib.h"

namespace {

const int32 kNodes = 34;

vtp_Topology landmarkerLike() {
  vtp_Topology t;
  for (int32 k = 0; k < kNodes; ++k) t.idArrE.append(k < 7 ? k : 200 + k);
  t.posVecE.size(3 * kNodes);
  for (int32 k = 0; k < kNodes; ++k) {
    const double a = 0.37 * k, b = 0.4 + 1.1 * ((k * 7) % kNodes) / kNodes;
    t.posVecE[3 * k] = static_cast<float>(40 * std::cos(a) * std::sin(b));
    t.posVecE[3 * k + 1] = static_cast<float>(55 * std::sin(a) * std::sin(b));
    t.posVecE[3 * k + 2] = static_cast<float>(30 * std::cos(b));
  }
  t.precVecE.size(3 * kNodes * (kNodes - 1));
  t.precVecE.fill(0.0f);
  for (int32 k = 0; k < kNodes * (kNodes - 1) / 2; ++k) {
    const float w = 0.002f + 0.0005f * static_cast<float>(k % 7);
    t.precVecE[6 * k] = t.precVecE[6 * k + 3] = t.precVecE[6 * k + 5] = w;
  }
  return t;
}

vtp_Detection detected(const vtp_Topology& tA) {
  vtp_Detection d;
  d.init(tA.idArrE);
  for (int32 k = 0; k < kNodes; k += 2) {
    d.addPrecision(k, tA.posVecE[3 * k] * 1.2f + 3, tA.posVecE[3 * k + 1] * 1.1f - 2, 0.5f, 0.1f, 0.6f);
  }
  return d;
}

void fitBench(benchmark::State& stateA, bool isotropicA) {
  vtp_init();
  vtp_TopologyFit fit;
  fit.topologyE.assign(landmarkerLike());
  fit.isotropicFitE = isotropicA;
  const vtp_Detection d = detected(landmarkerLike());
  ets_Float3DMat rigid;
  ets_FloatVec p;
  for (auto _ : stateA) benchmark::DoNotOptimize(fit.fit(d, rigid, p));
}

void BM_WorkingFitIsotropic(benchmark::State& state) { fitBench(state, true); }
BENCHMARK(BM_WorkingFitIsotropic);

void BM_WorkingFitFull(benchmark::State& state) { fitBench(state, false); }
BENCHMARK(BM_WorkingFitFull);

// The same two systems solved by Eigen: the isotropic n x n inverse applied
// to the five alignment and three positional right-hand sides, and the full
// 3n x 3n solve.
void BM_EigenIsotropic(benchmark::State& state) {
  vtp_init();
  const vtp_Topology t = landmarkerLike();
  const vtp_Detection d = detected(t);
  for (auto _ : state) {
    ets_FloatMat m;
    t.isotropicMat(m);
    d.isotropicMat(m);
    ets_FloatVec x, y, z, dx, dy;
    t.isotropicVec(x, y, z);
    d.isotropicVec(dx, dy);
    Eigen::MatrixXf a(kNodes, kNodes);
    Eigen::MatrixXf rhs(kNodes, 8);
    for (int32 i = 0; i < kNodes; ++i) {
      for (int32 j = 0; j < kNodes; ++j) a(i, j) = m[i][j];
      const float cols[8] = {dx[i], dy[i], x[i], y[i], z[i], x[i] + dx[i], y[i] + dy[i], z[i]};
      for (int32 c = 0; c < 8; ++c) rhs(i, c) = cols[c];
    }
    Eigen::MatrixXf sol = Eigen::FullPivLU<Eigen::MatrixXf>(a).solve(rhs);
    benchmark::DoNotOptimize(sol.data());
  }
}
BENCHMARK(BM_EigenIsotropic);

void BM_EigenFull(benchmark::State& state) {
  vtp_init();
  const vtp_Topology t = landmarkerLike();
  const vtp_Detection d = detected(t);
  for (auto _ : state) {
    ets_FloatMat m;
    t.precisionMat(m);
    d.precisionMat(m);
    m[2][2] += 1.0f;
    ets_FloatVec b;
    t.precisionVec(b);
    d.precisionVec(b);
    Eigen::MatrixXf a(3 * kNodes, 3 * kNodes);
    Eigen::VectorXf v(3 * kNodes);
    for (int32 i = 0; i < 3 * kNodes; ++i) {
      for (int32 j = 0; j < 3 * kNodes; ++j) a(i, j) = m[i][j];
      v(i) = b[i];
    }
    Eigen::VectorXf sol = Eigen::FullPivLU<Eigen::MatrixXf>(a).solve(v);
    benchmark::DoNotOptimize(sol.data());
  }
}
BENCHMARK(BM_EigenFull);

// Reported only: a 10 x 10 grid of 100 triangles drawn into 256 x 256.
void BM_RenderSurface(benchmark::State& state) {
  vtp_init();
  vtp_Mesh mesh;
  const int32 g = 11;
  mesh.posArr.size(g * g);
  mesh.triagArr.size(2 * 10 * 5);
  for (int32 j = 0; j < g; ++j) {
    for (int32 i = 0; i < g; ++i) {
      mesh.posArr[j * g + i] = ets_Float3DVec(8.0f + 24 * i, 8.0f + 24 * j, 10 * std::sin(0.7f * i + 0.3f * j));
      mesh.idArr.append(j * g + i);
      mesh.symMap.append(-1);
    }
  }
  for (int32 k = 0; k < 100; ++k) {
    const int32 a = (k / 2 / 10) * g + (k / 2) % 10;
    mesh.triagArr[k] = k % 2 == 0 ? ets_Int3DVec(a, a + 1, a + g + 1) : ets_Int3DVec(a, a + g + 1, a + g);
  }
  vtp_Renderer r;
  eim_ByteImage image;
  for (auto _ : state) r.renderSurface(mesh, image, 256, 256);
}
BENCHMARK(BM_RenderSurface);

}  // namespace

BENCHMARK_MAIN();
