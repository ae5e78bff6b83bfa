#include "yuv/cpu_id.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace yuv {
namespace {

// Restores the detected flags after a test that narrows them.
class CpuFlagsTest : public ::testing::Test {
 protected:
  void TearDown() override { InitCpuFlags(); }
};

TEST_F(CpuFlagsTest, DetectionSetsX86AndNeverTheUndetectedValue) {
  cpu_flags.store(kCpuFlagsUndetected);
  const int sse2 = TestCpuFlag(kCpuHasSSE2);
  const int flags = cpu_flags.load();
  EXPECT_NE(flags, kCpuFlagsUndetected);
  EXPECT_TRUE(flags & kCpuHasX86);
  EXPECT_EQ(flags & kCpuHasNEON, 0);
  EXPECT_EQ(sse2, flags & kCpuHasSSE2);
  // Every x86-64 processor has SSE2.
  EXPECT_EQ(sse2, kCpuHasSSE2);
  // Only these bits, also on a processor with AVX2 (which has a word of its own).
  const int known = kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3 | kCpuHasSSE41 |
                    kCpuHasSSE42 | kCpuHasERMS | kCpuHasFMA3;
  EXPECT_EQ(flags & ~known, 0);
  EXPECT_EQ(InitCpuFlags(), flags);
}

TEST_F(CpuFlagsTest, CpuidBitsMatchTheFlags) {
  uint32_t leaf1[4];
  QueryCpuid(1, 0, leaf1);
  const int flags = InitCpuFlags();
  EXPECT_EQ(!!(flags & kCpuHasSSSE3), !!(leaf1[2] & (1u << 9)));
  EXPECT_EQ(!!(flags & kCpuHasSSE2), !!(leaf1[3] & (1u << 26)));
  // AVX2 only where the processor has it and the system saves its state.
  uint32_t leaf7[4];
  QueryCpuid(7, 0, leaf7);
  const int avx2 = TestCpuAVX2();
  EXPECT_TRUE(avx2 == 0 || avx2 == kCpuHasAVX2) << avx2;
  if (avx2) {
    EXPECT_TRUE(leaf7[1] & (1u << 5));
    EXPECT_TRUE(leaf1[2] & (1u << 27));
  }
}

// The AVX2 word follows the tier forced on the flag word, detects itself
// when first asked, and never leaks into the flag word.
TEST_F(CpuFlagsTest, RestrictReachesTheAVX2Rows) {
  cpu_avx2.store(kCpuFlagsUndetected);
  const int detected = TestCpuAVX2();
  EXPECT_NE(detected, kCpuFlagsUndetected);
  EXPECT_EQ(cpu_avx2.load(), detected);
  if (detected == 0) {
    // Every row below would compare 0 with 0.
    GTEST_SKIP() << "no AVX2 on this machine (or its state is not saved): a restriction "
                    "cannot be told from the detected word";
  }
  struct Case {
    const char* name;
    int mask;
    int avx2;
  };
  const Case cases[] = {
      {"portable", 0, 0},
      {"SSE2 tier", kCpuHasX86 | kCpuHasSSE2, 0},
      {"AVX2 alone", kCpuHasAVX2, detected},
      {"everything", -1, detected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestrictCpuFlags(c.mask);
    EXPECT_EQ(TestCpuAVX2(), c.avx2);
    EXPECT_EQ(cpu_flags.load() & kCpuHasAVX2, 0);
  }
  RestrictCpuFlags(0);
  InitCpuFlags();  // one call undoes the restriction of both words
  EXPECT_EQ(TestCpuAVX2(), detected);
}

TEST_F(CpuFlagsTest, RestrictKeepsOnlyTheMask) {
  RestrictCpuFlags(0);
  EXPECT_EQ(cpu_flags.load(), 0);
  // 0 is a detected value: testing does not detect again.
  EXPECT_EQ(TestCpuFlag(kCpuHasSSE2), 0);
  EXPECT_EQ(cpu_flags.load(), 0);
  RestrictCpuFlags(kCpuHasX86 | kCpuHasSSE2);
  EXPECT_EQ(cpu_flags.load(), kCpuHasX86 | kCpuHasSSE2);
  EXPECT_EQ(TestCpuFlag(kCpuHasSSSE3), 0);
}

TEST_F(CpuFlagsTest, ThreadsDetectingAtOnceAgree) {
  const int expected = InitCpuFlags();
  cpu_flags.store(kCpuFlagsUndetected);
  constexpr int kThreads = 4;
  std::atomic<int> ready{0};
  std::vector<int> seen(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      seen[t] = TestCpuFlag(-1);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << t;
  EXPECT_EQ(cpu_flags.load(), expected);
}

TEST(ArmNeonFromCpuInfo, FindsNeonOnlyAsAWordOfTheFeaturesLine) {
  struct Case {
    const char* name;
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"space after", "Processor: x\nFeatures\t: swp half neon vfp\n", kCpuHasNEON},
      {"end of line", "Features\t: swp neon\nBogoMIPS : 1\n", kCpuHasNEON},
      {"longer word", "Features\t: swp neonx vfp\n", 0},
      {"other line", "Hardware: neon \nFeatures\t: swp vfp\n", 0},
      {"no neon", "Features\t: swp half\n", 0},
      // A first match that is a longer word hid the word after it.
      {"word after a longer one", "Features\t: neonx neon vfp\n", kCpuHasNEON},
      // Read in pieces of 510 characters, the rest of a long line was taken
      // as a line of its own, and one starting with "Features" counted.
      {"rest of a long line", nullptr, 0},
      {"word cut between two pieces", nullptr, kCpuHasNEON},
  };
  const std::string path = ::testing::TempDir() + "cpuinfo_test.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    if (c.text != nullptr) {
      std::fputs(c.text, f);
    } else {
      const std::string start = c.expected ? "Features: " : "Hardware: ";
      // 510 characters, then the rest as a second piece.
      const std::string head = start + std::string(c.expected ? 497 : 500, 'x');
      std::fputs((head + (c.expected ? " neon vfp\n" : "Features : neon \n")).c_str(), f);
    }
    std::fclose(f);
    EXPECT_EQ(ArmNeonFromCpuInfo(path.c_str()), c.expected);
  }
  std::remove(path.c_str());
  EXPECT_EQ(ArmNeonFromCpuInfo("/nonexistent/cpuinfo"), 0);
}

}  // namespace
}  // namespace yuv
