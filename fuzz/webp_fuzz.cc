// libFuzzer target for the WebP decoder. The first bytes choose the output
// mode and options; the rest is the file. Every path must end in a status,
// never a crash, leak or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "webp/dec/container.h"
#include "webp/dec/records.h"
#include "webp/dec/vp8l.h"
#include "webp/testing/lossless_driver.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

struct Choices {
  int mode = MODE_BGRA;
  bool crop = false, scale = false;
  int crop_left = 0, crop_top = 0, crop_width = 1, crop_height = 1;
  int scaled_width = 1, scaled_height = 1;
};

// Takes up to 4 bytes of steering; the remainder is the input proper.
Choices Steer(const uint8_t** data, size_t* size) {
  Choices c;
  if (*size < 4) return c;
  const uint8_t* d = *data;
  c.mode = d[0] % MODE_LAST;
  c.crop = (d[1] & 1) != 0;
  c.scale = (d[1] & 2) != 0;
  c.crop_left = d[2] & 7;
  c.crop_top = d[2] >> 5;
  c.crop_width = 1 + (d[3] & 15);
  c.crop_height = 1 + (d[3] >> 4);
  c.scaled_width = 1 + (d[1] >> 2);
  c.scaled_height = 1 + ((d[1] >> 4) & 7) * 3;
  *data += 4;
  *size -= 4;
  return c;
}

void DecodeStill(const uint8_t* data, size_t size, const Choices& c) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return;
  config.output.colorspace = static_cast<WebPCspMode>(c.mode);
  config.options.use_cropping = c.crop;
  config.options.crop_left = c.crop_left;
  config.options.crop_top = c.crop_top;
  config.options.crop_width = c.crop_width;
  config.options.crop_height = c.crop_height;
  config.options.use_scaling = c.scale;
  config.options.scaled_width = c.scaled_width;
  config.options.scaled_height = c.scaled_height;
  // Lossless payloads; the lossy decoder joins here once it lands.
  (void)webp_testing::DecodeLossless(data, size, &config);
  WebPFreeDecBuffer(&config.output);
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
  if (webp_testing::DecodeLossless(file.data(), file.size(), &config) != VP8_STATUS_OK) {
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
  (void)webp_testing::DecodeLossless(file.data(), file.size(), &mutated);
  WebPFreeDecBuffer(&mutated.output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width, height, has_alpha, has_animation;
  (void)WebPParseHeadersInternal(data, size, &width, &height, &has_alpha, &has_animation,
                                 nullptr);
  const uint8_t* file = data;
  size_t file_size = size;
  const Choices choices = Steer(&file, &file_size);
  DecodeStill(file, file_size, choices);
  // The unsteered bytes too, so plain files from a corpus decode as they are.
  Choices plain;
  DecodeStill(data, size, plain);
  DecodeAlphaPlane(data, size);
  if (size > 0 && (data[0] & 0x80)) RoundTrip(data, size);
  return 0;
}
