// A decoder used again: frames loaded one after another, and what it reports
// once a frame is decoded. The frames are made here with the JPEG library's
// own compressor.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "yuv/mjpeg_decoder.h"

namespace yuv {
namespace {

// A YCbCr frame of w x h with the given luma sampling (h_samp, v_samp).
std::vector<uint8_t> Frame(int w, int h, int h_samp, int v_samp) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long out_len = 0;
  jpeg_mem_dest(&c, &out, &out_len);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  c.comp_info[0].h_samp_factor = h_samp;
  c.comp_info[0].v_samp_factor = v_samp;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + c.next_scanline * 3);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + out_len);
  free(out);
  return bytes;
}

// A second frame loaded straight after the first (no decode between) is
// the new frame: the library, left past the first header, failed the load.
TEST(MJpegStateTest, AFrameLoadedOverAnotherIsTheNewOne) {
  const std::vector<uint8_t> a = Frame(37, 29, 2, 2);
  const std::vector<uint8_t> b = Frame(40, 24, 1, 1);
  MJpegDecoder d;
  ASSERT_TRUE(d.LoadFrame(a.data(), a.size()));
  ASSERT_TRUE(d.LoadFrame(b.data(), b.size()));
  EXPECT_EQ(40, d.GetWidth());
  EXPECT_EQ(1, d.GetHorizSubSampFactor(1));
  std::vector<uint8_t> y(40 * 24), u(40 * 24), v(40 * 24);
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  EXPECT_TRUE(d.DecodeToBuffers(planes, 40, 24));
}

// The component getters in every state of a decoder: before any frame, for a
// component the frame lacks, after a decode and after a second decode (the
// library frees its component table on the abort that ends each decode).
TEST(MJpegStateTest, ComponentSizesHoldInEveryState) {
  const std::vector<uint8_t> jpeg = Frame(37, 29, 2, 2);
  MJpegDecoder d;
  for (int c : {0, -1, 3, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(0, d.GetComponentWidth(c));
    EXPECT_EQ(0, d.GetComponentScanlinesPerImcuRow(c));
  }
  ASSERT_TRUE(d.LoadFrame(jpeg.data(), jpeg.size()));
  for (int c : {-1, 3, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(0, d.GetVertSubSampFactor(c));
    EXPECT_EQ(0, d.GetComponentSize(c));
  }
  std::vector<uint8_t> y(37 * 29), u(19 * 15), v(19 * 15);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    ASSERT_TRUE(d.DecodeToBuffers(planes, 37, 29));
    EXPECT_EQ(2, d.GetHorizSubSampFactor(1));
    EXPECT_EQ(19, d.GetComponentWidth(1));
    EXPECT_EQ(15, d.GetComponentHeight(2));
    EXPECT_EQ(37 * 29, d.GetComponentSize(0));
  }
}

// A destination height of INT_MAX is refused (1); its chroma height was
// halved in int first and overflowed.
TEST(MJpegStateTest, AnI420HeightOfIntMaxIsRefused) {
  const std::vector<uint8_t> jpeg = Frame(37, 29, 2, 2);
  std::vector<uint8_t> y(37 * 29), u(19 * 15), v(19 * 15);
  EXPECT_EQ(1, MJPGToI420(jpeg.data(), jpeg.size(), y.data(), 37, u.data(), 19, v.data(), 19,
                          37, 29, 37, INT32_MAX));
  EXPECT_EQ(0, MJPGToI420(jpeg.data(), jpeg.size(), y.data(), 37, u.data(), 19, v.data(), 19,
                          37, 29, 37, 29));
}

}  // namespace
}  // namespace yuv
