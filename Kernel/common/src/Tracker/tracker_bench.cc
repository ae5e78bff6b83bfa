// The tracking library on one thread at 640 x 480 and 1280 x 720: the Gabor
// flow's per-frame step with the face finder's parameters beside OpenCV's
// dense peer (warp to 64 x 64 and 24 Gabor kernels by filter2D), the warp
// into the work image alone beside cv::warpAffine, and a following standard
// tracker step (stub detector, nothing due) beside flow plus rigid filter,
// with the allocations per step counted after warm-up.
#include <benchmark/benchmark.h>

#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/stdtracker.h"
#include "Kernel/common/src/Tracker/testing/tr_following.h"
#include "Kernel/common/src/Tracker/testing/tr_sequence.h"
#include "Kernel/common/src/Tracker/testing/tr_stub_detector.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

#ifdef TRACKER_BENCH_OPENCV
// Declared by hand, not through a header, so the parameter types must be kept equal to the
// definitions in tracker_bench_opencv.cc; a difference shows only when linking. mA points to six
// doubles, row by row, and outA to 64 * 64 writable bytes.
void TrackerBenchWarp(const uint8_t* srcA, int wA, int hA, const double* mA, uint8_t* outA);
void TrackerBenchDenseGabor(const uint8_t* srcA, int wA, int hA, const double* mA, float* sinkA);
#endif

namespace {

// A frame of the given size with the textured blob in its middle (the
// blob's own 160 x 160 frame pasted), and a second one moved by 2 px.
struct Frames {
  // The library is initialised before anything else is built. ox and oy are the blob's offset in
  // the frame: for 640 x 480 they are (640 - 160) / 2 = 240 and (480 - 160) / 2 = 160.
  Frames(int32 wA, int32 hA) {
    vtr_init();
    vtr_test::Blob blob(7);
    vtr_test::Motion moved;
    moved.dx = 2;
    fill(a, blob.frame(vtr_test::Motion()), wA, hA);
    fill(b, blob.frame(moved), wA, hA);
    ox = (wA - vtr_test::Blob::kSize) / 2.0f;
    oy = (hA - vtr_test::Blob::kSize) / 2.0f;
  }
  // Pastes the blob into a grey frame of 128. The blob must not be larger than the frame, or x0
  // and y0 turn negative and the writes leave the image. Both images are indexed as rows without
  // padding.
  static void fill(eim_ByteImage& outA, const eim_ByteImage& blobA, int32 wA, int32 hA) {
    outA = eim_ByteImage(wA, hA);
    for (int32 i = 0; i < wA * hA; ++i) outA.data[i] = 128;
    int32 x0 = (wA - blobA.width()) / 2, y0 = (hA - blobA.height()) / 2;
    for (int32 y = 0; y < blobA.height(); ++y) {
      for (int32 x = 0; x < blobA.width(); ++x) outA.data[(y0 + y) * wA + x0 + x] = blobA.data[y * blobA.width() + x];
    }
  }
  // The start graph lies in the blob's own coordinates, so it gets the same shift as the pasted
  // pixels; otherwise the nodes would sit on plain grey.
  egp_SpatialGraph start() const {
    egp_SpatialGraph g = vtr_test::startGraph();
    g.translate(ets_Float3DVec(ox, oy, 0));
    return g;
  }
  eim_ByteImage a, b;
  float ox = 0, oy = 0;
};

// The first argument arrives as range(0), the width, the second as range(1), the height.
void sizes(benchmark::internal::Benchmark* bA) { bA->Args({640, 480})->Args({1280, 720}); }

void BM_FlowProcess(benchmark::State& stateA) {
  Frames frames(static_cast<int32>(stateA.range(0)), static_cast<int32>(stateA.range(1)));
  vtr_GaborFlow flow = vtr_test::modelFlow();
  egp_SpatialGraph out;
  flow.init(frames.a, frames.start());
  int i = 0;
  // Warm-up runs i = 1, 2, 3, that is frames b, a, b. The timed loop goes on counting from there
  // and starts with a, so each step sees the blob move by 2 px; restarting i at 0 would show b
  // twice in a row.
  for (int warm = 0; warm < 3; ++warm) flow.process(++i & 1 ? frames.b : frames.a, out);
  long before = vtr_test::g_allocations.load(), steps = 0;
  for (auto _ : stateA) {
    ++i;
    benchmark::DoNotOptimize(flow.process(i & 1 ? frames.b : frames.a, out));
    ++steps;
  }
  stateA.counters["allocs_per_step"] =
      steps > 0 ? static_cast<double>(vtr_test::g_allocations.load() - before) / static_cast<double>(steps) : 0.0;
}
BENCHMARK(BM_FlowProcess)->Apply(sizes);

void BM_WorkImageWarp(benchmark::State& stateA) {
  Frames frames(static_cast<int32>(stateA.range(0)), static_cast<int32>(stateA.range(1)));
  vtr_GaborFlow flow = vtr_test::modelFlow();
  flow.init(frames.a, frames.start());
  // No step runs after init, so the same start transform is used in each iteration.
  const ets_Float2DAlt& alt = flow.currentTransform();
  // Declared outside the loop, so constructing and destroying them is not timed.
  eim_ByteImage work;
  ebs_ByteArr buffer;
  for (auto _ : stateA) {
    eim_filterWarp(work, frames.a, alt, 64, 64, 2.0f, buffer, true);
    benchmark::DoNotOptimize(work.data);
  }
}
BENCHMARK(BM_WorkImageWarp)->Apply(sizes);

#ifdef TRACKER_BENCH_OPENCV
// OpenCV maps destination to source: the inverse of the flow's transform.
void inverseMatrix(const ets_Float2DAlt& altA, double* mA) {
  ets_Float2DAlt inv = altA;
  inv.invert();
  // Row order of a 2 x 3 matrix: the two linear terms, then the shift, first for x and then for y.
  const double m[6] = {inv.mat.xx, inv.mat.xy, inv.vec.x, inv.mat.yx, inv.mat.yy, inv.vec.y};
  for (int k = 0; k < 6; ++k) mA[k] = m[k];
}

void BM_OpenCvWarpAffine(benchmark::State& stateA) {
  Frames frames(static_cast<int32>(stateA.range(0)), static_cast<int32>(stateA.range(1)));
  vtr_GaborFlow flow = vtr_test::modelFlow();
  flow.init(frames.a, frames.start());
  double m[6];
  inverseMatrix(flow.currentTransform(), m);
  // The OpenCV side wraps this array as its 64 x 64 output and writes straight into it, so its
  // size must follow the one used there.
  uint8_t out[64 * 64];
  for (auto _ : stateA) {
    TrackerBenchWarp(frames.a.data, frames.a.width(), frames.a.height(), m, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_OpenCvWarpAffine)->Apply(sizes);

void BM_OpenCvDenseGabor(benchmark::State& stateA) {
  Frames frames(static_cast<int32>(stateA.range(0)), static_cast<int32>(stateA.range(1)));
  vtr_GaborFlow flow = vtr_test::modelFlow();
  flow.init(frames.a, frames.start());
  double m[6];
  inverseMatrix(flow.currentTransform(), m);
  // Receives the sum of one response value per kernel, which keeps the filtering from being
  // dropped as unused. Each call runs 3 x 8 x 2 = 48 real filters.
  float sink = 0;
  for (auto _ : stateA) {
    TrackerBenchDenseGabor(frames.a.data, frames.a.width(), frames.a.height(), m, &sink);
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_OpenCvDenseGabor)->Apply(sizes);
#endif

void BM_FlowPlusFilter(benchmark::State& stateA) {
  Frames frames(static_cast<int32>(stateA.range(0)), static_cast<int32>(stateA.range(1)));
  vtr_GaborFlow flow = vtr_test::modelFlow();
  vtr_RigidFilter filter = vtr_test::modelRigidFilter();
  egp_SpatialGraph graph = frames.start(), out;
  flow.init(frames.a, graph);
  int i = 0;
  for (auto _ : stateA) {
    ++i;
    // The flow overwrites graph with its new node positions, and the filter takes these with the
    // confidence c. The step number serves as the time, so it grows by one per frame.
    float c = flow.process(i & 1 ? frames.b : frames.a, graph);
    filter.process(c, i, graph, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FlowPlusFilter)->Apply(sizes);

void BM_StdTrackerFollowing(benchmark::State& stateA) {
  Frames frames(static_cast<int32>(stateA.range(0)), static_cast<int32>(stateA.range(1)));
  vtr_StdTracker tracker;
  vtr_test::setUpFollowing(tracker, frames.start());
  vde_TrackInfoArr out;
  tracker.process(frames.a, 0, out);
  int i = 0;
  // Time 0 was used for the first frame, so these steps take times 1 to 5 and end on frame b. The
  // timed loop continues at 6 with frame a, keeping both the alternation and the rising time.
  for (int warm = 0; warm < 5; ++warm) {
    ++i;
    tracker.process(i & 1 ? frames.b : frames.a, i, out);
  }
  // Read only after warm-up, so that allocations of the first steps stay out of the average.
  long before = vtr_test::g_allocations.load();
  long steps = 0;
  for (auto _ : stateA) {
    ++i;
    benchmark::DoNotOptimize(tracker.process(i & 1 ? frames.b : frames.a, i, out));
    ++steps;
  }
  // The average over the timed steps: 500 allocations in 1000 steps give 0.5. The test for zero
  // steps avoids dividing by zero.
  stateA.counters["allocs_per_step"] =
      steps > 0 ? static_cast<double>(vtr_test::g_allocations.load() - before) / static_cast<double>(steps) : 0.0;
}
BENCHMARK(BM_StdTrackerFollowing)->Apply(sizes);

}  // namespace
