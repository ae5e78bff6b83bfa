// The decoding entry with the row writer: lossy and lossy+alpha files from
// the test-side writers, every output colourspace against a separately
// written model of the conversion and fancy upsampling, cropping, scaling,
// error paths, and truncated or mutated input under the sanitizers.
#include "webp/dec/webp_dec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "webp/dec/io_dec.h"
#include "webp/dec/vp8_dec.h"
#include "webp/dec/vp8l.h"
#include "webp/dsp/alpha_filters.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

using webp_testing::Bytes;

struct Yuv {
  int width = 0, height = 0;
  std::vector<uint8_t> y, u, v, a;
  int uv_w() const { return (width + 1) / 2; }
  int uv_h() const { return (height + 1) / 2; }
};

// A picture with real structure (gradients and an edge), encoded with the
// small encoder; filter_level > 0 gives several output batches.
Bytes EncodedPicture(int width, int height, int q, int filter_level, Yuv* source = nullptr) {
  Yuv pic;
  pic.width = width;
  pic.height = height;
  pic.y.resize(width * height);
  pic.u.resize(pic.uv_w() * pic.uv_h());
  pic.v.resize(pic.u.size());
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      pic.y[j * width + i] = static_cast<uint8_t>((i * 7 + j * 3) % 220 + ((i > width / 2) ? 20 : 16));
    }
  }
  for (int j = 0; j < pic.uv_h(); ++j) {
    for (int i = 0; i < pic.uv_w(); ++i) {
      pic.u[j * pic.uv_w() + i] = static_cast<uint8_t>(60 + (i * 5) % 140);
      pic.v[j * pic.uv_w() + i] = static_cast<uint8_t>(200 - (j * 9) % 150);
    }
  }
  if (source != nullptr) *source = pic;
  return webp_testing::EncodeVP8(pic.y.data(), width, pic.u.data(), pic.v.data(), pic.uv_w(),
                                 width, height, q, filter_level);
}

Bytes LossyFile(const Bytes& vp8) { return webp_testing::SimpleFile("VP8 ", vp8); }

Bytes AlphaFile(const Bytes& vp8, int width, int height, const Bytes& alph,
                const Bytes& exif = {}) {
  webp_testing::ExtendedStill still;
  still.width = width;
  still.height = height;
  still.alph = alph;
  still.image_fourcc = "VP8 ";
  still.image = vp8;
  still.alpha_flag = true;
  still.exif = exif;
  return webp_testing::ExtendedFile(still);
}

std::vector<uint8_t> AlphaPlane(int width, int height) {
  std::vector<uint8_t> a(width * height);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) a[j * width + i] = static_cast<uint8_t>((i * 11 + j * 5) & 0xff);
  }
  return a;
}

// ALPH payload: header byte (method, filter, pre-processing) and data.
Bytes AlphPayload(const std::vector<uint8_t>& alpha, int width, int height, int method,
                  int filter, int pre_processing = 0) {
  Bytes out = {static_cast<uint8_t>(method | (filter << 2) | (pre_processing << 4))};
  std::vector<uint8_t> filtered = alpha;
  if (filter != 0) WebPAlphaFilters[filter](alpha.data(), width, height, width, filtered.data());
  if (method == 0) {
    out.insert(out.end(), filtered.begin(), filtered.end());
  } else {
    const Bytes stream =
        webp_testing::EncodeVP8LAlphaStream(filtered, width, height, webp_testing::VP8LEncodeOptions());
    out.insert(out.end(), stream.begin(), stream.end());
  }
  return out;
}

// Decodes into an owned buffer of `mode`; returns the status.
VP8StatusCode Decode(const Bytes& data, WebPCspMode mode, WebPDecoderConfig* config,
                     const WebPDecoderOptions* options = nullptr) {
  EXPECT_TRUE(WebPInitDecoderConfig(config));
  config->output.colorspace = mode;
  if (options != nullptr) config->options = *options;
  return WebPDecode(data.data(), data.size(), config);
}

Yuv DecodeYuv(const Bytes& data, bool with_alpha = false,
              const WebPDecoderOptions* options = nullptr) {
  WebPDecoderConfig config;
  Yuv out;
  const VP8StatusCode status = Decode(data, with_alpha ? MODE_YUVA : MODE_YUV, &config, options);
  EXPECT_EQ(status, VP8_STATUS_OK);
  if (status != VP8_STATUS_OK) return out;
  const WebPYUVABuffer& b = config.output.u.YUVA;
  out.width = config.output.width;
  out.height = config.output.height;
  for (int j = 0; j < out.height; ++j) {
    out.y.insert(out.y.end(), b.y + j * b.y_stride, b.y + j * b.y_stride + out.width);
    if (with_alpha) out.a.insert(out.a.end(), b.a + j * b.a_stride, b.a + j * b.a_stride + out.width);
  }
  for (int j = 0; j < out.uv_h(); ++j) {
    out.u.insert(out.u.end(), b.u + j * b.u_stride, b.u + j * b.u_stride + out.uv_w());
    out.v.insert(out.v.end(), b.v + j * b.v_stride, b.v + j * b.v_stride + out.uv_w());
  }
  WebPFreeDecBuffer(&config.output);
  return out;
}

// ---------------------------------------------------------------------------
// Model of the conversion and of fancy upsampling, written from the formulas.

int Clip(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

void ModelRgb(int y, int u, int v, int rgb[3], int rgb4[3]) {
  const int r_off = (89858 * (v - 128) + 32768) >> 16;
  const int g_off = (-22014 * (u - 128) + 32768 - 45773 * (v - 128)) >> 16;
  const int b_off = (113618 * (u - 128) + 32768) >> 16;
  const int offs[3] = {r_off, g_off, b_off};
  for (int c = 0; c < 3; ++c) {
    const int k = ((y + offs[c] - 16) * 76283 + 32768) >> 16;
    rgb[c] = Clip(k, 255);
    rgb4[c] = Clip((k + 8) >> 4, 15);
  }
}

// Interpolated chroma of output row r, pixel x (fancy upsampling).
int ModelFancyChroma(const std::vector<uint8_t>& c, int cw, int ch, int width, int height,
                     int r, int x) {
  int above, below;
  bool top;  // the row is the top row of its pair
  if (r == 0) {
    above = below = 0;
    top = false;
  } else if (r & 1) {
    above = (r - 1) / 2;
    below = (r + 1) / 2;
    if (below >= ch) below = above;
    top = true;
  } else {
    above = r / 2 - 1;
    below = r / 2;
    top = false;
  }
  (void)height;
  const uint8_t* A = &c[above * cw];
  const uint8_t* B = &c[below * cw];
  if (x == 0) return top ? (3 * A[0] + B[0] + 2) >> 2 : (3 * B[0] + A[0] + 2) >> 2;
  if ((width % 2 == 0) && x == width - 1) {
    const int a = A[width / 2 - 1], cc = B[width / 2 - 1];
    return top ? (3 * a + cc + 2) >> 2 : (3 * cc + a + 2) >> 2;
  }
  const int k = (x + 1) / 2;  // x = 2k - 1 or 2k
  const int a = A[k - 1], b = A[k], cc = B[k - 1], d = B[k];
  const int e = (a + 3 * b + 3 * cc + d + 8) >> 3;
  const int f = (3 * a + b + cc + 3 * d + 8) >> 3;
  if (x & 1) return top ? (e + a) >> 1 : (f + cc) >> 1;
  return top ? (f + b) >> 1 : (e + d) >> 1;
}

// Expected bytes of pixel (x, r) in a packed colourspace.
std::vector<uint8_t> ModelPixel(const Yuv& yuv, WebPCspMode mode, bool fancy, int x, int r,
                                int alpha) {
  int u, v;
  if (fancy) {
    u = ModelFancyChroma(yuv.u, yuv.uv_w(), yuv.uv_h(), yuv.width, yuv.height, r, x);
    v = ModelFancyChroma(yuv.v, yuv.uv_w(), yuv.uv_h(), yuv.width, yuv.height, r, x);
  } else {
    u = yuv.u[(r / 2) * yuv.uv_w() + x / 2];
    v = yuv.v[(r / 2) * yuv.uv_w() + x / 2];
  }
  int rgb[3], rgb4[3];
  ModelRgb(yuv.y[r * yuv.width + x], u, v, rgb, rgb4);
  const bool premul = mode >= MODE_RGBA_PREMUL && mode <= MODE_RGBA_4444_PREMUL;
  if (premul && mode != MODE_RGBA_4444_PREMUL && alpha != 255) {
    for (int& c : rgb) c = (c * (alpha * 32897u)) >> 23;
  }
  const uint8_t a8 = static_cast<uint8_t>(alpha);
  auto b = [](int v) { return static_cast<uint8_t>(v); };
  switch (mode) {
    case MODE_RGB: return {b(rgb[0]), b(rgb[1]), b(rgb[2])};
    case MODE_BGR: return {b(rgb[2]), b(rgb[1]), b(rgb[0])};
    case MODE_RGBA: case MODE_RGBA_PREMUL: return {b(rgb[0]), b(rgb[1]), b(rgb[2]), a8};
    case MODE_BGRA: case MODE_BGRA_PREMUL: return {b(rgb[2]), b(rgb[1]), b(rgb[0]), a8};
    case MODE_ARGB: case MODE_ARGB_PREMUL: return {a8, b(rgb[0]), b(rgb[1]), b(rgb[2])};
    case MODE_RGB_565:
      return {b((rgb[0] & 0xf8) | (rgb[1] >> 5)), b(((rgb[1] << 3) & 0xe0) | (rgb[2] >> 3))};
    case MODE_RGBA_4444:
    case MODE_RGBA_4444_PREMUL: {
      int r4 = rgb4[0], g4 = rgb4[1], b4 = rgb4[2];
      const int a4 = alpha >> 4;
      if (mode == MODE_RGBA_4444_PREMUL && a4 != 15) {
        const int m = a4 * 0x1111;
        r4 = ((r4 * 17 * m) >> 16) >> 4;
        g4 = ((g4 * 17 * m) >> 16) >> 4;
        b4 = ((b4 * 17 * m) >> 16) >> 4;
      }
      return {b((r4 << 4) | g4), b((b4 << 4) | a4)};
    }
    default: return {};
  }
}

// ---------------------------------------------------------------------------

TEST(WebPDecodeTest, YuvOutputMatchesTheRawDecode) {
  // A multi-batch picture with the normal filter and odd sizes.
  const Bytes vp8 = EncodedPicture(45, 37, 30, 20);
  const Yuv from_file = DecodeYuv(LossyFile(vp8));
  const Yuv from_raw = DecodeYuv(vp8);  // a headerless stream is accepted too
  ASSERT_EQ(from_file.width, 45);
  ASSERT_EQ(from_file.height, 37);
  EXPECT_EQ(from_file.y, from_raw.y);
  EXPECT_EQ(from_file.u, from_raw.u);
  EXPECT_EQ(from_file.v, from_raw.v);
}

TEST(WebPDecodeTest, SmallEncoderReproducesThePicture) {
  Yuv source;
  const Yuv decoded = DecodeYuv(LossyFile(EncodedPicture(64, 48, 4, 0, &source)));
  ASSERT_EQ(decoded.y.size(), source.y.size());
  int max_diff = 0;
  for (size_t i = 0; i < source.y.size(); ++i) max_diff = std::max(max_diff, std::abs(source.y[i] - decoded.y[i]));
  EXPECT_LE(max_diff, 12) << "the fine quantiser keeps the picture";
}

// Every packed colourspace, with and without fancy upsampling, against the
// model fed with the decoded planes; alpha from a raw ALPH chunk.
TEST(WebPDecodeTest, PackedOutputsMatchTheModel) {
  const int w = 37, h = 35;
  const Bytes vp8 = EncodedPicture(w, h, 20, 30);
  const std::vector<uint8_t> alpha = AlphaPlane(w, h);
  const Bytes file = AlphaFile(vp8, w, h, AlphPayload(alpha, w, h, 0, 0));
  const Yuv yuv = DecodeYuv(file, true);
  ASSERT_EQ(yuv.a, alpha);
  for (int mode = MODE_RGB; mode <= MODE_RGBA_4444_PREMUL; ++mode) {
    for (int fancy = 0; fancy <= 1; ++fancy) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (fancy ? " fancy" : " point"));
      WebPDecoderOptions options = {};
      options.no_fancy_upsampling = !fancy;
      WebPDecoderConfig config;
      ASSERT_EQ(Decode(file, static_cast<WebPCspMode>(mode), &config, &options), VP8_STATUS_OK);
      const WebPRGBABuffer& b = config.output.u.RGBA;
      const bool has_alpha = WebPIsAlphaMode(static_cast<WebPCspMode>(mode));
      int mismatches = 0;
      for (int r = 0; r < h && mismatches < 3; ++r) {
        for (int x = 0; x < w && mismatches < 3; ++x) {
          const std::vector<uint8_t> want = ModelPixel(yuv, static_cast<WebPCspMode>(mode), fancy,
                                                       x, r, has_alpha ? alpha[r * w + x] : 255);
          const uint8_t* got = b.rgba + r * b.stride + x * want.size();
          if (std::memcmp(got, want.data(), want.size()) != 0) {
            ++mismatches;
            ADD_FAILURE() << "pixel " << x << "," << r;
          }
        }
      }
      WebPFreeDecBuffer(&config.output);
    }
  }
}

// Raw and lossless ALPH payloads with each prediction filter and the level
// pre-processing flag decode to the same plane.
TEST(WebPDecodeTest, AlphaMethodsAndFilters) {
  const int w = 21, h = 19;
  const Bytes vp8 = EncodedPicture(w, h, 40, 0);
  const std::vector<uint8_t> alpha = AlphaPlane(w, h);
  for (int method = 0; method <= 1; ++method) {
    for (int filter = 0; filter <= 3; ++filter) {
      for (int pre = 0; pre <= 1; ++pre) {
        SCOPED_TRACE("method " + std::to_string(method) + " filter " + std::to_string(filter) +
                     " pre " + std::to_string(pre));
        const Yuv yuv = DecodeYuv(AlphaFile(vp8, w, h, AlphPayload(alpha, w, h, method, filter, pre)),
                                  true);
        EXPECT_EQ(yuv.a, alpha);
      }
    }
  }
}

TEST(WebPDecodeTest, BadAlphaChunksFailTheDecode) {
  const int w = 8, h = 8;
  const Bytes vp8 = EncodedPicture(w, h, 40, 0);
  std::vector<uint8_t> alpha = AlphaPlane(w, h);
  const struct {
    const char* name;
    Bytes payload;
  } cases[] = {
      {"header only", {0x00}},
      {"method 2", {0x02, 1, 2}},
      {"pre-processing 2", {0x20, 1, 2, 3}},
      {"reserved bits", {0x40, 1, 2, 3}},
      {"raw data one byte short", Bytes(1 + w * h - 1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebPDecoderConfig config;
    EXPECT_EQ(Decode(AlphaFile(vp8, w, h, c.payload), MODE_RGBA, &config),
              VP8_STATUS_BITSTREAM_ERROR);
    EXPECT_EQ(config.output.private_memory, nullptr) << "an owned block is freed on failure";
  }
  // Extra raw bytes are ignored.
  Bytes longer = AlphPayload(alpha, w, h, 0, 0);
  longer.push_back(7);
  EXPECT_EQ(DecodeYuv(AlphaFile(vp8, w, h, longer), true).a, alpha);
}

TEST(WebPDecodeTest, YuvaWithoutAlphaIsOpaque) {
  const Bytes file = LossyFile(EncodedPicture(20, 20, 40, 10));
  EXPECT_EQ(DecodeYuv(file, true).a, std::vector<uint8_t>(400, 255));
  WebPDecoderOptions scaled = {};
  scaled.use_scaling = 1;
  scaled.scaled_width = 9;
  scaled.scaled_height = 7;
  EXPECT_EQ(DecodeYuv(file, true, &scaled).a, std::vector<uint8_t>(63, 255));
}

// Cropping: the window of the full decode (even origin for the lossy path),
// for every filter type.
TEST(WebPDecodeTest, CroppingCutsTheFullPicture) {
  for (int filter_level : {0, 25}) {
    const Bytes file = LossyFile(EncodedPicture(70, 53, 25, filter_level));
    const Yuv full = DecodeYuv(file);
    const struct { int left, top, width, height; } windows[] = {
        {0, 0, 70, 53}, {2, 4, 30, 20}, {3, 17, 40, 36}, {64, 48, 6, 5}, {10, 0, 1, 1}};
    for (const auto& wnd : windows) {
      SCOPED_TRACE(std::to_string(wnd.left) + "," + std::to_string(wnd.top) + " " +
                   std::to_string(wnd.width) + "x" + std::to_string(wnd.height));
      WebPDecoderOptions options = {};
      options.use_cropping = 1;
      options.crop_left = wnd.left;
      options.crop_top = wnd.top;
      options.crop_width = wnd.width;
      options.crop_height = wnd.height;
      const Yuv crop = DecodeYuv(file, false, &options);
      ASSERT_EQ(crop.width, wnd.width);
      const int x0 = wnd.left & ~1, y0 = wnd.top & ~1;
      for (int j = 0; j < wnd.height; ++j) {
        ASSERT_EQ(0, std::memcmp(&crop.y[j * wnd.width], &full.y[(y0 + j) * 70 + x0], wnd.width))
            << "row " << j;
      }
      for (int j = 0; j < crop.uv_h(); ++j) {
        ASSERT_EQ(0, std::memcmp(&crop.u[j * crop.uv_w()], &full.u[(y0 / 2 + j) * full.uv_w() + x0 / 2],
                                 crop.uv_w()));
      }
    }
  }
}

TEST(WebPDecodeTest, ScalingToTheSameSizeChangesNothing) {
  const Bytes file = AlphaFile(EncodedPicture(33, 29, 25, 20), 33, 29,
                               AlphPayload(AlphaPlane(33, 29), 33, 29, 0, 2));
  const Yuv full = DecodeYuv(file, true);
  WebPDecoderOptions options = {};
  options.use_scaling = 1;
  options.scaled_width = 33;
  options.scaled_height = 29;
  const Yuv same = DecodeYuv(file, true, &options);
  EXPECT_EQ(same.y, full.y);
  EXPECT_EQ(same.u, full.u);
  EXPECT_EQ(same.a, full.a);
}

// Rescaled packed output: colour and alpha land on the same rows in every
// batch, so an image whose alpha repeats its luma keeps that relation.
TEST(WebPDecodeTest, RescaledAlphaFollowsTheColourRows) {
  const int w = 100, h = 100;
  Yuv source;
  // No loop filter: scaling this far down bypasses it, and the alpha plane
  // is the unscaled decode's luma.
  const Bytes vp8 = EncodedPicture(w, h, 10, 0, &source);
  const Yuv plain = DecodeYuv(LossyFile(vp8));
  const Bytes file = AlphaFile(vp8, w, h, AlphPayload(plain.y, w, h, 0, 0));
  WebPDecoderOptions options = {};
  options.use_scaling = 1;
  options.scaled_width = 50;
  options.scaled_height = 50;
  const Yuv yuva = DecodeYuv(file, true, &options);
  ASSERT_EQ(yuva.width, 50);
  EXPECT_EQ(yuva.a, yuva.y) << "alpha was rescaled exactly like luma";
  WebPDecoderConfig config;
  ASSERT_EQ(Decode(file, MODE_BGRA, &config, &options), VP8_STATUS_OK);
  // Alpha of each output row equals the rescaled luma of the same row.
  for (int r = 0; r < 50; ++r) {
    for (int x = 0; x < 50; ++x) {
      ASSERT_EQ(config.output.u.RGBA.rgba[r * config.output.u.RGBA.stride + 4 * x + 3],
                yuva.y[r * 50 + x])
          << x << "," << r;
    }
  }
  WebPFreeDecBuffer(&config.output);
}

TEST(WebPDecodeTest, EntryErrors) {
  WebPDecoderConfig config;
  ASSERT_TRUE(WebPInitDecoderConfig(&config));
  const Bytes zeros(12, 0);
  WebPBitstreamFeatures features;
  EXPECT_EQ(WebPGetFeatures(zeros.data(), zeros.size(), &features), VP8_STATUS_BITSTREAM_ERROR);
  EXPECT_EQ(WebPGetFeatures(zeros.data(), 11, &features), VP8_STATUS_NOT_ENOUGH_DATA);
  EXPECT_EQ(WebPDecode(zeros.data(), 11, &config), VP8_STATUS_BITSTREAM_ERROR);
  EXPECT_EQ(WebPGetFeaturesInternal(zeros.data(), 12, &features, 0x0301), VP8_STATUS_INVALID_PARAM);
  EXPECT_EQ(WebPDecode(nullptr, 12, &config), VP8_STATUS_INVALID_PARAM);
  EXPECT_EQ(WebPDecode(zeros.data(), 12, nullptr), VP8_STATUS_INVALID_PARAM);
  EXPECT_EQ(WebPGetDecoderVersion(), 0x301);

  // An animation: features report the canvas, the decode refuses it.
  const Bytes frame = EncodedPicture(8, 8, 40, 0);
  const Bytes anim = webp_testing::Riff(
      {webp_testing::VP8XChunk(webp_testing::kAnimationFlag, 8, 8),
       webp_testing::AnimChunk(0, 0),
       webp_testing::AnmfChunk(0, 0, 8, 8, 100, 0, 0, {webp_testing::Chunk("VP8 ", frame)})});
  ASSERT_EQ(WebPGetFeatures(anim.data(), anim.size(), &features), VP8_STATUS_OK);
  EXPECT_EQ(features.has_animation, 1);
  EXPECT_EQ(features.width, 8);
  EXPECT_EQ(WebPDecode(anim.data(), anim.size(), &config), VP8_STATUS_UNSUPPORTED_FEATURE);
  EXPECT_EQ(config.output.private_memory, nullptr);
}

// The bitstream of an image chunk ends with the chunk, whatever follows it:
// one table of (frame, trailing chunk, cut) through WebPDecode. A cut image
// fails and a first partition ending with its chunk is SUSPENDED, with or
// without an 8 KB EXIF chunk after it; a bare bitstream has no chunk and
// takes every byte it is given.
TEST(WebPDecodeTest, TheBitstreamEndsWithItsChunk) {
  const int w = 128, h = 96;
  const Bytes vp8 = EncodedPicture(w, h, 4, 0);
  const size_t first_partition = 10 + ((vp8[0] | vp8[1] << 8 | vp8[2] << 16) >> 5);
  ASSERT_GT(vp8.size(), 8000u);
  const Bytes alph = AlphPayload(AlphaPlane(w, h), w, h, 0, 0);
  Bytes exif(8192);
  for (size_t i = 0; i < exif.size(); ++i) exif[i] = static_cast<uint8_t>(i * 37 + 11);
  const Bytes exif_chunk = webp_testing::Chunk("EXIF", exif);

  enum Frame { kSimple, kExtended, kFrameChunks, kBare };
  enum Cut { kWhole, kTokensCut, kFirstPartitionOnly };
  auto make = [&](Frame frame, bool trailing, Cut cut) {
    const size_t size = cut == kWhole ? vp8.size()
                        : cut == kTokensCut ? vp8.size() * 3 / 5
                                            : first_partition;
    const Bytes image(vp8.begin(), vp8.begin() + size);
    std::vector<Bytes> after;
    if (trailing) after.push_back(exif_chunk);
    Bytes out;
    switch (frame) {
      case kSimple: {
        std::vector<Bytes> chunks = {webp_testing::Chunk("VP8 ", image)};
        chunks.insert(chunks.end(), after.begin(), after.end());
        return webp_testing::Riff(chunks);
      }
      case kExtended:
        return AlphaFile(image, w, h, alph, trailing ? exif : Bytes());
      case kFrameChunks:  // what the demuxer hands out for a frame, and more
        out = webp_testing::Chunk("ALPH", alph);
        webp_testing::Append(&out, webp_testing::Chunk("VP8 ", image));
        break;
      case kBare:
        out = image;
        break;
    }
    for (const Bytes& chunk : after) webp_testing::Append(&out, chunk);
    return out;
  };
  const char* const frame_names[] = {"simple file", "extended file with alpha",
                                     "ALPH and VP8 chunks", "bare bitstream"};
  const char* const cut_names[] = {"whole", "tokens cut", "first partition only"};
  for (const Frame frame : {kSimple, kExtended, kFrameChunks, kBare}) {
    for (const bool trailing : {false, true}) {
      for (const Cut cut : {kWhole, kTokensCut, kFirstPartitionOnly}) {
        SCOPED_TRACE(std::string(frame_names[frame]) + (trailing ? ", EXIF after, " : ", ") +
                     cut_names[cut]);
        VP8StatusCode expected = cut == kWhole       ? VP8_STATUS_OK
                                 : cut == kTokensCut ? VP8_STATUS_NOT_ENOUGH_DATA
                                                     : VP8_STATUS_SUSPENDED;
        // A bare bitstream takes the bytes after it as its tokens.
        if (frame == kBare && trailing && cut != kWhole) expected = VP8_STATUS_OK;
        WebPDecoderConfig config;
        const VP8StatusCode status = Decode(make(frame, trailing, cut), MODE_RGBA, &config);
        EXPECT_EQ(status, expected);
        if (status == VP8_STATUS_OK) WebPFreeDecBuffer(&config.output);
      }
    }
  }
}

TEST(WebPDecodeTest, TruncatedTokensKeepTheRowsAlreadyWritten) {
  const int w = 32, h = 64;
  const Bytes vp8 = EncodedPicture(w, h, 4, 0);
  const Yuv full = DecodeYuv(vp8);
  Bytes cut(vp8.begin(), vp8.begin() + vp8.size() * 3 / 4);
  // Owned buffer: the status says why, the block is gone.
  WebPDecoderConfig config;
  EXPECT_EQ(Decode(cut, MODE_YUV, &config), VP8_STATUS_NOT_ENOUGH_DATA);
  EXPECT_EQ(config.output.private_memory, nullptr);
  // External buffer: the rows emitted before the cut stay.
  std::vector<uint8_t> y(w * h, 0), u(16 * 32, 0), v(16 * 32, 0);
  ASSERT_TRUE(WebPInitDecoderConfig(&config));
  config.output.colorspace = MODE_YUV;
  config.output.is_external_memory = 1;
  config.output.u.YUVA = {y.data(), u.data(), v.data(), nullptr, w, 16, 16, 0,
                          y.size(), u.size(), v.size(), 0};
  EXPECT_EQ(WebPDecode(cut.data(), cut.size(), &config), VP8_STATUS_NOT_ENOUGH_DATA);
  EXPECT_EQ(0, std::memcmp(y.data(), full.y.data(), 16 * w)) << "the first row of macroblocks";
}

TEST(WebPDecodeTest, ConvenienceDecoders) {
  const Bytes file = LossyFile(EncodedPicture(17, 9, 30, 0));
  int w = 0, h = 0;
  uint8_t* rgba = WebPDecodeRGBA(file.data(), file.size(), &w, &h);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(w, 17);
  EXPECT_EQ(h, 9);
  WebPDecoderConfig config;
  ASSERT_EQ(Decode(file, MODE_RGBA, &config), VP8_STATUS_OK);
  EXPECT_EQ(0, std::memcmp(rgba, config.output.u.RGBA.rgba, 17 * 9 * 4));
  WebPFreeDecBuffer(&config.output);
  std::free(rgba);
  EXPECT_EQ(WebPDecodeBGRA(file.data(), 20, &w, &h), nullptr);

  uint8_t *u = nullptr, *v = nullptr;
  int stride = 0, uv_stride = 0;
  uint8_t* y = WebPDecodeYUV(file.data(), file.size(), &w, &h, &u, &v, &stride, &uv_stride);
  ASSERT_NE(y, nullptr);
  const Yuv ref = DecodeYuv(file);
  EXPECT_EQ(stride, 17);
  EXPECT_EQ(uv_stride, 9);
  EXPECT_EQ(0, std::memcmp(y, ref.y.data(), ref.y.size()));
  EXPECT_EQ(0, std::memcmp(v, ref.v.data(), ref.v.size()));
  std::free(y);

  std::vector<uint8_t> out(17 * 9 * 3);
  EXPECT_EQ(WebPDecodeRGBInto(file.data(), file.size(), out.data(), out.size(), 17 * 3), out.data());
  EXPECT_EQ(WebPDecodeRGBInto(file.data(), file.size(), out.data(), out.size() - 1, 17 * 3), nullptr)
      << "an external buffer one byte short is refused";
}

// Every prefix and random mutations of a lossy+alpha file and of an
// animation frame payload decode or fail cleanly (the sanitizers watch).
TEST(WebPDecodeTest, TruncationAndMutationAreSafe) {
  const int w = 24, h = 20;
  std::vector<Bytes> files = {
      AlphaFile(EncodedPicture(w, h, 30, 20), w, h, AlphPayload(AlphaPlane(w, h), w, h, 1, 3)),
      LossyFile(webp_testing::WriteVP8Frame([] {
        std::mt19937 rng(7);
        return webp_testing::RandomVP8Frame(&rng, {});
      }()))};
  for (const Bytes& file : files) {
    for (size_t n = 0; n <= file.size(); ++n) {
      WebPDecoderConfig config;
      const VP8StatusCode s = Decode(Bytes(file.begin(), file.begin() + n), MODE_RGBA, &config);
      if (s == VP8_STATUS_OK) WebPFreeDecBuffer(&config.output);
    }
    std::mt19937 rng(42);
    for (int i = 0; i < 300; ++i) {
      Bytes m = file;
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int f = 0; f < flips; ++f) m[rng() % m.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      for (WebPCspMode mode : {MODE_BGRA, MODE_YUVA, MODE_RGBA_4444_PREMUL}) {
        WebPDecoderConfig config;
        if (Decode(m, mode, &config) == VP8_STATUS_OK) WebPFreeDecBuffer(&config.output);
      }
    }
  }
}

// Decodes into the caller's memory where that memory holds the data being
// decoded: the pixels were written over bytes still to be read, so the
// image came out of a half-overwritten stream. Each is refused, the data
// left as it was; the same decode into other memory still succeeds.
TEST(WebPAliasing, DecodesIntoTheirOwnDataAreRefused) {
  const Bytes lossy = LossyFile(EncodedPicture(17, 9, 30, 0));
  const Bytes lossless = webp_testing::SimpleFile("VP8L", webp_testing::EncodeVP8L(webp_testing::NoiseImage(17, 9, 5), 17, 9, {}));
  struct Row {
    const char* name;
    const Bytes& file;
    size_t offset;  // where the output starts in the buffer the file begins
    bool (*decode)(const uint8_t* data, size_t size, uint8_t* out, size_t out_size);
  };
  auto rgba = [](const uint8_t* d, size_t n, uint8_t* o, size_t o_n) {
    return WebPDecodeRGBAInto(d, n, o, o_n, 17 * 4) != nullptr;
  };
  auto rgb = [](const uint8_t* d, size_t n, uint8_t* o, size_t o_n) {
    return WebPDecodeRGBInto(d, n, o, o_n, 17 * 3) != nullptr;
  };
  auto yuv = [](const uint8_t* d, size_t n, uint8_t* o, size_t o_n) {
    const size_t luma = 17 * 9, chroma = 9 * 5;
    if (o_n < luma + 2 * chroma) return false;
    return WebPDecodeYUVInto(d, n, o, luma, 17, o + luma, chroma, 9, o + luma + chroma, chroma, 9) !=
           nullptr;
  };
  auto config = [](const uint8_t* d, size_t n, uint8_t* o, size_t o_n) {
    WebPDecoderConfig c;
    if (!WebPInitDecoderConfig(&c)) return false;
    c.output.colorspace = MODE_BGRA;
    c.output.is_external_memory = 1;
    c.output.u.RGBA.rgba = o;
    c.output.u.RGBA.stride = 17 * 4;
    c.output.u.RGBA.size = o_n;
    return WebPDecode(d, n, &c) == VP8_STATUS_OK;
  };
  const Row rows[] = {
      {"RGBA over a lossy file", lossy, 0, rgba},
      {"RGB over a lossy file", lossy, 0, rgb},
      {"YUV over a lossy file", lossy, 0, yuv},
      {"a configured BGRA buffer over a lossy file", lossy, 0, config},
      {"RGBA over a lossless file", lossless, 0, rgba},
      {"RGBA ending inside a lossy file", lossy, 17 * 9 * 4, rgba},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t out_size = 17 * 9 * 4;
    // The output runs from offset back (ending inside the file) or forward.
    Bytes buffer(out_size + row.file.size() + 64);
    uint8_t* file_at = buffer.data() + (row.offset > 0 ? row.offset - out_size / 2 : 0);
    std::memcpy(file_at, row.file.data(), row.file.size());
    uint8_t* out = row.offset > 0 ? buffer.data() : file_at;
    const Bytes before = buffer;
    EXPECT_FALSE(row.decode(file_at, row.file.size(), out, out_size));
    EXPECT_EQ(before, buffer);
    Bytes elsewhere(out_size);
    EXPECT_TRUE(row.decode(file_at, row.file.size(), elsewhere.data(), elsewhere.size()));
  }
}

// The lossy and lossless decoders driven directly (their headers read, then
// the image decoded through the row writer into the caller's memory), with
// that memory laid over the bitstream they read: nothing is decoded into it.
// Before the mend the rows were written over bytes still to be read, past
// the checks of the decode calls.
TEST(WebPAliasing, DecodersDrivenDirectlyRefuseOutputOverTheirData) {
  struct Row {
    const char* name;
    Bytes bitstream;
    bool lossless;
  };
  const Row rows[] = {
      {"lossy", EncodedPicture(17, 9, 30, 0), false},
      {"lossless", webp_testing::EncodeVP8L(webp_testing::NoiseImage(17, 9, 5), 17, 9, {}), true},
  };
  // Headers, then the image into out; 1 when decoded.
  auto decode = [](const Row& row, const uint8_t* data, size_t size, uint8_t* out,
                   size_t out_size) {
    WebPDecoderOptions options;
    std::memset(&options, 0, sizeof(options));
    WebPDecBuffer output;
    if (!WebPInitDecBuffer(&output)) return -1;
    output.colorspace = MODE_RGBA;
    output.is_external_memory = 1;
    output.u.RGBA.rgba = out;
    output.u.RGBA.stride = 17 * 4;
    output.u.RGBA.size = out_size;
    WebPDecParams params;
    WebPResetDecParams(&params);
    params.output = &output;
    params.options = &options;
    VP8Io io;
    if (!VP8InitIo(&io)) return -1;
    io.data = data;
    io.data_size = size;
    WebPInitCustomIo(&params, &io);
    int decoded = -1;
    if (row.lossless) {
      VP8LDecoder* const dec = VP8LNew();
      if (VP8LDecodeHeader(dec, &io) &&
          WebPAllocateDecBuffer(io.width, io.height, &options, &output) == VP8_STATUS_OK) {
        decoded = VP8LDecodeImage(dec);
      }
      VP8LDelete(dec);
    } else {
      VP8Decoder* const dec = VP8New();
      if (VP8GetHeaders(dec, &io) &&
          WebPAllocateDecBuffer(io.width, io.height, &options, &output) == VP8_STATUS_OK) {
        decoded = VP8Decode(dec, &io);
      }
      VP8Delete(dec);
    }
    return decoded;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t out_size = 17 * 9 * 4;
    // The bitstream with room after it, grown from a copy: a memcpy into a
    // buffer of size + out_size was taken by g++ 12 for one of a size that
    // wrapped (-Wstringop-overflow).
    Bytes buffer = row.bitstream;
    buffer.resize(row.bitstream.size() + out_size);
    const Bytes before = buffer;
    EXPECT_EQ(decode(row, buffer.data(), row.bitstream.size(), buffer.data() + 1, out_size), 0);
    EXPECT_EQ(before, buffer);
    // Right after the bitstream the same memory is written.
    EXPECT_EQ(decode(row, buffer.data(), row.bitstream.size(),
                     buffer.data() + row.bitstream.size(), out_size),
              1);
    EXPECT_NE(before, buffer);
  }
}

}  // namespace
