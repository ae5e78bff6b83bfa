// Soak: one module instance in the browser stand-in through 100,000 page
// messages (streams registered and unregistered, effects initialised,
// enabled, modified, disabled and removed, frames flowing all the while),
// through 100,000 more that name a new ssrc every cycle, and through 100,000
// frames of a five-effect chain at 320x240. Each reports the
// process's resident memory at the start, the middle and the end, the end
// over the middle, and the CPU time of the second half over the first
// (cpu_second_over_first): what a page message or a frame leaves behind shows
// as growth of memory or of the time each later one takes. A soak is flat
// when end_over_middle is at most 1.02, the memory at the end at most 1 MB
// above the start, and cpu_second_over_first at most 1.15 (release build, one
// core).
// BM_LongScriptLine: what one script line of 100 MiB costs, from the
// script's reader to the module's reply (and its log line, which echoes a
// message it cannot take): the process's peak resident memory over the
// line's size (peak_over_line).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/browserhost.h"
#include "host/hostframe.h"
#include "host/scriptrunner.h"
#include "platform/pp/module.h"
#include "plugin/plugin.h"

namespace {

constexpr int64_t kMessages = 100000;
constexpr uint64_t kFrames = 100000;
constexpr const char* kMetaInit =
    R"({"init":[{"effect_handle":"g","id":"grayscale"}],"pipeline":[{"effect_handle":"g"}]})";

double ResidentMb() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The process's CPU time so far, the worker's included, in seconds.
double CpuSeconds() {
  timespec now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A soak's readings: resident memory and CPU time at its start, its middle
// and its end.
struct Readings {
  double rss_start = 0, rss_middle = 0;
  double cpu_start = 0, cpu_middle = 0;
};

void Report(benchmark::State& state, const Readings& at) {
  const double end = ResidentMb();
  const double cpu_end = CpuSeconds();
  const double first = at.cpu_middle - at.cpu_start;
  state.counters["rss_start_mb"] = at.rss_start;
  state.counters["rss_middle_mb"] = at.rss_middle;
  state.counters["rss_end_mb"] = end;
  state.counters["end_over_middle"] = at.rss_middle > 0 ? end / at.rss_middle : 0;
  state.counters["cpu_second_over_first"] = first > 0 ? (cpu_end - at.cpu_middle) / first : 0;
}

std::string Effect(const char* action, const std::string& handle, const char* id, uint32_t ssrc,
                   const char* properties) {
  std::string message = std::string(R"({"message_type":"effect","action":")") + action +
                        R"(","dir":"tx","effect_handle":")" + handle + R"(","video_ssrc":)" +
                        std::to_string(ssrc);
  if (id != nullptr) message += std::string(R"(,"id":")") + id + "\"";
  if (properties != nullptr) message += std::string(R"(,"properties":)") + properties;
  return message + "}";
}

using Send = std::function<void(const std::string&)>;

// A page-message soak: `cycle` sends cycle n's messages through the Send it
// is given, for n = 0, 1, ... until kMessages went. After each message the
// frames of registered streams move on.
template <typename Cycle>
void SoakMessages(benchmark::State& state, Cycle cycle) {
  for (auto _ : state) {
    host::BrowserHost browser;
    if (!browser.StartModule(pp::CreateModule())) {
      state.SkipWithError("the module did not start");
      return;
    }
    int64_t sent = 0;
    Readings at;
    at.cpu_start = CpuSeconds();
    const Send send = [&](const std::string& message) {
      browser.SendPageMessage(pp::Var(message));
      browser.loop().RunReady();
      browser.page().TakeAll();
      if (++sent == 1000) at.rss_start = ResidentMb();
      if (sent == kMessages / 2) {
        at.rss_middle = ResidentMb();
        at.cpu_middle = CpuSeconds();
      }
    };
    for (int64_t n = 0; sent < kMessages; ++n) cycle(n, send);
    Report(state, at);
    state.counters["frames"] = static_cast<double>(browser.frames_put());
    browser.StopModule();
  }
}

std::string Register(uint32_t ssrc) {
  return R"({"message_type":"register","src_url":"gen:64x48;fps=0","dest_url":"null:","ssrc":)" +
         std::to_string(ssrc) + "}";
}

std::string Unregister(uint32_t ssrc) {
  return R"({"message_type":"unregister","ssrc":)" + std::to_string(ssrc) + "}";
}

// A page's whole life cycle of a stream and an effect, over and over: the
// ssrc and the effect change every cycle, the handle is new every cycle.
// Generated frames flow through each stream while it is registered.
void BM_SoakPageMessages(benchmark::State& state) {
  struct Kind {
    const char* id;
    const char* init;
    const char* modify;
  };
  static const Kind kKinds[] = {
      {"sepia", "{}", R"({"strength":0.5})"},
      {"vignetting", R"({"size":0.35})", R"({"size":0.6})"},
      {"grain", R"({"scale":0.5})", R"({"scale":0.8})"},
      {"tint", "{}", R"({"color":[0.2,0.4,0.9]})"},
      {"meta_effect", kMetaInit, R"({"remove":["g"]})"},
  };
  SoakMessages(state, [](int64_t cycle, const Send& send) {
    const uint32_t ssrc = static_cast<uint32_t>(cycle % 8) + 1;
    const Kind& kind = kKinds[cycle % std::size(kKinds)];
    const std::string handle = "h" + std::to_string(cycle);
    send(Register(ssrc));
    send(Effect("init", handle, kind.id, ssrc, kind.init));
    send(Effect("enable", handle, nullptr, ssrc, nullptr));
    send(Effect("modify", handle, nullptr, ssrc, kind.modify));
    send(Effect("disable", handle, nullptr, ssrc, nullptr));
    send(Effect("remove", handle, nullptr, ssrc, nullptr));
    send(Unregister(ssrc));
  });
}
BENCHMARK(BM_SoakPageMessages)->Iterations(1)->Unit(benchmark::kSecond);

// A call whose participants come and go: every cycle names a new ssrc,
// registers a stream for it, puts an effect on it through init, enable and
// disable, removes it and unregisters the stream. The effects alternate
// between sepia and the meta effect (voice and video, initialised with the
// video ssrc only), removed by the video ssrc alone or by a voice ssrc as
// well; what a cycle leaves of its ssrc shows as growth.
void BM_SoakNewSsrcs(benchmark::State& state) {
  static const char* const kRemoveStreams[] = {"", R"(,"voice_ssrc":3)"};
  SoakMessages(state, [](int64_t cycle, const Send& send) {
    const uint32_t ssrc = static_cast<uint32_t>(cycle) + 10;
    const std::string handle = "h" + std::to_string(cycle);
    send(Register(ssrc));
    if (cycle % 2 == 1) {
      send(Effect("init", handle, "meta_effect", ssrc, kMetaInit));
    } else {
      send(Effect("init", handle, "sepia", ssrc, "{}"));
    }
    send(Effect("enable", handle, nullptr, ssrc, nullptr));
    send(Effect("disable", handle, nullptr, ssrc, nullptr));
    std::string remove = Effect("remove", handle, nullptr, ssrc, nullptr);
    remove.insert(remove.size() - 1, kRemoveStreams[(cycle / 2) % 2]);
    send(remove);
    send(Unregister(ssrc));
  });
}
BENCHMARK(BM_SoakNewSsrcs)->Iterations(1)->Unit(benchmark::kSecond);

// One stream at 320x240 through sepia, vignetting, grain, tint and flip. The
// frames come from the page's side one at a time and each waits for the
// worker, so every one of them runs the whole chain.
void BM_SoakFrames(benchmark::State& state) {
  static const char* const kChain[][2] = {
      {"sepia", "{}"},
      {"vignetting", R"({"size":0.35})"},
      {"grain", R"({"scale":0.5})"},
      {"tint", "{}"},
      {"flip", R"({"horizontal":true})"},
  };
  std::vector<host::HostFrame> clip;
  for (uint32_t i = 0; i < 30; ++i) clip.push_back(host::GeneratedFrame(320, 240, i));
  for (auto _ : state) {
    host::BrowserHost browser;
    if (!browser.StartModule(pp::CreateModule())) {
      state.SkipWithError("the module did not start");
      return;
    }
    auto* instance = static_cast<effects::EffectsPluginInstance*>(browser.instance());
    int index = 0;
    for (const auto& effect : kChain) {
      const std::string handle = "e" + std::to_string(index);
      browser.SendPageMessage(pp::Var(Effect("init", handle, effect[0], 1, effect[1])));
      browser.SendPageMessage(pp::Var(Effect("enable", handle, nullptr, 1, nullptr)));
      ++index;
    }
    browser.SendPageMessage(
        pp::Var(R"({"message_type":"register","src_url":"mem:in","dest_url":"null:","ssrc":1})"));
    host::MemSource& source = browser.mem_source("in");
    Readings at;
    at.cpu_start = CpuSeconds();
    for (uint64_t n = 0; n < kFrames; ++n) {
      const uint64_t put = browser.frames_put();
      source.Push(host::MakePlatformFrame(clip[n % clip.size()], 0, 0));
      if (!browser.loop().RunUntil([&] { return browser.frames_put() > put; }, 10000)) {
        state.SkipWithError("the stream stopped");
        return;
      }
      instance->media_processor()->SyncWorker();
      browser.page().TakeAll();
      if (n == 1000) at.rss_start = ResidentMb();
      if (n == kFrames / 2) {
        at.rss_middle = ResidentMb();
        at.cpu_middle = CpuSeconds();
      }
    }
    Report(state, at);
    state.counters["frames"] = static_cast<double>(browser.frames_put());
    browser.StopModule();
  }
}
BENCHMARK(BM_SoakFrames)->Iterations(1)->Unit(benchmark::kSecond);

// The process's peak resident memory since the last ResetPeakMb, in MB (0
// where the system does not keep it).
double PeakMb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return static_cast<double>(kb) / 1024;
}

// The peak starts again from the memory resident now.
bool ResetPeakMb() {
  FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return false;
  const bool reset = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && reset;
}

// Arg 0: a message the module takes (get_info with a long member); 1: an
// object without "message_type"; 2: a line that is no JSON. The module logs
// the whole text of the last two ("Message missing 'message_type': ...",
// "JSON parse failure: ..."), and the log line comes to the page too.
void BM_LongScriptLine(benchmark::State& state) {
  constexpr size_t kLine = size_t{100} << 20;
  std::string text;
  if (state.range(0) == 0) {
    text = R"({"message_type":"get_info","pad":")" + std::string(kLine - 37, 'x') + "\"}";
  } else if (state.range(0) == 1) {
    text = R"({"pad":")" + std::string(kLine - 10, 'x') + "\"}";
  } else {
    text = std::string(kLine, 'x');
  }
  for (auto _ : state) {
    std::istringstream script(text + "\n@quit\n");
    host::BrowserHost browser;
    if (!browser.StartModule(pp::CreateModule())) {
      state.SkipWithError("the module did not start");
      return;
    }
    std::ostream discarded(nullptr);
    host::ScriptRunner runner(&browser, &discarded, &discarded);
    if (!ResetPeakMb()) {
      state.SkipWithError("/proc/self/clear_refs cannot reset the peak");
      return;
    }
    const double before = ResidentMb();
    const int status = runner.Run(script);
    const double line_mb = static_cast<double>(text.size()) / (1 << 20);
    state.counters["status"] = status;
    state.counters["line_mb"] = line_mb;
    state.counters["peak_over_line"] = (PeakMb() - before) / line_mb;
  }
}
BENCHMARK(BM_LongScriptLine)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
