// Lossless decoding against the test-side encoder: every corpus file decodes
// to exactly the encoded pixels, in every output mode; malformed streams give
// the statuses of the decoder's error table.
#include "webp/dec/vp8l.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "webp/dec/container.h"
#include "webp/testing/lossless_driver.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

using webp_testing::Bytes;
using webp_testing::Transform;
using webp_testing::VP8LEncodeOptions;

struct CorpusCase {
  std::string name;
  int width, height;
  std::vector<uint32_t> pixels;
  VP8LEncodeOptions options;
};

std::vector<CorpusCase> Corpus() {
  using webp_testing::NoiseImage;
  using webp_testing::PaletteImage;
  using webp_testing::PhotoLikeImage;
  std::vector<CorpusCase> c;
  auto add = [&](std::string name, int w, int h, std::vector<uint32_t> px, VP8LEncodeOptions o) {
    c.push_back({std::move(name), w, h, std::move(px), std::move(o)});
  };
  VP8LEncodeOptions o;
  add("1x1 plain", 1, 1, PhotoLikeImage(1, 1, 1, true), o);
  o = {};
  o.simple_codes = false;
  o.max_symbol = false;
  add("normal codes without max symbol", 37, 19, PhotoLikeImage(37, 19, 2, true), o);
  o = {};
  o.simple_codes = false;
  add("noise, normal codes", 23, 21, NoiseImage(23, 21, 3), o);
  o = {};
  o.transforms = {Transform::kSubtractGreen};
  add("subtract green", 33, 17, PhotoLikeImage(33, 17, 4, false), o);
  o = {};
  o.transforms = {Transform::kPredictor};
  o.predictor_bits = 2;
  add("predictor, all 14 modes", 61, 37, PhotoLikeImage(61, 37, 5, true), o);
  o.predictor_modes = {14, 15, 16 + 3, 0xf5, 11, 13};
  add("predictor modes 14, 15 and high green bits", 29, 20, NoiseImage(29, 20, 6), o);
  o = {};
  o.transforms = {Transform::kPredictor};
  o.predictor_bits = 9;
  add("predictor, one tile, width 1", 1, 40, PhotoLikeImage(1, 40, 7, true), o);
  o = {};
  o.transforms = {Transform::kCrossColor};
  o.cross_color_bits = 2;
  add("cross colour", 45, 18, NoiseImage(45, 18, 8), o);
  o = {};
  o.transforms = {Transform::kSubtractGreen, Transform::kPredictor, Transform::kCrossColor};
  o.cache_bits = 10;
  o.backward_refs = true;
  o.meta_bits = 3;
  o.num_groups = 3;
  add("all three transforms, cache, references, meta codes", 44, 35,
      PhotoLikeImage(44, 35, 9, true), o);
  for (int colors : {2, 3, 12, 200}) {
    o = {};
    o.transforms = {Transform::kColorIndexing};
    add("palette of " + std::to_string(colors), 9, 21, PaletteImage(9, 21, colors, 10 + colors), o);
  }
  o = {};
  o.transforms = {Transform::kColorIndexing, Transform::kPredictor};
  o.predictor_bits = 2;
  o.backward_refs = true;
  add("palette, then predictor over the packed indices", 31, 19, PaletteImage(31, 19, 4, 30), o);
  o = {};
  o.cache_bits = 1;
  o.backward_refs = true;
  add("cache of 2 entries", 20, 20, PaletteImage(20, 20, 5, 31), o);
  o.cache_bits = 11;
  add("cache of 2048 entries", 30, 23, PhotoLikeImage(30, 23, 32, true), o);
  o = {};
  o.backward_refs = true;
  o.all_distance_codes = true;
  add("every distance code", 24, 30, PaletteImage(24, 30, 3, 33), o);
  o = {};
  o.transforms = {Transform::kColorIndexing, Transform::kSubtractGreen, Transform::kPredictor,
                  Transform::kCrossColor};
  o.predictor_bits = 2;
  o.cross_color_bits = 7;
  o.simple_codes = false;
  // Every pixel code takes zero bits and the codes end on the last byte.
  add("uniform picture, no pixel bits", 16, 16, std::vector<uint32_t>(256, 0), o);
  o = {};
  o.meta_bits = 2;
  o.num_groups = 5;
  o.simple_codes = false;
  add("meta codes, 5 groups", 19, 26, PhotoLikeImage(19, 26, 34, false), o);
  return c;
}

Bytes EncodeCase(const CorpusCase& c) {
  return webp_testing::EncodeVP8L(c.pixels, c.width, c.height, c.options);
}

// Decodes `data` (raw or in a container) to BGRA; returns the status.
VP8StatusCode DecodeToBGRA(const Bytes& data, std::vector<uint32_t>* argb, int* w, int* h,
                           const WebPDecoderOptions* options = nullptr) {
  WebPDecoderConfig config;
  EXPECT_TRUE(WebPInitDecoderConfig(&config));
  if (options != nullptr) config.options = *options;
  config.output.colorspace = MODE_BGRA;
  const VP8StatusCode status = webp_testing::DecodeLossless(data.data(), data.size(), &config);
  if (status == VP8_STATUS_OK) {
    *w = config.output.width;
    *h = config.output.height;
    argb->assign(static_cast<size_t>(*w) * *h, 0);
    for (int y = 0; y < *h; ++y) {
      const uint8_t* row = config.output.u.RGBA.rgba + y * config.output.u.RGBA.stride;
      for (int x = 0; x < *w; ++x) {
        const uint8_t* p = row + 4 * x;
        (*argb)[y * *w + x] = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) |
                              (uint32_t{p[1]} << 8) | p[0];
      }
    }
  }
  WebPFreeDecBuffer(&config.output);
  return status;
}

TEST(VP8LDecoderTest, CorpusDecodesToTheEncodedPixels) {
  for (const CorpusCase& c : Corpus()) {
    SCOPED_TRACE(c.name);
    const Bytes stream = EncodeCase(c);
    for (const Bytes& file : {stream, webp_testing::SimpleFile("VP8L", stream)}) {
      std::vector<uint32_t> argb;
      int w = 0, h = 0;
      ASSERT_EQ(DecodeToBGRA(file, &argb, &w, &h), VP8_STATUS_OK);
      ASSERT_EQ(w, c.width);
      ASSERT_EQ(h, c.height);
      for (size_t i = 0; i < argb.size(); ++i) {
        ASSERT_EQ(argb[i], c.pixels[i]) << "pixel " << i % w << "," << i / w;
      }
    }
  }
}

// Independent conversion of one ARGB pixel into each packed layout.
std::vector<uint8_t> Expected(uint32_t argb, WebPCspMode mode) {
  const uint8_t a = argb >> 24, r = argb >> 16, g = argb >> 8, b = argb;
  const auto pm = [a](uint8_t c) { return static_cast<uint8_t>(c * a / 255); };
  switch (mode) {
    case MODE_RGB: return {r, g, b};
    case MODE_RGBA: return {r, g, b, a};
    case MODE_BGR: return {b, g, r};
    case MODE_BGRA: return {b, g, r, a};
    case MODE_ARGB: return {a, r, g, b};
    case MODE_RGBA_4444:
      return {static_cast<uint8_t>((r & 0xf0) | (g >> 4)), static_cast<uint8_t>((b & 0xf0) | (a >> 4))};
    case MODE_RGB_565:
      return {static_cast<uint8_t>((r & 0xf8) | (g >> 5)),
              static_cast<uint8_t>(((g << 3) & 0xe0) | (b >> 3))};
    case MODE_RGBA_PREMUL: return {pm(r), pm(g), pm(b), a};
    case MODE_BGRA_PREMUL: return {pm(b), pm(g), pm(r), a};
    case MODE_ARGB_PREMUL: return {a, pm(r), pm(g), pm(b)};
    case MODE_RGBA_4444_PREMUL: {
      const int a4 = a >> 4;
      const auto p4 = [a4](int n) { return (n * 17 * a4 * 0x1111) >> 16; };
      return {static_cast<uint8_t>((p4(r >> 4) & 0xf0) | (p4(g >> 4) >> 4)),
              static_cast<uint8_t>((p4(b >> 4) & 0xf0) | a4)};
    }
    default: return {};
  }
}

TEST(VP8LDecoderTest, EveryPackedOutputMode) {
  const int w = 13, h = 21;
  const std::vector<uint32_t> pixels = webp_testing::PhotoLikeImage(w, h, 40, true);
  VP8LEncodeOptions o;
  o.transforms = {Transform::kSubtractGreen, Transform::kPredictor};
  const Bytes file = webp_testing::SimpleFile("VP8L", webp_testing::EncodeVP8L(pixels, w, h, o));
  for (int mode = MODE_RGB; mode < MODE_YUV; ++mode) {
    SCOPED_TRACE(mode);
    WebPDecoderConfig config;
    ASSERT_TRUE(WebPInitDecoderConfig(&config));
    config.output.colorspace = static_cast<WebPCspMode>(mode);
    ASSERT_EQ(webp_testing::DecodeLossless(file.data(), file.size(), &config), VP8_STATUS_OK);
    const int bpp = kModeBpp[mode];
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = config.output.u.RGBA.rgba + y * config.output.u.RGBA.stride + x * bpp;
        ASSERT_EQ(std::vector<uint8_t>(p, p + bpp), Expected(pixels[y * w + x], config.output.colorspace))
            << x << "," << y;
      }
    }
    WebPFreeDecBuffer(&config.output);
  }
}

TEST(VP8LDecoderTest, PlanarOutputOfBlackWhiteAndAlpha) {
  // Left column black, right column white, alpha by row; 3 x 5 so both the
  // odd-width chroma rule and the odd last chroma row are met.
  const int w = 3, h = 5;
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t a = static_cast<uint32_t>(40 * y + 10);
      pixels.push_back((a << 24) | (x == 0 ? 0u : 0xffffffu));
    }
  }
  const Bytes stream = webp_testing::EncodeVP8L(pixels, w, h, {});
  for (WebPCspMode mode : {MODE_YUV, MODE_YUVA}) {
    SCOPED_TRACE(mode);
    WebPDecoderConfig config;
    ASSERT_TRUE(WebPInitDecoderConfig(&config));
    config.output.colorspace = mode;
    ASSERT_EQ(webp_testing::DecodeLossless(stream.data(), stream.size(), &config), VP8_STATUS_OK);
    const WebPYUVABuffer& buf = config.output.u.YUVA;
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(buf.y[y * buf.y_stride + 0], 16);
      EXPECT_EQ(buf.y[y * buf.y_stride + 1], 235);
      EXPECT_EQ(buf.y[y * buf.y_stride + 2], 235);
      if (mode == MODE_YUVA) {
        for (int x = 0; x < w; ++x) EXPECT_EQ(buf.a[y * buf.a_stride + x], 40 * y + 10);
      }
    }
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 2; ++x) {
        EXPECT_NEAR(buf.u[y * buf.u_stride + x], 128, 1);
        EXPECT_NEAR(buf.v[y * buf.v_stride + x], 128, 1);
      }
    }
    WebPFreeDecBuffer(&config.output);
  }
}

// A MODE_YUV buffer has no alpha plane, even with the alpha fields of a
// MODE_YUVA decode left in it: its alpha rows were written (past the plane
// the buffer check never looked at), plain and scaled.
TEST(VP8LDecoderTest, PlanarOutputWithoutAlphaLeavesAStaleAlphaPlane) {
  const int w = 6, h = 4;
  const Bytes stream = webp_testing::EncodeVP8L(webp_testing::NoiseImage(w, h, 8), w, h, {});
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled);
    std::vector<uint8_t> y(w * h), u(3 * 2), v(3 * 2), alpha(w * h, 0x5a);
    WebPDecoderConfig config;
    ASSERT_TRUE(WebPInitDecoderConfig(&config));
    config.options.use_scaling = scaled;
    config.options.scaled_width = w;
    config.options.scaled_height = h;
    config.output.colorspace = MODE_YUV;
    config.output.is_external_memory = 1;
    WebPYUVABuffer& buf = config.output.u.YUVA;
    buf = {y.data(), u.data(), v.data(), alpha.data(), w, 3, 3, w,
           y.size(), u.size(), v.size(), alpha.size()};
    ASSERT_EQ(webp_testing::DecodeLossless(stream.data(), stream.size(), &config), VP8_STATUS_OK);
    EXPECT_EQ(alpha, std::vector<uint8_t>(w * h, 0x5a));
  }
}

TEST(VP8LDecoderTest, PlanarOutputOfPureRed) {
  // One pixel: its chroma uses 4 R, 4 G, 4 B.
  const Bytes stream = webp_testing::SimpleFile("VP8L", webp_testing::EncodeVP8L({0xffff0000u}, 1, 1, {}));
  WebPDecoderConfig config;
  ASSERT_TRUE(WebPInitDecoderConfig(&config));
  config.output.colorspace = MODE_YUV;
  ASSERT_EQ(webp_testing::DecodeLossless(stream.data(), stream.size(), &config), VP8_STATUS_OK);
  EXPECT_EQ(config.output.u.YUVA.y[0], 82);
  EXPECT_EQ(config.output.u.YUVA.u[0], 90);
  EXPECT_EQ(config.output.u.YUVA.v[0], 240);
  WebPFreeDecBuffer(&config.output);
}

TEST(VP8LDecoderTest, CropAndScale) {
  const int w = 40, h = 50;
  const std::vector<uint32_t> pixels = webp_testing::PhotoLikeImage(w, h, 50, true);
  VP8LEncodeOptions o;
  o.transforms = {Transform::kPredictor, Transform::kCrossColor};
  o.backward_refs = true;
  const Bytes stream = webp_testing::EncodeVP8L(pixels, w, h, o);

  // Crop rows 20..29 (the first 16-row batch outputs nothing) from an odd
  // column, which the lossless path keeps.
  WebPDecoderOptions crop = {};
  crop.use_cropping = 1;
  crop.crop_left = 3;
  crop.crop_top = 20;
  crop.crop_width = 11;
  crop.crop_height = 10;
  std::vector<uint32_t> out;
  int ow = 0, oh = 0;
  ASSERT_EQ(DecodeToBGRA(stream, &out, &ow, &oh, &crop), VP8_STATUS_OK);
  ASSERT_EQ(ow, 11);
  ASSERT_EQ(oh, 10);
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) ASSERT_EQ(out[y * ow + x], pixels[(y + 20) * w + x + 3]);
  }
  crop.crop_width = w - 3 + 1;  // 3 + w' = W + 1: the buffer test passes, the decoder refuses
  crop.crop_left = 3;
  EXPECT_EQ(DecodeToBGRA(stream, &out, &ow, &oh, &crop), VP8_STATUS_INVALID_PARAM);

  // Scaling to the same size is the identity; a uniform image stays uniform.
  WebPDecoderOptions scale = {};
  scale.use_scaling = 1;
  scale.scaled_width = w;
  scale.scaled_height = h;
  ASSERT_EQ(DecodeToBGRA(stream, &out, &ow, &oh, &scale), VP8_STATUS_OK);
  EXPECT_EQ(out, pixels);
  const std::vector<uint32_t> flat(64 * 48, 0x80604020u);
  const Bytes flat_stream = webp_testing::EncodeVP8L(flat, 64, 48, {});
  scale.scaled_width = 16;
  scale.scaled_height = 12;
  ASSERT_EQ(DecodeToBGRA(flat_stream, &out, &ow, &oh, &scale), VP8_STATUS_OK);
  ASSERT_EQ(ow, 16);
  ASSERT_EQ(oh, 12);
  for (uint32_t p : out) ASSERT_EQ(p, 0x80604020u);
}

// Hand-written streams for the refusals the encoder never makes.
Bytes Header(int w, int h) {
  webp_testing::BitWriter bw;
  bw.PutBits(0x2f, 8);
  bw.PutBits(static_cast<uint32_t>(w - 1), 14);
  bw.PutBits(static_cast<uint32_t>(h - 1), 14);
  bw.PutBits(0, 1);
  bw.PutBits(0, 3);
  return bw.Finish();
}

VP8StatusCode HeaderStatus(const Bytes& stream) {
  VP8LDecoder* dec = VP8LNew();
  VP8Io io;
  EXPECT_TRUE(VP8InitIo(&io));
  io.data = stream.data();
  io.data_size = stream.size();
  const int ok = VP8LDecodeHeader(dec, &io);
  const VP8StatusCode status = dec->status;
  EXPECT_EQ(ok, status == VP8_STATUS_OK ? 1 : 0);
  VP8LDelete(dec);
  return status;
}

TEST(VP8LDecoderTest, ErrorTable) {
  // Missing io.
  VP8LDecoder* dec = VP8LNew();
  ASSERT_NE(dec, nullptr);
  EXPECT_EQ(VP8LDecodeHeader(dec, nullptr), 0);
  EXPECT_EQ(dec->status, VP8_STATUS_INVALID_PARAM);
  VP8LDelete(dec);
  VP8LDelete(nullptr);

  const Bytes good = webp_testing::EncodeVP8L(webp_testing::NoiseImage(8, 8, 1), 8, 8, {});
  struct Case {
    const char* name;
    Bytes stream;
    VP8StatusCode expected;
  };
  std::vector<Case> cases;
  Bytes bad_magic = good;
  bad_magic[0] = 0x2e;
  cases.push_back({"signature", bad_magic, VP8_STATUS_BITSTREAM_ERROR});
  Bytes bad_version = good;
  bad_version[4] |= 0x20;
  cases.push_back({"version 1", bad_version, VP8_STATUS_BITSTREAM_ERROR});
  auto with_bits = [](int w, int h, const std::vector<std::pair<uint32_t, int>>& fields) {
    webp_testing::BitWriter bw;
    for (const auto& f : {std::pair<uint32_t, int>{0x2f, 8}, {uint32_t(w - 1), 14},
                          {uint32_t(h - 1), 14}, {0, 1}, {0, 3}}) {
      bw.PutBits(f.first, f.second);
    }
    for (const auto& f : fields) bw.PutBits(f.first, f.second);
    for (int i = 0; i < 64; ++i) bw.PutBits(0x55, 8);  // filler, so no end of data
    return bw.Finish();
  };
  cases.push_back({"two subtract-green transforms",
                   with_bits(4, 4, {{1, 1}, {2, 2}, {1, 1}, {2, 2}}), VP8_STATUS_BITSTREAM_ERROR});
  cases.push_back({"two colour-indexing transforms",
                   with_bits(4, 4, {{1, 1}, {3, 2}, {1, 8}, {0, 1}, {1, 1}, {1, 1}, {0, 1},
                                    {1, 1}, {1, 1}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {1, 1},
                                    {1, 1}, {0, 1}, {1, 1}, {1, 1}, {0, 1},
                                    {1, 1}, {3, 2}}),
                   VP8_STATUS_BITSTREAM_ERROR});
  cases.push_back({"cache bits 0", with_bits(4, 4, {{0, 1}, {1, 1}, {0, 4}}),
                   VP8_STATUS_BITSTREAM_ERROR});
  cases.push_back({"cache bits 12", with_bits(4, 4, {{0, 1}, {1, 1}, {12, 4}}),
                   VP8_STATUS_BITSTREAM_ERROR});
  // No transform, no cache, no meta image, then a normal code whose
  // code-length code has every length 0.
  cases.push_back({"unbuildable code-length code",
                   with_bits(4, 4, {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 4}, {0, 3}, {0, 3}, {0, 3}, {0, 3}}),
                   VP8_STATUS_BITSTREAM_ERROR});
  // Four simple one-symbol codes, then a distance code whose symbol is 40.
  cases.push_back({"simple code symbol outside the alphabet",
                   with_bits(4, 4, {{0, 1}, {0, 1}, {0, 1},
                                    {1, 1}, {0, 1}, {0, 1}, {0, 1},
                                    {1, 1}, {0, 1}, {0, 1}, {0, 1},
                                    {1, 1}, {0, 1}, {0, 1}, {0, 1},
                                    {1, 1}, {0, 1}, {0, 1}, {0, 1},
                                    {1, 1}, {0, 1}, {1, 1}, {40, 8}}),
                   VP8_STATUS_BITSTREAM_ERROR});
  Bytes short_stream = Header(4, 4);  // 5 bytes: zero bits past the end
  cases.push_back({"5-byte stream", short_stream, VP8_STATUS_BITSTREAM_ERROR});
  Bytes cut = webp_testing::EncodeVP8L(webp_testing::NoiseImage(30, 30, 2), 30, 30, {});
  cut.resize(40);  // ends inside the prefix codes
  cases.push_back({"cut inside the codes", cut, VP8_STATUS_SUSPENDED});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeaderStatus(c.stream), c.expected);
  }
  EXPECT_EQ(HeaderStatus(good), VP8_STATUS_OK);
}

TEST(VP8LDecoderTest, PixelDecodingErrors) {
  const std::vector<uint32_t> pixels = webp_testing::NoiseImage(10, 7, 3);
  std::vector<uint32_t> out;
  int w, h;
  VP8LEncodeOptions o;
  o.bad_leading_copy = true;
  EXPECT_EQ(DecodeToBGRA(webp_testing::EncodeVP8L(pixels, 10, 7, o), &out, &w, &h),
            VP8_STATUS_BITSTREAM_ERROR);
  o = {};
  o.overlong_last_copy = true;
  Bytes overlong = webp_testing::EncodeVP8L(pixels, 10, 7, o);
  overlong.resize(overlong.size() + 16, 0);  // keep the end of data away
  EXPECT_EQ(DecodeToBGRA(overlong, &out, &w, &h), VP8_STATUS_BITSTREAM_ERROR);

  // Data cut inside the pixels: suspended, and rows before the cut already
  // reached the caller's buffer.
  const int W = 16, H = 40;
  const std::vector<uint32_t> big = webp_testing::NoiseImage(W, H, 4);
  const Bytes full = webp_testing::EncodeVP8L(big, W, H, {});
  const Bytes cut(full.begin(), full.begin() + static_cast<long>(full.size() * 3 / 4));
  std::vector<uint8_t> canvas(W * H * 4, 0);
  WebPDecoderConfig config;
  ASSERT_TRUE(WebPInitDecoderConfig(&config));
  config.output.colorspace = MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = canvas.data();
  config.output.u.RGBA.stride = W * 4;
  config.output.u.RGBA.size = canvas.size();
  EXPECT_EQ(webp_testing::DecodeLossless(cut.data(), cut.size(), &config), VP8_STATUS_SUSPENDED);
  for (int i = 0; i < W * 16; ++i) {
    const uint8_t* p = &canvas[4 * i];
    ASSERT_EQ((uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0], big[i]);
  }
}

TEST(VP8LDecoderTest, OutOfMemoryForARescalerThatCannotBeAllocated) {
  const Bytes stream = webp_testing::EncodeVP8L(webp_testing::NoiseImage(4, 4, 5), 4, 4, {});
  VP8LDecoder* dec = VP8LNew();
  VP8Io io;
  ASSERT_TRUE(VP8InitIo(&io));
  io.data = stream.data();
  io.data_size = stream.size();
  ASSERT_EQ(VP8LDecodeHeader(dec, &io), 1);
  WebPDecBuffer output;
  ASSERT_TRUE(WebPInitDecBuffer(&output));
  output.colorspace = MODE_BGRA;  // never written: the decode stops first
  WebPDecoderOptions options = {};
  options.use_scaling = 1;
  options.scaled_width = 1 << 28;
  options.scaled_height = 1;
  WebPDecParams params;
  WebPResetDecParams(&params);
  params.output = &output;
  params.options = &options;
  io.opaque = &params;
  EXPECT_EQ(VP8LDecodeImage(dec), 0);
  EXPECT_EQ(dec->status, VP8_STATUS_OUT_OF_MEMORY);
  VP8LDelete(dec);
}

// A caller's colour-cache bit count whose key shift (32 - bits) leaves its
// type is refused: 0 bits shifted the key by 32, -1 and 64 shifted the size
// past its own. In a child each, so a sanitizer report ends only it.
TEST(VP8LDecoderDeathTest, ColourCacheBitsWhoseKeyShiftLeavesItsTypeAreRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int bits : {0, -1, 64, INT32_MIN}) {
    SCOPED_TRACE(bits);
    EXPECT_EXIT(
        {
          VP8LColorCache cache = {};
          const int made = VP8LColorCacheInit(&cache, bits);
          if (made) VP8LColorCacheInsert(&cache, 0x12345678u);
          VP8LColorCacheClear(&cache);
          std::exit(made == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(VP8LDecoderTest, SignatureAndInfo) {
  const Bytes stream = Header(16384, 7);
  int w = 0, h = 0, a = -1;
  EXPECT_EQ(VP8LCheckSignature(stream.data(), stream.size()), 1);
  EXPECT_EQ(VP8LCheckSignature(stream.data(), 4), 0);
  ASSERT_EQ(VP8LGetInfo(stream.data(), stream.size(), &w, &h, &a), 1);
  EXPECT_EQ(w, 16384);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(a, 0);
  Bytes v1 = stream;
  v1[4] |= 0x20;
  EXPECT_EQ(VP8LCheckSignature(v1.data(), v1.size()), 0);
  EXPECT_EQ(VP8LGetInfo(v1.data(), v1.size(), &w, &h, &a), 0);
  EXPECT_EQ(VP8LGetInfo(nullptr, 5, &w, &h, &a), 0);
}

// Truncation at every prefix and a bounded mutation loop: every outcome is a
// status, never a memory error (ASan/UBSan watch this test).
TEST(VP8LDecoderTest, TruncatedAndMutatedInputIsSafe) {
  uint32_t rng = 12345;
  auto next = [&rng] {
    rng = rng * 1103515245u + 12345u;
    return rng >> 8;
  };
  WebPDecoderOptions scale = {};
  scale.use_scaling = 1;
  scale.scaled_width = 7;
  scale.scaled_height = 5;
  for (const CorpusCase& c : Corpus()) {
    SCOPED_TRACE(c.name);
    const Bytes file = webp_testing::SimpleFile("VP8L", EncodeCase(c));
    std::vector<uint32_t> out;
    int w, h;
    // Every prefix of the first KiB (headers, codes, sub-images), every 5th
    // after it: the sweep is quadratic in the size.
    for (size_t n = 0; n < file.size(); n += (n < 1024 ? 1 : 5)) {
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      const VP8StatusCode status = DecodeToBGRA(prefix, &out, &w, &h);
      // The last byte may hold only unused bits and the pad byte: losing
      // those is harmless. Anything shorter must fail.
      if (n + 2 < file.size()) {
        ASSERT_NE(status, VP8_STATUS_OK) << "prefix " << n;
      }
    }
    // Declared sizes that disagree with the data: RIFF size and chunk size.
    for (size_t field : {size_t{4}, size_t{16}}) {
      for (uint32_t v : {0u, 1u, 11u, 12u, static_cast<uint32_t>(file.size() - 9),
                         static_cast<uint32_t>(file.size() + 1), 0xFFFFFFF6u, 0xFFFFFFFFu}) {
        Bytes bad = file;
        for (int k = 0; k < 4; ++k) bad[field + k] = static_cast<uint8_t>(v >> (8 * k));
        (void)DecodeToBGRA(bad, &out, &w, &h);
      }
    }
    for (int i = 0; i < 60; ++i) {
      Bytes mutated = file;
      const int flips = 1 + static_cast<int>(next() % 4);
      for (int k = 0; k < flips; ++k) {
        const size_t pos = 12 + next() % (mutated.size() - 12);
        mutated[pos] ^= static_cast<uint8_t>(1u << (next() % 8));
      }
      (void)DecodeToBGRA(mutated, &out, &w, &h, (i & 1) ? &scale : nullptr);
    }
  }
}

}  // namespace

// A decoder driven out of its order: decoded a second time, decoded after a
// failed header, or given a second header. Decoding again read the prefix
// codes through a null pointer; after a failed header it gave an empty image
// as a success; a second header was refused for the first one's transforms.
// Each row runs in a child, as the first one crashed.
TEST(VP8LDecoderTest, DecodesOnlyAfterItsOwnHeader) {
  VP8LEncodeOptions o;
  o.transforms = {Transform::kSubtractGreen};
  const std::vector<uint32_t> pixels = webp_testing::NoiseImage(4, 4, 5);
  const Bytes stream = webp_testing::EncodeVP8L(pixels, 4, 4, o);
  Bytes bad_magic = stream;
  bad_magic[0] ^= 0xff;
  struct Row {
    const char* name;
    const Bytes* data;
    int headers;          // header reads before the decodes
    int expected_header;  // the last header read's result
    int expected[2];      // the two decodes' results
    VP8StatusCode status;
  };
  const Row rows[] = {
      {"decoded twice", &stream, 1, 1, {1, 0}, VP8_STATUS_INVALID_PARAM},
      {"decoded after a failed header", &bad_magic, 1, 0, {0, 0}, VP8_STATUS_BITSTREAM_ERROR},
      {"two headers", &stream, 2, 1, {1, 0}, VP8_STATUS_INVALID_PARAM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          VP8LDecoder* dec = VP8LNew();
          VP8Io io;
          VP8InitIo(&io);
          io.data = row.data->data();
          io.data_size = row.data->size();
          int header = 0;
          for (int i = 0; i < row.headers; ++i) header = VP8LDecodeHeader(dec, &io);
          std::vector<uint8_t> canvas(4 * 4 * 4);
          WebPDecBuffer output;
          WebPInitDecBuffer(&output);
          output.colorspace = MODE_BGRA;
          output.is_external_memory = 1;
          output.u.RGBA.rgba = canvas.data();
          output.u.RGBA.stride = 16;
          output.u.RGBA.size = canvas.size();
          WebPDecoderOptions options = {};
          WebPDecParams params;
          WebPResetDecParams(&params);
          params.output = &output;
          params.options = &options;
          io.opaque = &params;
          bool ok = header == row.expected_header;
          for (int expected : row.expected) ok = VP8LDecodeImage(dec) == expected && ok;
          ok = ok && dec->status == row.status;
          if (row.expected[0] == 1) {
            for (int i = 0; i < 16; ++i) {
              const uint8_t* p = &canvas[4 * i];
              ok = ok && ((uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) |
                          (uint32_t{p[1]} << 8) | p[0]) == pixels[i];
            }
          }
          VP8LDelete(dec);
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A meta image names groups up to 65535, and the stream carries the codes of
// every group up to the largest name; only the named ones are kept. All were
// kept before: a 1 x 1 image naming group 65535 held 65536 groups of trees
// (some 3 GB with full codes, from a few megabytes of file). Group 4095
// stands for it here: the test-side encoder is slow to write 65536 groups.
TEST(VP8LDecoderTest, MetaCodesKeepOnlyTheGroupsTheImageNames) {
  struct Row {
    int width, height, num_groups, first_group, kept;
  } rows[] = {{1, 1, 1, 4095, 1}, {9, 9, 2, 3, 2}, {4, 4, 1, 0, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first_group);
    VP8LEncodeOptions o;
    o.meta_bits = 2;
    o.num_groups = row.num_groups;
    o.first_group = row.first_group;
    const std::vector<uint32_t> pixels = webp_testing::NoiseImage(row.width, row.height, 7);
    const Bytes stream = webp_testing::EncodeVP8L(pixels, row.width, row.height, o);
    VP8LDecoder* const dec = VP8LNew();
    VP8Io io;
    ASSERT_TRUE(VP8InitIo(&io));
    io.data = stream.data();
    io.data_size = stream.size();
    ASSERT_EQ(VP8LDecodeHeader(dec, &io), 1);
    EXPECT_EQ(dec->hdr.num_htree_groups, row.kept);
    VP8LDelete(dec);
    std::vector<uint32_t> out;
    int w, h;
    ASSERT_EQ(DecodeToBGRA(stream, &out, &w, &h), VP8_STATUS_OK);
    EXPECT_EQ(out, pixels);
  }
}

// One decoder, two images: header and decode, then header and decode again.
// The row counters of the first decode were kept, so the second wrote its
// rows only past the first one's height (a second picture of the same size
// came back unwritten as a success), and at the first one's output row (a
// window lower in a taller picture was written past its own small buffer).
// Each row in a child, as the second one overflowed the buffer.
TEST(VP8LDecoderTest, SecondImageOfOneDecoderIsWrittenWhole) {
  struct Row {
    const char* name;
    int first_height, second_height;
    int crop_top, crop_height;  // of the second decode; 0 rows: no crop
  };
  const Row rows[] = {
      {"same size", 4, 4, 0, 0},
      {"taller", 4, 20, 0, 0},
      {"window low in a taller picture", 32, 64, 36, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decode_both = [&row]() {
          const int w = 4;
          const std::vector<uint32_t> first = webp_testing::NoiseImage(w, row.first_height, 5);
          const std::vector<uint32_t> second = webp_testing::NoiseImage(w, row.second_height, 9);
          const Bytes streams[2] = {
              webp_testing::EncodeVP8L(first, w, row.first_height, VP8LEncodeOptions()),
              webp_testing::EncodeVP8L(second, w, row.second_height, VP8LEncodeOptions())};
          VP8LDecoder* const dec = VP8LNew();
          bool ok = true;
          for (int pass = 0; pass < 2; ++pass) {
            const int h = pass == 0 ? row.first_height : row.second_height;
            const bool crop = pass == 1 && row.crop_height > 0;
            const int top = crop ? row.crop_top : 0;
            const int out_h = crop ? row.crop_height : h;
            VP8Io io;
            VP8InitIo(&io);
            io.data = streams[pass].data();
            io.data_size = streams[pass].size();
            ok = VP8LDecodeHeader(dec, &io) == 1 && ok;
            std::vector<uint8_t> canvas(static_cast<size_t>(4 * w) * out_h, 0);
            WebPDecBuffer output;
            WebPInitDecBuffer(&output);
            output.colorspace = MODE_BGRA;
            output.is_external_memory = 1;
            output.u.RGBA.rgba = canvas.data();
            output.u.RGBA.stride = 4 * w;
            output.u.RGBA.size = canvas.size();
            WebPDecoderOptions options = {};
            if (crop) {
              options.use_cropping = 1;
              options.crop_top = top;
              options.crop_width = w;
              options.crop_height = out_h;
            }
            WebPDecParams params;
            WebPResetDecParams(&params);
            params.output = &output;
            params.options = &options;
            io.opaque = &params;
            ok = VP8LDecodeImage(dec) == 1 && ok;
            const std::vector<uint32_t>& pixels = pass == 0 ? first : second;
            for (int i = 0; i < w * out_h; ++i) {
              const uint8_t* p = &canvas[4 * i];
              ok = ok && ((uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) |
                          (uint32_t{p[1]} << 8) | p[0]) == pixels[top * w + i];
            }
          }
          VP8LDelete(dec);
          return ok;
    };
    EXPECT_EXIT(std::exit(decode_both() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}
