// The row writer driven batch by batch, as the lossy decoder drives it: the
// fancy-upsampling schedule of held-back rows, alpha rows following the
// colour rows, the 4-bit alpha nibble, and empty batches.
#include "webp/dec/io_dec.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Source {
  int width, height;
  std::vector<uint8_t> y, u, v, a;
  Source(int w, int h) : width(w), height(h) {
    const int uw = (w + 1) / 2, uh = (h + 1) / 2;
    y.resize(w * h);
    u.resize(uw * uh);
    v.resize(uw * uh);
    a.resize(w * h);
    for (int i = 0; i < w * h; ++i) {
      y[i] = static_cast<uint8_t>(i * 13);
      a[i] = static_cast<uint8_t>(1 + (i % 200));
    }
    for (size_t i = 0; i < u.size(); ++i) {
      u[i] = static_cast<uint8_t>(i * 7);
      v[i] = static_cast<uint8_t>(255 - i * 5);
    }
  }
};

// Feeds the source in batches of the given heights (even except the last)
// and returns last_y after each put.
std::vector<int> Feed(const Source& src, WebPCspMode mode, const std::vector<int>& batches,
                      bool fancy, bool with_alpha, WebPDecBuffer* output) {
  WebPDecoderOptions options = {};
  options.no_fancy_upsampling = !fancy;
  EXPECT_TRUE(WebPInitDecBuffer(output));
  output->colorspace = mode;
  EXPECT_EQ(WebPAllocateDecBuffer(src.width, src.height, &options, output), VP8_STATUS_OK);
  WebPDecParams params;
  WebPResetDecParams(&params);
  params.output = output;
  params.options = &options;
  VP8Io io;
  EXPECT_TRUE(VP8InitIo(&io));
  io.width = src.width;
  io.height = src.height;
  io.crop_right = src.width;
  io.crop_bottom = src.height;
  WebPInitCustomIo(&params, &io);
  EXPECT_TRUE(io.setup(&io));
  std::vector<int> last_y;
  int row = 0;
  for (int rows : batches) {
    io.mb_y = row;
    io.mb_h = rows;
    io.y = src.y.data() + row * src.width;
    io.u = src.u.data() + (row / 2) * ((src.width + 1) / 2);
    io.v = src.v.data() + (row / 2) * ((src.width + 1) / 2);
    io.y_stride = src.width;
    io.uv_stride = (src.width + 1) / 2;
    io.a = with_alpha ? src.a.data() + row * src.width : nullptr;
    EXPECT_TRUE(io.put(&io));
    last_y.push_back(params.last_y);
    row += rows;
  }
  io.mb_h = 0;
  EXPECT_FALSE(io.put(&io)) << "an empty batch is refused";
  io.teardown(&io);
  EXPECT_EQ(params.memory, nullptr);
  return last_y;
}

TEST(RowOutputTest, FancyScheduleHoldsBackOneRow) {
  WebPDecBuffer out;
  EXPECT_EQ(Feed(Source(9, 24), MODE_RGBA, {16, 8}, true, true, &out), (std::vector<int>{15, 24}));
  // Alpha follows the completed colour rows: all 24 rows end up written,
  // and the same as one batch would write them.
  WebPDecBuffer one;
  Feed(Source(9, 24), MODE_RGBA, {24}, true, true, &one);
  EXPECT_EQ(0, std::memcmp(out.u.RGBA.rgba, one.u.RGBA.rgba, 9 * 24 * 4));
  WebPFreeDecBuffer(&out);
  WebPFreeDecBuffer(&one);

  EXPECT_EQ(Feed(Source(5, 5), MODE_BGR, {5}, true, false, &out), (std::vector<int>{5}));
  WebPFreeDecBuffer(&out);
  EXPECT_EQ(Feed(Source(5, 4), MODE_BGR, {4}, true, false, &out), (std::vector<int>{4}));
  WebPFreeDecBuffer(&out);
  EXPECT_EQ(Feed(Source(6, 40), MODE_ARGB, {8, 16, 16}, true, true, &out),
            (std::vector<int>{7, 23, 40}));
  WebPFreeDecBuffer(&out);
  // Point sampling completes every row at once.
  EXPECT_EQ(Feed(Source(6, 40), MODE_ARGB, {8, 16, 16}, false, true, &out),
            (std::vector<int>{8, 24, 40}));
  WebPFreeDecBuffer(&out);
}

TEST(RowOutputTest, AlphaBytesAndNibbles) {
  const Source src(7, 6);
  WebPDecBuffer out;
  Feed(src, MODE_ARGB, {4, 2}, true, true, &out);
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 7; ++i) {
      ASSERT_EQ(out.u.RGBA.rgba[j * out.u.RGBA.stride + 4 * i], src.a[j * 7 + i]) << "alpha first";
    }
  }
  WebPFreeDecBuffer(&out);
  Source half(4, 2);
  std::fill(half.a.begin(), half.a.end(), 0x7f);
  Feed(half, MODE_RGBA_4444, {2}, false, true, &out);
  EXPECT_EQ(out.u.RGBA.rgba[1] & 0x0f, 7);
  EXPECT_EQ(out.u.RGBA.rgba[3 * 2 + 1] & 0x0f, 7);
  WebPFreeDecBuffer(&out);
  // Premultiplied: an opaque batch keeps its colours, a translucent one not.
  Source opaque(4, 2);
  std::fill(opaque.a.begin(), opaque.a.end(), 255);
  WebPDecBuffer straight, premul;
  Feed(opaque, MODE_RGBA, {2}, false, true, &straight);
  Feed(opaque, MODE_RGBA_PREMUL, {2}, false, true, &premul);
  EXPECT_EQ(0, std::memcmp(straight.u.RGBA.rgba, premul.u.RGBA.rgba, 4 * 2 * 4));
  WebPFreeDecBuffer(&premul);
  opaque.a[5] = 254;
  Feed(opaque, MODE_RGBA_PREMUL, {2}, false, true, &premul);
  EXPECT_NE(0, std::memcmp(straight.u.RGBA.rgba, premul.u.RGBA.rgba, 4 * 2 * 4));
  WebPFreeDecBuffer(&premul);
  WebPFreeDecBuffer(&straight);
}

// An output scaled to a size at the end of the type: the planar set-up's
// half sizes and the packed one's doubled sizes overflowed an int. A planar
// width that large asks for a scratch block too large to have, a height
// needs none; the packed set-up refuses either. In a child each, so a
// sanitizer report ends only it.
struct ScaledSize {
  WebPCspMode mode;
  int width, height, setup;
};

int SetUpScaled(const ScaledSize& size) {
  WebPDecoderOptions options = {};
  options.use_scaling = 1;
  options.scaled_width = size.width;
  options.scaled_height = size.height;
  WebPDecBuffer output;
  const bool init = WebPInitDecBuffer(&output);
  output.colorspace = size.mode;
  WebPDecParams params;
  WebPResetDecParams(&params);
  params.output = &output;
  params.options = &options;
  VP8Io io;
  const bool io_init = VP8InitIo(&io);
  io.width = io.height = 16;
  WebPInitCustomIo(&params, &io);
  const int setup = io.setup(&io);
  if (setup) io.teardown(&io);
  return init && io_init && setup == size.setup ? 0 : 1;
}

TEST(RowWriterDeathTest, ScaledSizesAtTheEndOfTheType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScaledSize sizes[] = {
      {MODE_YUV, INT_MAX, 1, 0},
      {MODE_YUV, 8, INT_MAX, 1},
      {MODE_RGBA, 8, INT_MAX, 0},
  };
  for (const ScaledSize& size : sizes) {
    EXPECT_EXIT(exit(SetUpScaled(size)), testing::ExitedWithCode(0), "")
        << size.mode << ": " << size.width << " x " << size.height;
  }
}

}  // namespace
