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
  return 0;
}
