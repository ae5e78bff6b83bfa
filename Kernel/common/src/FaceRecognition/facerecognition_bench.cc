// The toolkit graph creator's node extraction on one thread: n ids asked,
// in reverse, of a face of n nodes. Each id's node is found once, so the
// time per node stays flat as n grows.
#include <benchmark/benchmark.h>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/toolkitgraphcreator.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace {

void BM_ToolkitGraphIds(benchmark::State& state) {
  vfr_init();
  const int32 n = static_cast<int32>(state.range(0));
  egp_SpatialGraph face;
  face.numberOfNodes(n);
  for (int32 i = 0; i < n; ++i) {
    face.node(i).id = 100 + i;
    face.node(i).groupBF.word = 1u;
    face.node(i).position = ets_Float3DVec(static_cast<float>(i % 640), static_cast<float>(i / 640), 0.0f);
  }
  vfr_ToolkitGraphCreator creator;
  creator.maxNodesE = n;
  creator.idArrE.size(n);
  for (int32 i = 0; i < n; ++i) creator.idArrE[i] = 100 + n - 1 - i;
  for (auto _ : state) {
    epi_CommonDCR dcr;
    dcr.set(epi_MAIN_SPATIAL_GRAPH) = face.clone();
    dcr.setApproved(true);
    creator.in(dcr);
    benchmark::DoNotOptimize(dcr);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ToolkitGraphIds)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

}  // namespace
BENCHMARK_MAIN();
