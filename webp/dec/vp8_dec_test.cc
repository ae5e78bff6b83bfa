// The lossy decoder against frames from the test-side writer: header errors,
// the decoding loop's contracts, and the byte-for-byte cross-check with an
// independent VP8 decoder (vpxdec) over random frames.
#include "webp/dec/vp8_dec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "webp/dsp/dsp.h"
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
    VP8DspInit();
    if (!GetParam()) {
      VP8DspInitPlain();  // the plain kernels only
    } else if (!VP8HasSSE2()) {
      GTEST_SKIP() << "no SSE2";
    }
  }
  void TearDown() override {
    VP8DspInitPlain();
    if (VP8HasSSE2()) VP8DspInitSSE2();
  }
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
      const DecodeResult r = DecodeRaw(frames[i]);
      ASSERT_EQ(r.ok, 1) << r.message;
      const uint8_t* const ref_y = ref.data() + i * frame_size;
      ASSERT_EQ(0, std::memcmp(r.planes.y.data(), ref_y, y_size)) << "Y differs";
      ASSERT_EQ(0, std::memcmp(r.planes.u.data(), ref_y + y_size, uv_size)) << "U differs";
      ASSERT_EQ(0, std::memcmp(r.planes.v.data(), ref_y + y_size + uv_size, uv_size))
          << "V differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, VP8CrossCheckTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SSE2" : "Plain"; });

}  // namespace
