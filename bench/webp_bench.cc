// WebP decoding speed in megapixels per second. Every case is a file made by
// the test-side writers at start-up and decoded into a BGRA buffer owned by
// the benchmark. No peer decoder may be used here: the figures are recorded
// for comparison over time. Flags: --webp_plain keeps every SIMD kernel off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "webp/dec/records.h"
#include "webp/dsp/dsp.h"
#include "webp/testing/lossless_driver.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

using webp_testing::Bytes;

// Decodes `file` into the external BGRA buffer of `config`.
using DecodeFunc = std::function<VP8StatusCode(const Bytes& file, WebPDecoderConfig* config)>;

struct DecodeCase {
  std::string name;
  Bytes file;
  int width, height;
  DecodeFunc decode;
};

void BM_DecodeToBGRA(benchmark::State& state, const DecodeCase* c) {
  std::vector<uint8_t> canvas(static_cast<size_t>(c->width) * c->height * 4);
  for (auto _ : state) {
    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = canvas.data();
    config.output.u.RGBA.stride = c->width * 4;
    config.output.u.RGBA.size = canvas.size();
    if (c->decode(c->file, &config) != VP8_STATUS_OK) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(canvas.data());
  }
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(c->width) * c->height * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(c->file.size());
}

std::vector<DecodeCase> LosslessCases() {
  const int w = 1280, h = 720;
  const std::vector<uint32_t> photo = webp_testing::PhotoLikeImage(w, h, 2026, false);
  webp_testing::VP8LEncodeOptions o;
  o.transforms = {webp_testing::Transform::kSubtractGreen, webp_testing::Transform::kPredictor,
                  webp_testing::Transform::kCrossColor};
  o.predictor_bits = 4;
  o.cross_color_bits = 5;
  o.cache_bits = 10;
  o.backward_refs = true;
  o.meta_bits = 5;
  o.num_groups = 4;
  const DecodeFunc lossless = [](const Bytes& file, WebPDecoderConfig* config) {
    return webp_testing::DecodeLossless(file.data(), file.size(), config);
  };
  return {{"lossless_photo_1280x720",
           webp_testing::SimpleFile("VP8L", webp_testing::EncodeVP8L(photo, w, h, o)), w, h,
           lossless}};
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--webp_plain") == 0) VP8GetCPUInfo = nullptr;
  }
  benchmark::Initialize(&argc, argv);
  // Cases live until the end of main; lossy cases are appended here.
  static std::vector<DecodeCase> cases = LosslessCases();
  for (const DecodeCase& c : cases) {
    benchmark::RegisterBenchmark(("BM_DecodeToBGRA/" + c.name).c_str(), BM_DecodeToBGRA, &c)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
