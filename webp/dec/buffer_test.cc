#include "webp/dec/records.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "webp/utils/utils.h"

TEST(WebPRecordsTest, InterfaceVersionHighByteMustBeTwo) {
  WebPDecoderConfig config;
  EXPECT_EQ(WebPInitDecoderConfigInternal(&config, 0x02FF), 1);
  EXPECT_EQ(WebPInitDecoderConfigInternal(&config, 0x0100), 0);
  EXPECT_EQ(WebPInitDecoderConfigInternal(&config, 0x0301), 0);
  EXPECT_EQ(WebPInitDecoderConfigInternal(nullptr, 0x0201), 0);
  WebPDecBuffer buffer;
  EXPECT_EQ(WebPInitDecBufferInternal(&buffer, 0x0100), 0);
  EXPECT_EQ(WebPInitDecBufferInternal(nullptr, 0x0201), 0);
  VP8Io io;
  EXPECT_EQ(VP8InitIoInternal(&io, 0x0301), 0);
  EXPECT_EQ(VP8InitIoInternal(nullptr, 0x0201), 1);
}

TEST(WebPRecordsTest, ExternalBufferMustHoldWholeRows) {
  std::vector<uint8_t> pixels(400);
  struct Case {
    int stride;
    size_t size;
    VP8StatusCode expected;
    int height = 10;
  } cases[] = {{40, 399, VP8_STATUS_INVALID_PARAM},
               {40, 400, VP8_STATUS_OK},
               {39, 400, VP8_STATUS_INVALID_PARAM},
               // The rows' offsets are formed in int: within 2^31 - 1 bytes.
               {1 << 30, 0xFFFFFFFFu, VP8_STATUS_INVALID_PARAM, 3},
               {(1 << 30) - 1, 0xFFFFFFFFu, VP8_STATUS_OK, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stride) + " x " + std::to_string(c.height) + " in " +
                 std::to_string(c.size));
    WebPDecBuffer buffer;
    ASSERT_TRUE(WebPInitDecBuffer(&buffer));
    buffer.colorspace = MODE_BGRA;
    buffer.is_external_memory = 1;
    buffer.u.RGBA.rgba = pixels.data();
    buffer.u.RGBA.stride = c.stride;
    buffer.u.RGBA.size = c.size;
    EXPECT_EQ(WebPAllocateDecBuffer(10, c.height, nullptr, &buffer), c.expected);
  }
}

TEST(WebPRecordsTest, YuvAllocationIsOneBlockOfPlanes) {
  WebPDecBuffer buffer;
  ASSERT_TRUE(WebPInitDecBuffer(&buffer));
  buffer.colorspace = MODE_YUV;
  ASSERT_EQ(WebPAllocateDecBuffer(5, 3, nullptr, &buffer), VP8_STATUS_OK);
  const WebPYUVABuffer& yuv = buffer.u.YUVA;
  EXPECT_EQ(yuv.y, buffer.private_memory);
  EXPECT_EQ(yuv.y_stride, 5);
  EXPECT_EQ(yuv.y_size, 15u);
  EXPECT_EQ(yuv.u, yuv.y + 15);
  EXPECT_EQ(yuv.v, yuv.u + 6);
  EXPECT_EQ(yuv.u_stride, 3);
  EXPECT_EQ(yuv.u_size, 6u);
  EXPECT_EQ(yuv.v_size, 6u);
  EXPECT_EQ(yuv.a, nullptr);
  EXPECT_EQ(yuv.a_stride, 0);
  EXPECT_EQ(yuv.a_size, 0u);
  yuv.v[5] = 1;  // the last byte of the 27-byte block is ours (ASan checks)
  WebPFreeDecBuffer(&buffer);
  EXPECT_EQ(buffer.private_memory, nullptr);

  ASSERT_TRUE(WebPInitDecBuffer(&buffer));
  buffer.colorspace = MODE_YUVA;
  ASSERT_EQ(WebPAllocateDecBuffer(5, 3, nullptr, &buffer), VP8_STATUS_OK);
  EXPECT_EQ(buffer.u.YUVA.a, buffer.u.YUVA.v + 6);
  EXPECT_EQ(buffer.u.YUVA.a_size, 15u);
  buffer.u.YUVA.a[14] = 1;
  WebPFreeDecBuffer(&buffer);
}

TEST(WebPRecordsTest, AllocationRefusals) {
  WebPDecoderOptions crop = {};
  crop.use_cropping = 1;
  crop.crop_left = 3;  // made even (2) for the buffer's own test
  crop.crop_top = 0;
  crop.crop_width = 8;  // 2 + 8 = W: fits; the lossless path (3 + 8) refuses it
  crop.crop_height = 4;
  WebPDecoderOptions scale = {};
  scale.use_scaling = 1;
  scale.scaled_width = 0;
  scale.scaled_height = 5;
  struct Case {
    const char* name;
    int w, h;
    const WebPDecoderOptions* options;
    int colorspace;
    VP8StatusCode expected;
  } cases[] = {
      {"zero width", 0, 5, nullptr, MODE_RGB, VP8_STATUS_INVALID_PARAM},
      {"negative height", 5, -1, nullptr, MODE_RGB, VP8_STATUS_INVALID_PARAM},
      {"bad colourspace", 5, 5, nullptr, 13, VP8_STATUS_INVALID_PARAM},
      {"negative colourspace", 5, 5, nullptr, -1, VP8_STATUS_INVALID_PARAM},
      {"odd crop origin", 10, 10, &crop, MODE_BGRA, VP8_STATUS_OK},
      {"crop past the edge", 9, 10, &crop, MODE_BGRA, VP8_STATUS_INVALID_PARAM},
      {"zero scaled width", 10, 10, &scale, MODE_BGRA, VP8_STATUS_INVALID_PARAM},
      {"too large", 65536, 65536, nullptr, MODE_BGRA, VP8_STATUS_OUT_OF_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebPDecBuffer buffer;
    ASSERT_TRUE(WebPInitDecBuffer(&buffer));
    buffer.colorspace = static_cast<WebPCspMode>(c.colorspace);
    EXPECT_EQ(WebPAllocateDecBuffer(c.w, c.h, c.options, &buffer), c.expected);
    WebPFreeDecBuffer(&buffer);
  }
  EXPECT_EQ(WebPAllocateDecBuffer(5, 5, nullptr, nullptr), VP8_STATUS_INVALID_PARAM);
}

TEST(WebPRecordsTest, OwnedBufferIsValidatedNotReallocated) {
  WebPDecBuffer buffer;
  ASSERT_TRUE(WebPInitDecBuffer(&buffer));
  buffer.colorspace = MODE_RGBA;
  ASSERT_EQ(WebPAllocateDecBuffer(4, 4, nullptr, &buffer), VP8_STATUS_OK);
  uint8_t* const block = buffer.private_memory;
  EXPECT_EQ(WebPAllocateDecBuffer(4, 2, nullptr, &buffer), VP8_STATUS_OK);
  EXPECT_EQ(buffer.private_memory, block);
  EXPECT_EQ(WebPAllocateDecBuffer(4, 5, nullptr, &buffer), VP8_STATUS_INVALID_PARAM);

  // Copy keeps ownership in the source; grab moves it.
  WebPDecBuffer copy, grabbed;
  WebPCopyDecBuffer(&buffer, &copy);
  EXPECT_EQ(copy.is_external_memory, 1);
  EXPECT_EQ(copy.private_memory, nullptr);
  EXPECT_EQ(copy.u.RGBA.rgba, block);
  WebPGrabDecBuffer(&buffer, &grabbed);
  EXPECT_EQ(buffer.is_external_memory, 1);
  EXPECT_EQ(buffer.private_memory, nullptr);
  EXPECT_EQ(grabbed.private_memory, block);
  WebPFreeDecBuffer(&buffer);  // external now: frees nothing
  WebPFreeDecBuffer(&copy);
  WebPFreeDecBuffer(&grabbed);
}

// An owned buffer validated for a family it was not allocated in: the RGB
// allocation set only its three fields, so a MODE_YUV(A) view left from an
// earlier decode (freed, then reallocated as RGB) kept its strides and sizes,
// and the chroma pointers read the RGB stride and size as addresses. Such a
// buffer must be refused, never handed to the row writer.
TEST(WebPRecordsTest, OwnedBufferOfAnotherFamilyIsRefused) {
  struct Case {
    WebPCspMode earlier, owned, asked;
  };
  const Case cases[] = {
      {MODE_YUV, MODE_RGBA, MODE_YUV},
      {MODE_YUVA, MODE_BGRA, MODE_YUVA},
      {MODE_YUVA, MODE_RGB_565, MODE_YUV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.earlier << " " << c.owned << " " << c.asked);
    WebPDecBuffer buffer;
    ASSERT_TRUE(WebPInitDecBuffer(&buffer));
    buffer.colorspace = c.earlier;
    ASSERT_EQ(WebPAllocateDecBuffer(8, 8, nullptr, &buffer), VP8_STATUS_OK);
    WebPFreeDecBuffer(&buffer);
    buffer.colorspace = c.owned;
    ASSERT_EQ(WebPAllocateDecBuffer(8, 8, nullptr, &buffer), VP8_STATUS_OK);
    buffer.colorspace = c.asked;
    EXPECT_EQ(WebPAllocateDecBuffer(8, 8, nullptr, &buffer), VP8_STATUS_INVALID_PARAM);
    WebPFreeDecBuffer(&buffer);
  }
}

// Copied or grabbed onto itself, an owned buffer keeps its block: marked
// external with the block forgotten, it leaked the block it still showed.
TEST(WebPRecordsTest, CopyOrGrabOntoItselfKeepsOwnership) {
  void (*const moves[])(WebPDecBuffer*) = {
      [](WebPDecBuffer* b) { WebPCopyDecBuffer(b, b); },
      [](WebPDecBuffer* b) { WebPGrabDecBuffer(b, b); },
  };
  for (const auto move : moves) {
    WebPDecBuffer buffer;
    ASSERT_TRUE(WebPInitDecBuffer(&buffer));
    buffer.colorspace = MODE_RGBA;
    ASSERT_EQ(WebPAllocateDecBuffer(4, 4, nullptr, &buffer), VP8_STATUS_OK);
    uint8_t* const block = buffer.private_memory;
    move(&buffer);
    EXPECT_EQ(buffer.is_external_memory, 0);
    EXPECT_EQ(buffer.private_memory, block);
    EXPECT_EQ(buffer.u.RGBA.rgba, block);
    WebPFreeDecBuffer(&buffer);
    if (buffer.private_memory == nullptr && buffer.is_external_memory) {
      WebPSafeFree(block);  // the unmended case, so the leak check stays quiet
    }
  }
}

// Sizes at the end of the type: three quarters of a picture to be scaled, and
// the half-size planes of an owned YUVA buffer (refused as too large to
// allocate), overflowed an int. In a child each, so a sanitizer report ends
// only it.
TEST(WebPRecordsDeathTest, SizesAtTheEndOfTheType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& [w, h] : {std::pair{INT_MAX, 1}, std::pair{1, INT_MAX}}) {
    EXPECT_EXIT(
        {
          WebPDecBuffer buffer;
          const bool init = WebPInitDecBuffer(&buffer);
          buffer.colorspace = MODE_YUVA;
          const VP8StatusCode status = WebPAllocateDecBuffer(w, h, nullptr, &buffer);
          exit(init && status == VP8_STATUS_OUT_OF_MEMORY && buffer.private_memory == nullptr
                   ? 0
                   : 1);
        },
        testing::ExitedWithCode(0), "")
        << w << " x " << h;
  }
  EXPECT_EXIT(
      {
        VP8Io io = {};
        io.width = io.height = INT_MAX;
        WebPDecoderOptions options = {};
        options.use_scaling = 1;
        options.scaled_width = options.scaled_height = 10;
        const int ok = WebPIoInitFromOptions(&options, &io, MODE_BGRA);
        exit(ok == 1 && io.bypass_filtering == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(WebPRecordsTest, IoInitFromOptions) {
  struct Case {
    const char* name;
    int scaled_w, scaled_h;
    int bypass, fancy;
  } cases[] = {{"74x74", 74, 74, 1, 0}, {"75x74", 75, 74, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VP8Io io = {};
    io.width = io.height = 100;
    WebPDecoderOptions options = {};
    options.use_scaling = 1;
    options.scaled_width = c.scaled_w;
    options.scaled_height = c.scaled_h;
    ASSERT_EQ(WebPIoInitFromOptions(&options, &io, MODE_BGRA), 1);
    EXPECT_EQ(io.bypass_filtering, c.bypass);
    EXPECT_EQ(io.fancy_upsampling, c.fancy);
  }

  VP8Io io = {};
  io.width = 11;
  io.height = 10;
  ASSERT_EQ(WebPIoInitFromOptions(nullptr, &io, MODE_BGRA), 1);
  EXPECT_EQ(io.crop_right, 11);
  EXPECT_EQ(io.crop_bottom, 10);
  EXPECT_EQ(io.fancy_upsampling, 1);
  EXPECT_EQ(io.bypass_filtering, 0);

  WebPDecoderOptions crop = {};
  crop.use_cropping = 1;
  crop.crop_left = 3;
  crop.crop_top = 1;
  crop.crop_width = 8;
  crop.crop_height = 4;
  ASSERT_EQ(WebPIoInitFromOptions(&crop, &io, MODE_BGRA), 1);  // 3 + 8 = 11
  EXPECT_EQ(io.crop_left, 3);
  EXPECT_EQ(io.crop_top, 1);
  ASSERT_EQ(WebPIoInitFromOptions(&crop, &io, MODE_YUV), 1);
  EXPECT_EQ(io.crop_left, 2);
  EXPECT_EQ(io.crop_top, 0);
  EXPECT_EQ(io.mb_w, 8);
  crop.crop_width = 9;  // lossless keeps 3: 3 + 9 > 11
  EXPECT_EQ(WebPIoInitFromOptions(&crop, &io, MODE_BGRA), 0);
  EXPECT_EQ(WebPIoInitFromOptions(&crop, &io, MODE_YUVA), 1);  // 2 + 9 = 11
}
