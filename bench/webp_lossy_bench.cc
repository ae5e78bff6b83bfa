// Lossy WebP decoding speed beside libvpx decoding the same VP8 frame on one
// thread. Each iteration decodes the frame with both, timed apart, so every
// figure stands beside its peer and the ratio (ours / libvpx) is reported.
// The frame is made at start-up by the test-side VP8 encoder from a
// photo-like picture. Flags: --webp_plain keeps every SIMD kernel off.
#include <benchmark/benchmark.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "webp/dec/records.h"
#include "webp/dec/webp_dec.h"
#include "webp/dsp/dsp.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

using webp_testing::Bytes;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;

struct LossyCase {
  std::string name;
  Bytes vp8;   // the frame, for libvpx
  Bytes file;  // the same frame in a WebP file, for us
};

// A photo-like picture converted to I420 and encoded at quantiser q with a
// normal loop filter, as a typical lossy WebP would be.
LossyCase MakeCase(const std::string& name, int q, int filter_level) {
  const std::vector<uint32_t> argb = webp_testing::PhotoLikeImage(kWidth, kHeight, 77, false);
  const int cw = (kWidth + 1) / 2, ch = (kHeight + 1) / 2;
  std::vector<uint8_t> y(kWidth * kHeight), u(cw * ch), v(cw * ch);
  for (int j = 0; j < kHeight; ++j) {
    for (int i = 0; i < kWidth; ++i) {
      const uint32_t p = argb[j * kWidth + i];
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      y[j * kWidth + i] = static_cast<uint8_t>((66 * r + 129 * g + 25 * b + 128) / 256 + 16);
      if (!(i & 1) && !(j & 1)) {
        u[(j / 2) * cw + i / 2] = static_cast<uint8_t>((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
        v[(j / 2) * cw + i / 2] = static_cast<uint8_t>((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
      }
    }
  }
  LossyCase c;
  c.name = name;
  c.vp8 = webp_testing::EncodeVP8(y.data(), kWidth, u.data(), v.data(), cw, kWidth, kHeight, q,
                                  filter_level);
  c.file = webp_testing::SimpleFile("VP8 ", c.vp8);
  return c;
}

bool DecodeOurs(const LossyCase& c, WebPCspMode mode, std::vector<uint8_t>* out) {
  WebPDecoderConfig config;
  WebPInitDecoderConfig(&config);
  config.output.colorspace = mode;
  config.output.is_external_memory = 1;
  if (mode == MODE_YUV) {
    const int cw = (kWidth + 1) / 2, ch = (kHeight + 1) / 2;
    uint8_t* const base = out->data();
    config.output.u.YUVA = {base, base + kWidth * kHeight, base + kWidth * kHeight + cw * ch,
                            nullptr, kWidth, cw, cw, 0,
                            static_cast<size_t>(kWidth) * kHeight, static_cast<size_t>(cw) * ch,
                            static_cast<size_t>(cw) * ch, 0};
  } else {
    config.output.u.RGBA = {out->data(), kWidth * 4, out->size()};
  }
  return WebPDecode(c.file.data(), c.file.size(), &config) == VP8_STATUS_OK;
}

// libvpx decodes into its own frame buffer; the frame is fetched, not copied.
bool DecodeLibvpx(vpx_codec_ctx_t* codec, const LossyCase& c) {
  if (vpx_codec_decode(codec, c.vp8.data(), static_cast<unsigned int>(c.vp8.size()), nullptr, 0) !=
      VPX_CODEC_OK) {
    return false;
  }
  vpx_codec_iter_t iter = nullptr;
  const vpx_image_t* const img = vpx_codec_get_frame(codec, &iter);
  benchmark::DoNotOptimize(img);
  return img != nullptr;
}

void BM_LossyBesideLibvpx(benchmark::State& state, const LossyCase* c, WebPCspMode mode) {
  vpx_codec_ctx_t codec;
  vpx_codec_dec_cfg_t cfg = {1, kWidth, kHeight};  // one thread
  if (vpx_codec_dec_init(&codec, vpx_codec_vp8_dx(), &cfg, 0) != VPX_CODEC_OK) {
    state.SkipWithError("libvpx init failed");
    return;
  }
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 4);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!DecodeOurs(*c, mode, &out)) {
      state.SkipWithError("decode failed");
      break;
    }
    const auto t1 = Clock::now();
    if (!DecodeLibvpx(&codec, *c)) {
      state.SkipWithError("libvpx decode failed");
      break;
    }
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    peer += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    benchmark::DoNotOptimize(out.data());
  }
  vpx_codec_destroy(&codec);
  const double n = static_cast<double>(state.iterations());
  if (n > 0 && peer > 0) {
    state.counters["ours_ms"] = 1e3 * ours / n;
    state.counters["libvpx_ms"] = 1e3 * peer / n;
    state.counters["ratio"] = ours / peer;
    state.counters["MP/s"] = kWidth * kHeight * n / ours / 1e6;
  }
  state.counters["bytes"] = static_cast<double>(c->vp8.size());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--webp_plain") == 0) VP8GetCPUInfo = nullptr;
  }
  benchmark::Initialize(&argc, argv);
  static const std::vector<LossyCase> cases = {MakeCase("q20_filter20", 20, 20),
                                               MakeCase("q60_filter40", 60, 40)};
  for (const LossyCase& c : cases) {
    benchmark::RegisterBenchmark(("BM_LossyBesideLibvpx/yuv_planes/" + c.name).c_str(),
                                 BM_LossyBesideLibvpx, &c, MODE_YUV)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_LossyBesideLibvpx/bgra/" + c.name).c_str(),
                                 BM_LossyBesideLibvpx, &c, MODE_BGRA)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
