// The face detector's per-frame road through the SDK with pass-through
// modules: putImage gray beside a memcpy of the same frame, and the rest of
// the road (image id, finder in and out, assignment, approval, landmarker
// in and out writing a pose, 13 node queries on a 68-node toolkit graph,
// pose) at 640 x 480 and 1280 x 720, one core.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/SDK/testing/sdkdoubles.h"

namespace {

const int32 kReportedIds[13] = {0, 1, 2, 3, 4, 5, 12, 13, 45, 11, 10, 6, 9};

vtk_GeneralModule module(uint32 classIdA) {
  vst_init();
  ebs_ObjectPtr made = vst_module(classIdA);
  std::string blob = vst_blob(*made, false);
  vtk_GeneralModule handle;
  handle.read(blob.data(), static_cast<uint32>(blob.size()));
  return handle;
}

// 68 nodes with the reported ids spread through the list.
void putToolkitGraph(vtk_DCR& dcrA) {
  egp_SpatialGraph* graph = new egp_SpatialGraph();
  for (int32 i = 0; i < 68; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph->appendNode());
    node.id = i < 13 ? kReportedIds[12 - i] : 200 + i;
    node.position = ets_Float3DVec(static_cast<float>(i), static_cast<float>(2 * i), 0.0f);
  }
  ebs_ObjectPtr held;
  held.adopt(graph);
  dcrA.commonDCR()->set(epi_TOOLKIT_GRAPH) = held;
}

std::vector<uint8> frame(int64 sizeA) {
  std::vector<uint8> bytes(static_cast<size_t>(sizeA));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8>(i * 31);
  return bytes;
}

void BM_PutImageGray(benchmark::State& stateA) {
  uint32 w = static_cast<uint32>(stateA.range(0));
  uint32 h = static_cast<uint32>(stateA.range(1));
  std::vector<uint8> pixels = frame(static_cast<int64>(w) * h);
  vst_init();
  vtk_DCR dcr;
  for (auto _ : stateA) {
    dcr.putImage(pixels.data(), w, h, vtk_GRAY_BYTE);
    benchmark::ClobberMemory();
  }
  stateA.SetBytesProcessed(static_cast<int64_t>(stateA.iterations()) * w * h);
}

void BM_MemcpyFrame(benchmark::State& stateA) {
  size_t n = static_cast<size_t>(stateA.range(0) * stateA.range(1));
  std::vector<uint8> pixels = frame(static_cast<int64>(n));
  // The destination sits 64 bytes into its block, as an image's pixels may:
  // a copy between two blocks at the same page offset can take a slow path
  // of the string instructions on some processors.
  std::vector<uint8> target(n + 64);
  for (auto _ : stateA) {
    memcpy(target.data() + 64, pixels.data(), n);
    benchmark::ClobberMemory();
  }
  stateA.SetBytesProcessed(static_cast<int64_t>(stateA.iterations() * n));
}

// Everything after putImage.
void BM_RoadAfterPut(benchmark::State& stateA) {
  uint32 w = static_cast<uint32>(stateA.range(0));
  uint32 h = static_cast<uint32>(stateA.range(1));
  std::vector<uint8> pixels = frame(static_cast<int64>(w) * h);
  vtk_GeneralModule finder = module(vst_CID_PassModule);
  vtk_GeneralModule landmarker = module(vst_CID_PoseModule);
  vtk_DCR dcr;
  putToolkitGraph(dcr);
  dcr.putImage(pixels.data(), w, h, vtk_GRAY_BYTE);
  float x = 0, y = 0, tilt = 0, pan = 0, roll = 0;
  for (auto _ : stateA) {
    dcr.imageID(1);
    dcr >> finder;
    dcr = finder.out();
    if (dcr.approved()) {
      dcr >> landmarker;
      dcr = landmarker.out();
    }
    for (int32 id : kReportedIds) benchmark::DoNotOptimize(dcr.getNodePosition(id, &x, &y, nullptr));
    benchmark::DoNotOptimize(dcr.getPoseAngles(&tilt, &pan, &roll));
    dcr.approved(true);
  }
}

void sizes(benchmark::internal::Benchmark* bA) { bA->Args({640, 480})->Args({1280, 720}); }

BENCHMARK(BM_PutImageGray)->Apply(sizes);
BENCHMARK(BM_MemcpyFrame)->Apply(sizes);
BENCHMARK(BM_RoadAfterPut)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
