/*
 * Checks the lookup tables against directly computed values and the processor query against its
 * contract. The tables must be built before the first lookup, and the query test swaps the global
 * VP8GetCPUInfo for a moment, so it has to put it back.
 */
#include "webp/dsp/dsp.h"

#include <gtest/gtest.h>

TEST(VP8DspTablesTest, EntriesAndEnds) {
  VP8InitDspTables();
  const uint8_t* abs0 = VP8kabs0 + VP8kabs0Bias;
  const uint8_t* abs1 = VP8kabs1 + VP8kabs1Bias;
  const int8_t* sclip1 = VP8ksclip1 + VP8ksclip1Bias;
  const int8_t* sclip2 = VP8ksclip2 + VP8ksclip2Bias;
  const uint8_t* clip1 = VP8kclip1 + VP8kclip1Bias;
  for (int i = -255; i <= 255; ++i) {
    ASSERT_EQ(abs0[i], i < 0 ? -i : i) << i;
    ASSERT_EQ(abs1[i], (i < 0 ? -i : i) >> 1) << i;
  }
  EXPECT_EQ(abs1[255], 127);
  EXPECT_EQ(abs1[-255], 127);
  for (int i = -1020; i <= 1020; ++i) {
    ASSERT_EQ(sclip1[i], i <= -128 ? -128 : i >= 127 ? 127 : i) << i;
  }
  for (int i = -112; i <= 112; ++i) ASSERT_EQ(sclip2[i], i <= -16 ? -16 : i >= 15 ? 15 : i) << i;
  EXPECT_EQ(clip1[-255], 0);
  EXPECT_EQ(clip1[510], 255);
  EXPECT_EQ(clip1[100], 100);
}

TEST(VP8CPUInfoTest, AnswersZeroOrOneAndZeroForUnknownFeatures) {
  for (VP8CPUFeature f : {kSSE2, kSSE3}) {
    const int v = VP8X86CPUInfo(f);
    EXPECT_TRUE(v == 0 || v == 1);
  }
  // The enum has a fixed underlying type, so casting 7 to it is well defined even though no
  // enumerator has that value.
  EXPECT_EQ(VP8X86CPUInfo(static_cast<VP8CPUFeature>(7)), 0);
#if defined(__x86_64__)
  EXPECT_EQ(VP8X86CPUInfo(kSSE2), 1);  // every x86-64 processor has SSE2
#endif
  const VP8CPUInfo saved = VP8GetCPUInfo;
  VP8GetCPUInfo = nullptr;
  // EXPECT rather than ASSERT lets a failure carry on to the line that restores the query.
  EXPECT_FALSE(VP8HasSSE2());
  VP8GetCPUInfo = saved;
}
