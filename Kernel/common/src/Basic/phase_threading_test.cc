// The phase tables from several threads: first uses racing on a process that
// never ran ebs_init build them once between them, and a later build moves
// nothing a reader holds. Runs under ThreadSanitizer in the threading build.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/phase.h"

namespace {

const int kThreads = 8;

// Each thread counts itself in and waits until all have, so the first uses
// meet as closely as the scheduler allows.
template <class Work>
void onAllThreadsAtOnce(const Work& workA) {
  std::atomic<int> arrived{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      arrived.fetch_add(1);
      while (arrived.load() < kThreads) std::this_thread::yield();
      workA(t);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

TEST(PhaseTablesThreadingDeathTest, FirstUsesOnManyThreadsBuildOnce) {
  // A fresh process: no init has built the tables yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = !ebs_phaseTablesReady();
        std::vector<int> codes(kThreads);
        std::vector<float> sines(kThreads);
        onAllThreadsAtOnce([&](int tA) {
          codes[tA] = ebs_phaseCode(1.0f, 1.0f).code;
          sines[tA] = ebs_sinOfPhaseCode(ebs_Phase(0x4000));
        });
        for (int t = 0; t < kThreads; ++t) ok = ok && codes[t] == 0x2000 && sines[t] > 1.0f && sines[t] < 1.0001f;
        exit(ok && ebs_phaseTablesReady() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PhaseTablesThreading, ALaterBuildKeepsWhatReadersHold) {
  ebs_init();
  const uint16* atan = ebs_atanTable();
  const float* sine = ebs_sinTable();
  const float* cosine = ebs_cosTable();
  std::atomic<bool> done{false};
  std::atomic<bool> wrong{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      if (atan[16384] != 8192 || sine[128] <= 0.99f || cosine[0] <= 0.99f) wrong.store(true);
      reads.fetch_add(1);
    }
  });
  while (reads.load() == 0) std::this_thread::yield();
  ebs_initPhaseTables();
  const int seen = reads.load();
  while (reads.load() < seen + 100) std::this_thread::yield();
  done.store(true);
  reader.join();
  EXPECT_FALSE(wrong.load());
  EXPECT_EQ(atan, ebs_atanTable());
  EXPECT_EQ(sine, ebs_sinTable());
  EXPECT_EQ(cosine, ebs_cosTable());
  EXPECT_EQ(8192, atan[16384]);
}

}  // namespace
