// Animated WebP image resources of many 1 x 1 frames: the demuxer's frame
// walk alone and the whole resource decode (ParseWebPByteStream), at
// several frame counts; and the demuxer's walk through many stored chunks. Time per frame stays flat when both are linear in
// the frame count. The files are made at start-up by the test-side writers.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "effects/imageresource.h"
#include "webp/demux/demux.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

using webp_testing::Bytes;

const Bytes& Animation(int frames) {
  static std::map<int, Bytes> files;
  Bytes& file = files[frames];
  if (file.empty()) {
    const Bytes pixel =
        webp_testing::EncodeVP8L({0xFF336699u}, 1, 1, webp_testing::VP8LEncodeOptions());
    const Bytes frame =
        webp_testing::AnmfChunk(0, 0, 1, 1, 40, 0, 1, {webp_testing::Chunk("VP8L", pixel)});
    Bytes body;
    for (int i = 0; i < frames; ++i) webp_testing::Append(&body, frame);
    file = webp_testing::Riff({webp_testing::VP8XChunk(webp_testing::kAnimationFlag, 1, 1),
                               webp_testing::AnimChunk(0, 0), body});
  }
  return file;
}

// Frames per second; time per frame is its inverse.
void Report(benchmark::State& state, int frames, const Bytes& file) {
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(frames) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(file.size());
}

// Demuxer creation and every frame asked for, as the resource does twice.
void BM_DemuxFrameWalk(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const Bytes& file = Animation(frames);
  const WebPData data = {file.data(), static_cast<uint32_t>(file.size())};
  for (auto _ : state) {
    WebPDemuxer* const demux = WebPDemux(&data);
    WebPIterator it;
    int seen = 0;
    for (int i = 1; i <= frames && WebPDemuxGetFrame(demux, i, &it); ++i) ++seen;
    WebPDemuxDelete(demux);
    if (seen != frames) {
      state.SkipWithError("frames missing");
      break;
    }
  }
  Report(state, frames, file);
}

// A still image followed by many small chunks of one kind, walked from the
// first with WebPDemuxNextChunk: time per chunk stays flat when each step
// costs the same whatever the chunk count.
void BM_DemuxChunkWalk(benchmark::State& state) {
  const int chunks = static_cast<int>(state.range(0));
  const Bytes pixel =
      webp_testing::EncodeVP8L({0xFF336699u}, 1, 1, webp_testing::VP8LEncodeOptions());
  Bytes body;
  for (int i = 0; i < chunks; ++i) webp_testing::Append(&body, webp_testing::Chunk("UNKN", {}));
  const Bytes file = webp_testing::Riff({webp_testing::VP8XChunk(0, 1, 1),
                                         webp_testing::Chunk("VP8L", pixel), body});
  const WebPData data = {file.data(), static_cast<uint32_t>(file.size())};
  WebPDemuxer* const demux = WebPDemux(&data);
  for (auto _ : state) {
    WebPChunkIterator it;
    int seen = 0;
    for (bool more = WebPDemuxGetChunk(demux, "UNKN", 1, &it); more;
         more = WebPDemuxNextChunk(&it)) {
      ++seen;
    }
    if (seen != chunks) {
      state.SkipWithError("chunks missing");
      break;
    }
  }
  WebPDemuxDelete(demux);
  state.counters["chunks/s"] = benchmark::Counter(
      static_cast<double>(chunks) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

// The whole image resource, decoded frames and display sequence.
void BM_AnimatedResource(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const Bytes& file = Animation(frames);
  for (auto _ : state) {
    effects::ImageResource resource("bench");
    if (!effects::ParseWebPByteStream(&resource, file.data(),
                                      static_cast<uint32_t>(file.size()))) {
      state.SkipWithError("decode failed");
      break;
    }
  }
  Report(state, frames, file);
}

BENCHMARK(BM_DemuxFrameWalk)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemuxChunkWalk)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedResource)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
