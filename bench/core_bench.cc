// Container benchmarks, each beside a plain peer in the same run:
//   shortcut: TextToShortCut of 360 KB of stored shortcut text (60,000
//             "Shift+" before a key), beside copying the same text once.
// After the usual output a table gives each figure as a ratio to its peer
// (ours / peer: below 1 means ours is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/usitewarden.h"

namespace {

std::u16string LongShortcutText() {
  std::u16string text;
  for (int i = 0; i < 60000; ++i) text += u"Shift+";
  return text + u"K";
}

void BM_shortcut_ours(benchmark::State& state) {
  const std::u16string text = LongShortcutText();
  for (auto _ : state) benchmark::DoNotOptimize(cv::TextToShortCut(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_shortcut_ours);

void BM_shortcut_peer(benchmark::State& state) {
  const std::u16string text = LongShortcutText();
  std::u16string copy;
  for (auto _ : state) {
    copy.assign(text);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_shortcut_peer);

// Keeps every run's time per iteration for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  void PrintRatios() const {
    printf("\n%-10s %14s\n", "figure", "ours / peer");
    for (const char* name : {"shortcut"}) {
      auto ours = times_.find(std::string("BM_") + name + "_ours");
      auto peer = times_.find(std::string("BM_") + name + "_peer");
      if (ours == times_.end() || peer == times_.end() || peer->second <= 0) continue;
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
