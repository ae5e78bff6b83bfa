// libFuzzer target for the still-image decoding entry: feature queries,
// WebPDecode with steered colourspace, crop, scale and filtering options into
// owned or caller memory, a convenience decoder, container parsing and
// lossless alpha planes, for lossy, lossy+alpha and lossless payloads alike.
// A structure-aware round encodes a lossless picture and must get it back.
// The demuxer has its own target (webp_demux_fuzz). Every path must end in a
// status, never a crash, leak or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/webp_seeds.h"
#include "webp/dec/container.h"
#include "webp/dec/records.h"
#include "webp/dec/vp8l.h"
#include "webp/dec/webp_dec.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

// Pictures whose header claims more are only queried, not decoded, so one
// run's memory and time stay bounded.
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

bool Decodable(const uint8_t* data, size_t size) {
  WebPBitstreamFeatures features;
  return WebPGetFeatures(data, size, &features) == VP8_STATUS_OK && features.width > 0 &&
         features.height > 0 &&
         static_cast<uint64_t>(features.width) * features.height <= kMaxPixels;
}

// The first 4 bytes steer the options; the rest is the file.
void DecodeSteered(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const uint8_t* file = data + 4;
  const size_t file_size = size - 4;
  if (!Decodable(file, file_size)) return;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return;
  const auto mode = static_cast<WebPCspMode>(data[0] % MODE_LAST);
  config.output.colorspace = mode;
  config.options.use_cropping = data[1] & 1;
  config.options.use_scaling = (data[1] >> 1) & 1;
  config.options.no_fancy_upsampling = (data[1] >> 2) & 1;
  config.options.bypass_filtering = (data[1] >> 3) & 1;
  config.options.crop_left = data[2] & 15;
  config.options.crop_top = data[2] >> 4;
  config.options.crop_width = 1 + (data[3] & 15);
  config.options.crop_height = 1 + (data[3] >> 4);
  config.options.scaled_width = 1 + (data[1] >> 4) * 5;
  config.options.scaled_height = 1 + (data[2] ^ data[3]) % 48;
  // Caller memory of a steered stride that may be too small: the decoder
  // must refuse it rather than write past it.
  std::vector<uint8_t> external;
  if ((data[0] & 0x40) && WebPIsRGBMode(mode)) {
    external.resize(size_t{1} << 16);
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = external.data();
    config.output.u.RGBA.stride = kModeBpp[mode] * (1 + data[3] % 200);
    config.output.u.RGBA.size = external.size();
  }
  (void)WebPDecode(file, file_size, &config);
  WebPFreeDecBuffer(&config.output);
}

// Plain files from a corpus decode as they are, through a convenience entry.
void DecodePlain(const uint8_t* data, size_t size) {
  int width = 0, height = 0;
  (void)WebPGetInfo(data, size, &width, &height);
  if (!Decodable(data, size)) return;
  free(WebPDecodeBGRA(data, size, &width, &height));
}

void DecodeAlphaPlane(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const int width = 1 + data[0] % 64;
  const int height = 1 + data[1] % 64;
  std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
  (void)VP8LDecodeAlphaImageStream(width, height, data + 2, size - 2, plane.data());
}

// Structure-aware round: the bytes choose a picture and encoder options; the
// test-side encoder writes it, the decoder must give the same pixels back
// (a mismatch traps), and one flipped bit of the stream must stay safe.
void RoundTrip(const uint8_t* data, size_t size) {
  if (size < 10) return;
  const int w = 1 + data[1] % 40;
  const int h = 1 + data[2] % 40;
  const uint8_t opts = data[3];
  webp_testing::VP8LEncodeOptions o;
  const bool palette = (opts & 1) != 0;
  if (palette) o.transforms.push_back(webp_testing::Transform::kColorIndexing);
  if (opts & 2) o.transforms.push_back(webp_testing::Transform::kSubtractGreen);
  if (opts & 4) o.transforms.push_back(webp_testing::Transform::kPredictor);
  if (opts & 8) o.transforms.push_back(webp_testing::Transform::kCrossColor);
  o.predictor_bits = 2 + data[4] % 8;
  o.cross_color_bits = 2 + (data[4] >> 3) % 8;
  o.cache_bits = (opts & 16) ? 1 + data[5] % 11 : 0;
  o.backward_refs = (opts & 32) != 0;
  o.meta_bits = (opts & 64) ? 2 + data[5] % 8 : 0;
  o.num_groups = 1 + data[6] % 5;
  o.simple_codes = (data[6] & 0x80) != 0;
  o.max_symbol = (data[6] & 0x40) != 0;
  const uint8_t* px = data + 10;
  const size_t n = size - 10;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t b = n > 0 ? px[i % n] : 0;
    // Few distinct values keep the palette within 256 colours and give the
    // references and the cache something to find.
    pixels[i] = palette ? 0xff000000u * (b & 1) + 0x010203u * (b >> 4)
                        : (uint32_t{b} * 0x9e3779b1u) ^ (static_cast<uint32_t>(i % 7) << 13);
  }
  webp_testing::Bytes file =
      webp_testing::SimpleFile("VP8L", webp_testing::EncodeVP8L(pixels, w, h, o));
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return;
  config.output.colorspace = MODE_BGRA;
  if (WebPDecode(file.data(), file.size(), &config) != VP8_STATUS_OK) {
    __builtin_trap();
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = config.output.u.RGBA.rgba + y * config.output.u.RGBA.stride + 4 * x;
      const uint32_t argb = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) |
                            (uint32_t{p[1]} << 8) | p[0];
      if (argb != pixels[static_cast<size_t>(y) * w + x]) __builtin_trap();
    }
  }
  WebPFreeDecBuffer(&config.output);
  const size_t pos = (data[7] | (size_t{data[8]} << 8)) % file.size();
  file[pos] ^= static_cast<uint8_t>(1u << (data[9] & 7));
  WebPDecoderConfig mutated;
  if (!WebPInitDecoderConfig(&mutated)) return;
  mutated.output.colorspace = static_cast<WebPCspMode>(data[9] % MODE_LAST);
  (void)WebPDecode(file.data(), file.size(), &mutated);
  WebPFreeDecBuffer(&mutated.output);
}

}  // namespace

// Seeds plain and with steering for a cropped, scaled YUV decode.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz_seeds::WriteWebPSeeds({0x4c, 0x73, 0x21, 0x97});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width, height, has_alpha, has_animation;
  (void)WebPParseHeadersInternal(data, size, &width, &height, &has_alpha, &has_animation,
                                 nullptr);
  DecodeSteered(data, size);
  DecodePlain(data, size);
  DecodeAlphaPlane(data, size);
  if (size > 0 && (data[0] & 0x80)) RoundTrip(data, size);
  return 0;
}
