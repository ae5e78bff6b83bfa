// Base runtime benchmarks, each beside a plain peer in the same run:
//   queue:  MessageQueue Post then Get(0) of one message, beside a
//           std::mutex-guarded std::deque push and pop;
//   log:    a log site below the floor, beside a plain comparison of the
//           same severity with a global word;
//   base64: Base64::EncodeFromArray of 64 KiB, beside memcpy of the same
//           bytes into a string;
//   burst:  10,000 ten-byte writes to a DeferredWriteStream before its
//           write thread runs, then its flush, beside appending the same
//           writes to a string and handing that on.
// After the usual output a table gives each figure as a ratio to its peer
// (ours / peer: below 1 means ours is faster).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/deferredwritestream.h"
#include "base/logging.h"
#include "base/messagequeue.h"
#include "base/stringbackedstream.h"
#include "base/thread.h"

namespace {

class NullHandler : public base::MessageHandler {
 public:
  void OnMessage(base::Message*) override {}
};

void BM_queue_ours(benchmark::State& state) {
  base::MessageQueue queue;
  NullHandler handler;
  base::Message msg;
  for (auto _ : state) {
    queue.Post(&handler, 1);
    benchmark::DoNotOptimize(queue.Get(&msg, 0));
  }
}
BENCHMARK(BM_queue_ours);

void BM_queue_peer(benchmark::State& state) {
  std::mutex mutex;
  std::deque<base::Message> queue;
  NullHandler handler;
  base::Message msg;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      base::Message m;
      m.handler = &handler;
      m.id = 1;
      queue.push_back(m);
    }
    std::lock_guard<std::mutex> lock(mutex);
    msg = queue.front();
    queue.pop_front();
    benchmark::DoNotOptimize(msg);
  }
}
BENCHMARK(BM_queue_peer);

std::atomic<int> g_threshold{base::LS_NONE};

void BM_log_ours(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    LOG(LS_VERBOSE) << "value " << i;
    benchmark::DoNotOptimize(++i);
  }
}
BENCHMARK(BM_log_ours);

void BM_log_peer(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    if (base::LS_VERBOSE >= g_threshold.load(std::memory_order_relaxed))
      printf("value %d\n", i);
    benchmark::DoNotOptimize(++i);
  }
}
BENCHMARK(BM_log_peer);

std::vector<char> Payload() {
  std::vector<char> bytes(64 * 1024);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 131 + 7);
  return bytes;
}

void BM_base64_ours(benchmark::State& state) {
  const std::vector<char> bytes = Payload();
  std::string out;
  for (auto _ : state) {
    base::Base64::EncodeFromArray(bytes.data(), bytes.size(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_base64_ours);

void BM_base64_peer(benchmark::State& state) {
  const std::vector<char> bytes = Payload();
  std::string out;
  for (auto _ : state) {
    out.assign(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_base64_peer);

constexpr int kBurstWrites = 10000;

void BM_burst_ours(benchmark::State& state) {
  base::Thread write_thread;  // never started: the burst stays pending
  std::string out;
  base::DeferredWriteStream stream(new base::StringBackedStream(&out),
                                   &write_thread);
  for (auto _ : state) {
    out.clear();
    for (int i = 0; i < kBurstWrites; ++i)
      (void)stream.Write("0123456789", 10, nullptr, nullptr);
    benchmark::DoNotOptimize(stream.Flush());
  }
  write_thread.Clear(nullptr);
}
BENCHMARK(BM_burst_ours);

void BM_burst_peer(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    std::string pending;
    out.clear();
    for (int i = 0; i < kBurstWrites; ++i) pending.append("0123456789", 10);
    out.append(pending);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_burst_peer);

// Keeps every run's time per iteration for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration)
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  void PrintRatios() const {
    printf("\n%-10s %14s\n", "figure", "ours / peer");
    for (const char* name : {"queue", "log", "base64", "burst"}) {
      auto ours = times_.find(std::string("BM_") + name + "_ours");
      auto peer = times_.find(std::string("BM_") + name + "_peer");
      if (ours == times_.end() || peer == times_.end() || peer->second <= 0)
        continue;
      printf("%-10s %14.2f\n", name, ours->second / peer->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
