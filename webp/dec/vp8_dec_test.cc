// The lossy decoder against frames from the test-side writer: header errors,
// the decoding loop's contracts, and the byte-for-byte cross-check with an
// independent VP8 decoder (vpxdec) over random frames.
#include "webp/dec/vp8_dec.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "webp/dec/webp_dec.h"
#include "webp/dsp/dsp.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8_writer.h"

namespace {

using webp_testing::Bytes;
using webp_testing::VP8FrameSpec;

// Planes collected by a put hook that honours the crop window.
struct Planes {
  int width = 0, height = 0;  // of the crop window
  std::vector<uint8_t> y, u, v;
  int puts = 0;
  int teardowns = 0;
  int next_row = 0;  // rows must arrive in order without gaps
  bool in_order = true;
  std::vector<int> batch_rows;
};

int CollectPut(const VP8Io* io) {
  Planes* const p = static_cast<Planes*>(io->opaque);
  ++p->puts;
  p->batch_rows.push_back(io->mb_h);
  if (io->mb_y != p->next_row) p->in_order = false;
  p->next_row = io->mb_y + io->mb_h;
  const int uv_w = (io->mb_w + 1) / 2;
  for (int j = 0; j < io->mb_h; ++j) {
    std::memcpy(&p->y[(io->mb_y + j) * p->width], io->y + j * io->y_stride, io->mb_w);
  }
  for (int j = 0; j < (io->mb_h + 1) / 2; ++j) {
    const int row = (io->mb_y >> 1) + j;
    if (row >= (p->height + 1) / 2) break;
    std::memcpy(&p->u[row * uv_w], io->u + j * io->uv_stride, uv_w);
    std::memcpy(&p->v[row * uv_w], io->v + j * io->uv_stride, uv_w);
  }
  return 1;
}

int CollectSetup(VP8Io*) { return 1; }
void CollectTeardown(const VP8Io* io) { ++static_cast<Planes*>(io->opaque)->teardowns; }

struct DecodeResult {
  int ok = 0;
  VP8StatusCode status = VP8_STATUS_OK;
  std::string message;
  Planes planes;
};

// Decodes a raw VP8 frame (no container) into planes; crop as io fields.
DecodeResult DecodeRaw(const Bytes& frame, int crop_left = -1, int crop_top = 0,
                       int crop_right = 0, int crop_bottom = 0, bool bypass_filter = false) {
  DecodeResult r;
  VP8Decoder* const dec = VP8New();
  VP8Io io;
  std::memset(&io, 0, sizeof(io));
  io.data = frame.data();
  io.data_size = frame.size();
  io.opaque = &r.planes;
  io.put = CollectPut;
  io.setup = CollectSetup;
  io.teardown = CollectTeardown;
  if (VP8GetHeaders(dec, &io)) {
    if (crop_left >= 0) {
      io.use_cropping = 1;
      io.crop_left = crop_left;
      io.crop_top = crop_top;
      io.crop_right = crop_right;
      io.crop_bottom = crop_bottom;
    }
    io.bypass_filtering = bypass_filter;
    Planes& p = r.planes;
    p.width = io.crop_right - io.crop_left;
    p.height = io.crop_bottom - io.crop_top;
    p.next_row = 0;
    p.y.assign(static_cast<size_t>(p.width) * p.height, 0);
    p.u.assign(static_cast<size_t>((p.width + 1) / 2) * ((p.height + 1) / 2), 0);
    p.v = p.u;
    r.ok = VP8Decode(dec, &io);
  }
  r.status = VP8Status(dec);
  r.message = VP8StatusMessage(dec);
  VP8Delete(dec);
  return r;
}

std::string VpxdecPath() {
  for (const char* path : {"/usr/bin/vpxdec", "/usr/local/bin/vpxdec"}) {
    if (std::FILE* f = std::fopen(path, "rb")) {
      std::fclose(f);
      return path;
    }
  }
  return "";
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frames of one size through vpxdec; returns its I420 output, concatenated.
Bytes DecodeWithVpxdec(const std::vector<Bytes>& frames, int width, int height,
                       const std::string& tag) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp ? tmp : "/tmp";
  const std::string base = dir + "/vp8_cross_" + std::to_string(getpid()) + "_" + tag;
  const std::string in = base + ".ivf";
  const std::string out = base + ".yuv";
  if (!WriteFile(in, webp_testing::IvfFile(frames, width, height))) return {};
  const std::string cmd = VpxdecPath() + " --i420 -o " + out + " " + in + " 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  Bytes result = rc == 0 ? ReadFile(out) : Bytes();
  std::remove(in.c_str());
  std::remove(out.c_str());
  return result;
}

class VP8CrossCheckTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (VpxdecPath().empty()) GTEST_SKIP() << "vpxdec (vpx-tools) is not installed";
    if (!GetParam()) {
      VP8GetCPUInfo = nullptr;  // the plain kernels only, from the next frame on
    } else if (!VP8HasSSE2()) {
      GTEST_SKIP() << "no SSE2";
    }
  }
  void TearDown() override {
    VP8GetCPUInfo = saved_query_;
    VP8DspInit();
  }
  const VP8CPUInfo saved_query_ = VP8GetCPUInfo;
};

// Random frames of random syntax decode to the same Y, U and V planes as
// vpxdec's I420 output.
TEST_P(VP8CrossCheckTest, RandomFramesMatchVpxdec) {
  const int kBatches = 40, kFramesPerBatch = 8;
  for (int batch = 0; batch < kBatches; ++batch) {
    const uint32_t seed = 1000 + batch;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    webp_testing::RandomFrameOptions options;
    options.max_width = (batch % 4 == 0) ? 200 : 72;
    options.max_height = (batch % 4 == 0) ? 120 : 72;
    // All frames of one IVF file share a size.
    const VP8FrameSpec first = webp_testing::RandomVP8Frame(&rng, options);
    options.min_width = options.max_width = first.width;
    options.min_height = options.max_height = first.height;
    std::vector<Bytes> frames = {webp_testing::WriteVP8Frame(first)};
    for (int i = 1; i < kFramesPerBatch; ++i) {
      frames.push_back(webp_testing::WriteVP8Frame(webp_testing::RandomVP8Frame(&rng, options)));
    }
    const int w = first.width, h = first.height;
    const size_t y_size = static_cast<size_t>(w) * h;
    const size_t uv_size = static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2);
    const size_t frame_size = y_size + 2 * uv_size;
    const Bytes ref = DecodeWithVpxdec(frames, w, h, std::to_string(seed) + (GetParam() ? "s" : "p"));
    ASSERT_EQ(ref.size(), frame_size * frames.size()) << "vpxdec failed on " << w << "x" << h;
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i) + " of " + std::to_string(w) + "x" +
                   std::to_string(h));
      // Through the decoding entry, as a WebP file, into MODE_YUV planes.
      const Bytes file = webp_testing::SimpleFile("VP8 ", frames[i]);
      WebPDecoderConfig config;
      ASSERT_TRUE(WebPInitDecoderConfig(&config));
      config.output.colorspace = MODE_YUV;
      ASSERT_EQ(WebPDecode(file.data(), file.size(), &config), VP8_STATUS_OK);
      const WebPYUVABuffer& out = config.output.u.YUVA;
      const uint8_t* const ref_y = ref.data() + i * frame_size;
      const uint8_t* const ref_u = ref_y + y_size;
      const uint8_t* const ref_v = ref_u + uv_size;
      const int uv_w = (w + 1) / 2;
      for (int j = 0; j < h; ++j) {
        ASSERT_EQ(0, std::memcmp(out.y + j * out.y_stride, ref_y + j * w, w)) << "Y row " << j;
      }
      for (int j = 0; j < (h + 1) / 2; ++j) {
        ASSERT_EQ(0, std::memcmp(out.u + j * out.u_stride, ref_u + j * uv_w, uv_w)) << "U row " << j;
        ASSERT_EQ(0, std::memcmp(out.v + j * out.v_stride, ref_v + j * uv_w, uv_w)) << "V row " << j;
      }
      WebPFreeDecBuffer(&config.output);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, VP8CrossCheckTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SSE2" : "Plain"; });


// A small frame whose fields tests set.
VP8FrameSpec SimpleSpec(int width, int height) {
  VP8FrameSpec s;
  s.width = width;
  s.height = height;
  s.base_q = 40;
  s.mbs.resize(static_cast<size_t>(s.mb_w()) * s.mb_h());
  for (auto& mb : s.mbs) {
    mb.levels[24][0] = 3;
    mb.levels[0][1] = -2;
  }
  return s;
}

VP8Decoder* HeadersOf(const Bytes& frame, VP8Io* io) {
  VP8Decoder* const dec = VP8New();
  std::memset(io, 0, sizeof(*io));
  io->data = frame.data();
  io->data_size = frame.size();
  (void)VP8GetHeaders(dec, io);
  return dec;
}

// The non-zero contexts of four blocks are unpacked through this table.
TEST(VP8TablesTest, UnpackTabHoldsTheFourBitsOfItsIndex) {
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(kUnpackTab[i][k], (i >> k) & 1) << i << " bit " << k;
  }
}

TEST(VP8HeadersTest, ErrorMessages) {
  const Bytes good = webp_testing::WriteVP8Frame(SimpleSpec(32, 32));
  const uint32_t first_part = (good[0] | good[1] << 8 | good[2] << 16) >> 5;
  const size_t header = 10;

  VP8FrameSpec eight = SimpleSpec(32, 32);
  eight.num_parts_log2 = 3;
  const Bytes eight_parts = webp_testing::WriteVP8Frame(eight);

  Bytes long_partition = good;
  {
    // Partition length one less than the data, beyond what follows the header.
    const uint32_t bits = (good[0] | good[1] << 8 | good[2] << 16) & 0x1f;
    const uint32_t len = static_cast<uint32_t>(good.size()) - 1;
    const uint32_t tag = bits | (len << 5);
    long_partition[0] = tag & 0xff;
    long_partition[1] = (tag >> 8) & 0xff;
    long_partition[2] = (tag >> 16) & 0xff;
  }
  auto with_first_partition = [&](const Bytes& part) {
    const uint32_t tag = (good[0] & 0x1f) | (static_cast<uint32_t>(part.size()) << 5);
    Bytes f = {static_cast<uint8_t>(tag & 0xff), static_cast<uint8_t>((tag >> 8) & 0xff),
               static_cast<uint8_t>((tag >> 16) & 0xff)};
    for (size_t i = 3; i < header; ++i) f.push_back(good[i]);
    for (uint8_t b : part) f.push_back(b);
    for (uint8_t b : {1, 2, 3, 4}) f.push_back(b);  // token partition
    return f;
  };
  const struct {
    const char* name;
    Bytes frame;
    VP8StatusCode status;
    const char* message;
  } cases[] = {
      {"too short for the container", Bytes(good.begin(), good.begin() + 5),
       VP8_STATUS_NOT_ENOUGH_DATA, "Incorrect/incomplete header."},
      {"lossless payload", {0x2f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       VP8_STATUS_BITSTREAM_ERROR, "Unexpected lossless format encountered."},
      {"first partition longer than the data", long_partition, VP8_STATUS_NOT_ENOUGH_DATA,
       "bad partition length"},
      {"segment header cut", with_first_partition({}), VP8_STATUS_BITSTREAM_ERROR,
       "cannot parse segment header"},
      {"filter header cut", with_first_partition({0, 0}), VP8_STATUS_BITSTREAM_ERROR,
       "cannot parse filter header"},
      {"no token partition", Bytes(good.begin(), good.begin() + header + first_part),
       VP8_STATUS_SUSPENDED, "cannot parse partitions"},
      {"no token partition in its chunk, a chunk after it",
       webp_testing::Riff(
           {webp_testing::Chunk("VP8 ", Bytes(good.begin(), good.begin() + header + first_part)),
            webp_testing::Chunk("EXIF", Bytes(64, 0x5a))}),
       VP8_STATUS_SUSPENDED, "cannot parse partitions"},
      {"partition table cut",
       Bytes(eight_parts.begin(),
             eight_parts.begin() + header +
                 ((eight_parts[0] | eight_parts[1] << 8 | eight_parts[2] << 16) >> 5) + 5),
       VP8_STATUS_NOT_ENOUGH_DATA, "cannot parse partitions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VP8Io io;
    VP8Decoder* const dec = HeadersOf(c.frame, &io);
    EXPECT_EQ(VP8Status(dec), c.status);
    EXPECT_STREQ(VP8StatusMessage(dec), c.message);
    EXPECT_EQ(dec->ready, 0);
    VP8Delete(dec);
  }
  VP8Decoder* const dec = VP8New();
  EXPECT_EQ(VP8GetHeaders(dec, nullptr), 0);
  EXPECT_STREQ(VP8StatusMessage(dec), "null VP8Io passed to VP8GetHeaders()");
  EXPECT_EQ(VP8Decode(dec, nullptr), 0);
  EXPECT_EQ(VP8Status(dec), VP8_STATUS_INVALID_PARAM) << "the first error stays";
  VP8Delete(dec);
  EXPECT_EQ(VP8Status(nullptr), VP8_STATUS_INVALID_PARAM);
  EXPECT_STREQ(VP8StatusMessage(nullptr), "no object");
}

TEST(VP8HeadersTest, QuantisersSegmentsAndPartitions) {
  VP8FrameSpec s = SimpleSpec(16, 16);
  s.base_q = 125;
  s.quant_deltas = {5, 7, 0, 15, -3};
  VP8Io io;
  VP8Decoder* dec = HeadersOf(webp_testing::WriteVP8Frame(s), &io);
  ASSERT_EQ(dec->ready, 1) << dec->error_msg;
  EXPECT_EQ(dec->dqm[0].y1_mat[0], kDcTable[127]) << "q + delta clipped at 127";
  EXPECT_EQ(dec->dqm[0].y1_mat[1], kAcTable[125]);
  EXPECT_EQ(dec->dqm[0].y2_mat[0], 2 * kDcTable[127]);
  EXPECT_EQ(dec->dqm[0].uv_mat[0], 132) << "chroma DC index capped at 117";
  EXPECT_EQ(dec->dqm[0].uv_mat[1], kAcTable[122]);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(std::memcmp(&dec->dqm[i], &dec->dqm[0], sizeof(dec->dqm[0])), 0);
  VP8Delete(dec);

  s.base_q = 0;
  s.quant_deltas = {};
  dec = HeadersOf(webp_testing::WriteVP8Frame(s), &io);
  EXPECT_EQ(dec->dqm[0].y2_mat[1], 8) << "y2 AC step raised to 8";
  VP8Delete(dec);

  // Relative segment quantisers, each clipped after its own delta.
  s.use_segment = s.update_map = s.update_data = true;
  s.absolute_delta = false;
  s.base_q = 120;
  s.quantizer = {10, -10, 0, -120};
  s.quant_deltas = {0, 0, 0, -3, 0};
  dec = HeadersOf(webp_testing::WriteVP8Frame(s), &io);
  ASSERT_EQ(dec->ready, 1);
  EXPECT_EQ(dec->dqm[0].y1_mat[1], kAcTable[127]);
  EXPECT_EQ(dec->dqm[0].uv_mat[0], kDcTable[117]);
  EXPECT_EQ(dec->dqm[1].y1_mat[1], kAcTable[110]);
  EXPECT_EQ(dec->dqm[3].uv_mat[0], kDcTable[0]);
  VP8Delete(dec);

  // Segmentation without segment data on a key frame: the reset values are
  // absolute zeros, whatever the frame's quantiser.
  s.update_data = false;
  s.base_q = 90;
  dec = HeadersOf(webp_testing::WriteVP8Frame(s), &io);
  ASSERT_EQ(dec->ready, 1);
  EXPECT_EQ(dec->dqm[2].y1_mat[1], kAcTable[0]);
  VP8Delete(dec);

  // Token partition sizes past the data are cut to its end.
  s = SimpleSpec(16, 64);
  s.num_parts_log2 = 2;
  Bytes frame = webp_testing::WriteVP8Frame(s);
  const uint32_t first_part = (frame[0] | frame[1] << 8 | frame[2] << 16) >> 5;
  const size_t table = 10 + first_part;
  frame[table] = frame[table + 1] = 0xff;  // partition 0 claims ~64 KiB
  frame[table + 2] = 0;
  dec = HeadersOf(frame, &io);
  // The later partitions start and end at the end of the data; the last one
  // being empty, the frame is suspended, its readers set all the same.
  EXPECT_EQ(VP8Status(dec), VP8_STATUS_SUSPENDED);
  EXPECT_EQ(dec->parts[0].buf_end, frame.data() + frame.size());
  EXPECT_EQ(dec->parts[1].buf, frame.data() + frame.size());
  EXPECT_EQ(dec->parts[3].buf_end, frame.data() + frame.size());
  VP8Delete(dec);
}

TEST(VP8HeadersTest, FilterStrengths) {
  VP8FrameSpec s = SimpleSpec(16, 16);
  s.level = 30;
  s.use_segment = s.update_data = true;
  s.absolute_delta = true;
  s.filter_strength = {0, 20, 63, 40};
  s.quantizer = {40, 40, 40, 40};
  s.use_lf_delta = s.update_lf_delta = true;
  s.ref_lf_delta = {-5, 0, 0, 0};
  s.mode_lf_delta = {10, 0, 0, 0};
  for (int sharpness : {0, 3, 6}) {
    SCOPED_TRACE(sharpness);
    s.sharpness = sharpness;
    VP8Io io;
    VP8Decoder* const dec = HeadersOf(webp_testing::WriteVP8Frame(s), &io);
    ASSERT_EQ(dec->ready, 1);
    VP8PrecomputeFilterStrengths(dec);
    EXPECT_EQ(dec->fstrengths[0][0].f_level, 0u) << "0 - 5 clamps to 0";
    EXPECT_EQ(dec->fstrengths[1][0].f_level, 15u);
    EXPECT_EQ(dec->fstrengths[1][1].f_level, 25u) << "the sub-block mode delta";
    EXPECT_EQ(dec->fstrengths[2][1].f_level, 63u);
    const int level = 25;
    int ilevel = level;
    if (sharpness > 0) ilevel = std::min(ilevel >> (sharpness > 4 ? 2 : 1), 9 - sharpness);
    EXPECT_EQ(dec->fstrengths[1][1].f_ilevel, static_cast<uint32_t>(std::max(ilevel, 1)));
    EXPECT_EQ(dec->fstrengths[1][1].f_inner, 0u);
    VP8Delete(dec);
  }
}

struct IoCalls {
  bool fail_setup = false;
  int fail_put_at = -1;
  int setups = 0, puts = 0, teardowns = 0;
};

TEST(VP8DecoderTest, HooksAndFailures) {
  const Bytes frame = webp_testing::WriteVP8Frame(SimpleSpec(32, 48));
  for (int variant = 0; variant < 2; ++variant) {
    IoCalls calls;
    calls.fail_setup = variant == 0;
    calls.fail_put_at = variant == 1 ? 1 : -1;
    VP8Io io;
    VP8Decoder* const dec = HeadersOf(frame, &io);
    io.opaque = &calls;
    io.setup = [](VP8Io* io) {
      IoCalls* c = static_cast<IoCalls*>(io->opaque);
      ++c->setups;
      return c->fail_setup ? 0 : 1;
    };
    io.put = [](const VP8Io* io) {
      IoCalls* c = static_cast<IoCalls*>(io->opaque);
      return c->puts++ == c->fail_put_at ? 0 : 1;
    };
    io.teardown = [](const VP8Io* io) { ++static_cast<IoCalls*>(io->opaque)->teardowns; };
    EXPECT_EQ(VP8Decode(dec, &io), 0);
    EXPECT_EQ(VP8Status(dec), VP8_STATUS_USER_ABORT);
    if (variant == 0) {
      EXPECT_STREQ(VP8StatusMessage(dec), "Frame setup failed");
      EXPECT_EQ(calls.teardowns, 0);
    } else {
      EXPECT_STREQ(VP8StatusMessage(dec), "Output aborted.");
      EXPECT_EQ(calls.puts, 2);
      EXPECT_EQ(calls.teardowns, 1);
    }
    EXPECT_EQ(dec->mem, nullptr) << "the block is released after a failure";
    VP8Delete(dec);
  }
}

// A setup of the caller's that moves the crop window outside the picture:
// refused as a failed setup (its teardown runs), where put was handed rows
// and alpha from before or past the row cache and the alpha plane, and the
// window's far edges overflowed the row arithmetic.
struct SetupWindow {
  int left, top, right, bottom;
  int width = 0;  // the io width the setup sets, when not 0
};
SetupWindow g_window;
int g_puts, g_teardowns, g_sum;

// 0 when the decode of the 32 x 48 frame with alpha is refused as said.
int DecodeWithSetupWindow(const Bytes& frame, const Bytes& alpha, const SetupWindow& window) {
  g_window = window;
  VP8Io io;
  VP8Decoder* const dec = HeadersOf(frame, &io);
  dec->alpha_data = alpha.data();
  dec->alpha_data_size = alpha.size();
  io.setup = [](VP8Io* io) {
    io->crop_left = g_window.left;
    io->crop_top = g_window.top;
    io->crop_right = g_window.right;
    io->crop_bottom = g_window.bottom;
    if (g_window.width != 0) io->width = g_window.width;
    return 1;
  };
  io.put = [](const VP8Io* io) {
    ++g_puts;
    for (int j = 0; j < io->mb_h; ++j) {
      for (int i = 0; i < io->mb_w; ++i) {
        g_sum += io->y[j * io->y_stride + i] + (io->a ? io->a[j * io->width + i] : 0);
      }
    }
    return 1;
  };
  io.teardown = [](const VP8Io*) { ++g_teardowns; };
  const bool refused = VP8Decode(dec, &io) == 0 && VP8Status(dec) == VP8_STATUS_USER_ABORT &&
                       std::string(VP8StatusMessage(dec)) == "Frame setup failed";
  VP8Delete(dec);
  return refused && g_puts == 0 && g_teardowns == 1 ? 0 : 1;
}

// In a child each, so a sanitizer report ends only it.
TEST(VP8DecoderDeathTest, SetupWindowsOutsideThePicture) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SetupWindow windows[] = {
      {0, 0, 40, 48},        // past the right edge
      {-8, 0, 32, 48},       // before the left edge
      {20, 0, 10, 48},       // right of its own right edge
      {0, INT_MAX, 32, 48},  // top far below the picture
      {0, 0, 32, INT_MAX},   // bottom far below the picture
      {0, INT_MIN, 32, 48},  // top far above the picture
      // The alpha rows handed to put are io->width apart: a setup that
      // widens the picture sent the alpha rows past the plane.
      {0, 0, 32, 48, 40},
      {0, 40, 32, 48, 64},
  };
  const Bytes frame = webp_testing::WriteVP8Frame(SimpleSpec(32, 48));
  Bytes alpha(1 + 32 * 48, 200);
  alpha[0] = 0;  // stored uncompressed
  for (const SetupWindow& w : windows) {
    EXPECT_EXIT(exit(DecodeWithSetupWindow(frame, alpha, w)), testing::ExitedWithCode(0), "")
        << w.left << " " << w.top << " " << w.right << " " << w.bottom << " " << w.width;
  }
}

TEST(VP8DecoderTest, BatchesFollowTheFilter) {
  for (int filter = 0; filter < 3; ++filter) {
    SCOPED_TRACE(filter);
    VP8FrameSpec s = SimpleSpec(20, 40);
    s.level = filter ? 20 : 0;
    s.simple = filter == 1;
    const DecodeResult r = DecodeRaw(webp_testing::WriteVP8Frame(s));
    ASSERT_EQ(r.ok, 1);
    EXPECT_TRUE(r.planes.in_order);
    EXPECT_EQ(r.planes.teardowns, 1);
    const std::vector<int> expected = filter == 0   ? std::vector<int>{16, 16, 8}
                                      : filter == 1 ? std::vector<int>{14, 16, 10}
                                                    : std::vector<int>{8, 16, 16};
    EXPECT_EQ(r.planes.batch_rows, expected);
  }
}

// Cropped decodes equal the window of the full decode, with every filter
// type, and parse only the rows they need.
TEST(VP8DecoderTest, CropWindows) {
  std::mt19937 rng(21);
  for (int trial = 0; trial < 30; ++trial) {
    webp_testing::RandomFrameOptions o;
    o.min_width = o.min_height = 24;
    VP8FrameSpec s = webp_testing::RandomVP8Frame(&rng, o);
    s.simple = trial % 3 == 1;
    s.level = trial % 3 == 0 ? 0 : 1 + trial;
    const Bytes frame = webp_testing::WriteVP8Frame(s);
    const DecodeResult full = DecodeRaw(frame);
    ASSERT_EQ(full.ok, 1);
    const int left = 2 * static_cast<int>(rng() % (s.width / 4));
    const int top = 2 * static_cast<int>(rng() % (s.height / 4));
    const int right = left + 1 + static_cast<int>(rng() % (s.width - left));
    const int bottom = top + 1 + static_cast<int>(rng() % (s.height - top));
    SCOPED_TRACE("trial " + std::to_string(trial));
    const DecodeResult crop = DecodeRaw(frame, left, top, right, bottom);
    ASSERT_EQ(crop.ok, 1) << crop.message;
    for (int j = 0; j < bottom - top; ++j) {
      ASSERT_EQ(0, std::memcmp(&crop.planes.y[j * (right - left)],
                               &full.planes.y[(top + j) * s.width + left], right - left));
    }
  }
  // A crop inside the first macroblock row stops after it (no filter).
  VP8FrameSpec s = SimpleSpec(32, 64);
  VP8Io io;
  VP8Decoder* const dec = HeadersOf(webp_testing::WriteVP8Frame(s), &io);
  io.crop_bottom = 10;
  ASSERT_EQ(VP8EnterCritical(dec, &io), VP8_STATUS_OK);
  EXPECT_EQ(dec->br_mb_y, 1);
  VP8Delete(dec);
}

TEST(VP8DecoderTest, SecondDecodeParsesAgainAndTruncationFails) {
  const Bytes frame = webp_testing::WriteVP8Frame(SimpleSpec(48, 48));
  Planes planes;
  planes.width = planes.height = 48;
  planes.y.resize(48 * 48);
  planes.u.resize(24 * 24);
  planes.v.resize(24 * 24);
  VP8Io io;
  VP8Decoder* const dec = HeadersOf(frame, &io);
  io.opaque = &planes;
  io.put = CollectPut;
  ASSERT_EQ(VP8Decode(dec, &io), 1);
  EXPECT_EQ(dec->ready, 0);
  const std::vector<uint8_t> first = planes.y;
  std::fill(planes.y.begin(), planes.y.end(), 0);
  planes.next_row = 0;
  ASSERT_EQ(VP8Decode(dec, &io), 1) << "headers parsed again";
  EXPECT_EQ(planes.y, first);
  VP8Delete(dec);

  // Tokens cut: rows before the cut are emitted, then the frame fails.
  VP8FrameSpec dense = SimpleSpec(32, 96);
  for (auto& mb : dense.mbs) {
    for (int b = 0; b < 16; ++b) {
      for (int i = 1; i < 16; ++i) mb.levels[b][i] = static_cast<int16_t>(i % 3 + 1);
    }
  }
  const Bytes full = webp_testing::WriteVP8Frame(dense);
  const DecodeResult r = DecodeRaw(Bytes(full.begin(), full.end() - full.size() / 3));
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.status, VP8_STATUS_NOT_ENOUGH_DATA);
  EXPECT_EQ(r.message, "Premature end-of-file encountered.");
  EXPECT_GE(r.planes.puts, 1);
  EXPECT_EQ(r.planes.teardowns, 1);
}

// The alpha chunk belongs to one image: a decoder used again for an image
// without one gets no alpha rows, and never reads the first image's chunk
// after its buffer is gone, whether the first decode ended in success or in
// an abort, or the first image's headers were read and never decoded.
TEST(VP8DecoderTest, AlphaBelongsToOneImage) {
  const Bytes frame = webp_testing::WriteVP8Frame(SimpleSpec(16, 16));
  const Bytes plain_file = webp_testing::SimpleFile("VP8 ", frame);
  struct Rows {
    int with_alpha = 0, without = 0;
    bool abort = false;
  };
  enum First { kDone, kAborted, kHeadersOnly };
  for (const First first : {kDone, kAborted, kHeadersOnly}) {
    const bool abort_first = first == kAborted;
    SCOPED_TRACE(first == kDone ? "first decode done"
                 : abort_first  ? "first decode aborted"
                                : "first headers only");
    webp_testing::ExtendedStill still;
    still.width = still.height = 16;
    still.alph = Bytes(1 + 16 * 16, 0x80);
    still.alph[0] = 0;  // raw alpha
    still.image_fourcc = "VP8 ";
    still.image = frame;
    still.alpha_flag = true;
    auto alpha_file = std::make_unique<Bytes>(webp_testing::ExtendedFile(still));

    Rows rows;
    rows.abort = abort_first;
    VP8Decoder* const dec = VP8New();
    VP8Io io;
    std::memset(&io, 0, sizeof(io));
    io.opaque = &rows;
    io.put = [](const VP8Io* io) {
      Rows* const r = static_cast<Rows*>(io->opaque);
      (io->a != nullptr ? r->with_alpha : r->without) += io->mb_h;
      return r->abort ? 0 : 1;
    };
    io.data = alpha_file->data();
    io.data_size = alpha_file->size();
    ASSERT_EQ(VP8GetHeaders(dec, &io), 1) << dec->error_msg;
    ASSERT_NE(dec->alpha_data, nullptr);
    if (first != kHeadersOnly) {
      EXPECT_EQ(VP8Decode(dec, &io), abort_first ? 0 : 1);
      EXPECT_GT(rows.with_alpha, 0);
    }
    // The first image's buffer is freed; kept for the headers-only case, so
    // that its alpha handed to the second image shows as rows, not a crash.
    if (first != kHeadersOnly) alpha_file.reset();

    rows = Rows();
    io.data = plain_file.data();
    io.data_size = plain_file.size();
    if (first == kHeadersOnly) {
      ASSERT_EQ(VP8GetHeaders(dec, &io), 1) << dec->error_msg;
    }
    ASSERT_EQ(VP8Decode(dec, &io), 1) << dec->error_msg;
    EXPECT_EQ(rows.with_alpha, 0) << "the second image has no alpha";
    EXPECT_EQ(rows.without, 16);
    VP8Delete(dec);
  }
}

}  // namespace

namespace {

// Requests for alpha rows past the picture are refused before anything is
// decoded, also where row + count passes INT_MAX (it wrapped and passed).
TEST(VP8AlphaRowsTest, RowsPastThePictureAreRefused) {
  VP8Decoder* const dec = VP8New();
  dec->pic_hdr.width = 3;
  dec->pic_hdr.height = 2;
  std::vector<uint8_t> plane(6, 0xee);
  const std::vector<uint8_t> payload = {0x00, 1, 2, 3, 4, 5, 6};  // raw alpha
  dec->alpha_plane = plane.data();
  dec->alpha_data = payload.data();
  dec->alpha_data_size = payload.size();
  const std::pair<int, int> requests[] = {{1, 2}, {INT_MAX, 1}, {1, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const auto& [row, count] : requests) {
    EXPECT_EQ(VP8DecodeAlphaRows(dec, row, count), nullptr) << row << " " << count;
  }
  EXPECT_EQ(plane, std::vector<uint8_t>(6, 0xee));
  EXPECT_EQ(VP8DecodeAlphaRows(dec, 0, 2), plane.data());
  EXPECT_EQ(VP8DecodeAlphaRows(dec, 1, 1), plane.data() + 3);
  dec->alpha_plane = nullptr;  // the test's own buffers
  dec->alpha_data = nullptr;
  VP8Delete(dec);
}

}  // namespace
