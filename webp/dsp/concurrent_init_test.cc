// The once-per-process tables and function slots, filled from several threads
// at once. A binary of their own, so the first use in the process is the
// concurrent one (and only these run again under ThreadSanitizer).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "webp/dsp/dsp.h"
#include "webp/dsp/upsampling.h"
#include "webp/dsp/yuv.h"

namespace {

TEST(VP8DspTablesTest, ConcurrentFirstUseBuildsOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(VP8InitDspTables);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(VP8kclip1[VP8kclip1Bias + 300], 255);
}

TEST(YuvTablesTest, UpsamplerTableIsFilledOncePerProcessorAndConcurrently) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([] {
      WebPInitFancyUpsamplers();
      WebPInitPremultipliedOutput();
    });
  }
  for (std::thread& t : threads) t.join();
  const bool sse2 = VP8HasSSE2();
  EXPECT_EQ(WebPFancyUpsamplers[0], sse2 ? WebPFancyUpsampleRGB_SSE2 : WebPFancyUpsampleRGB);
  EXPECT_EQ(WebPFancyUpsamplers[3], sse2 ? WebPFancyUpsampleBGRA_SSE2 : WebPFancyUpsampleBGRA);
  EXPECT_EQ(WebPFancyUpsamplers[4], WebPFancyUpsampleARGB);
  EXPECT_EQ(WebPFancyUpsamplers[6], WebPFancyUpsampleRGB565);
  EXPECT_EQ(WebPFancyUpsamplers[8], sse2 ? WebPFancyUpsampleBGRA_SSE2 : WebPFancyUpsampleBGRA);
  EXPECT_EQ(WebPFancyUpsamplers[10], WebPFancyUpsampleRGBA4444);
  EXPECT_EQ(WebPGetRowPairUpsampler(1), WebPFancyUpsamplers[3]);
  EXPECT_EQ(WebPGetRowPairUpsampler(0), WebPFancyUpsampleARGB);
}

}  // namespace
