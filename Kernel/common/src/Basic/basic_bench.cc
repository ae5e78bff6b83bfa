// The Basic library's hot paths beside plain peers in the same run: table
// sine and vector phase beside the C library's sinf and atan2f, the text
// integer reader beside strtol, and reading boxed objects from a memory
// stream in binary and text, a command's token by number past its end, and
// the float dot product beside Eigen's.
#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/command.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/phase.h"

namespace {

void BM_SinOfPhaseCode(benchmark::State& state) {
  ebs_init();
  uint16 code = 0;
  float sum = 0;
  for (auto _ : state) {
    sum += ebs_sinOfPhaseCode(ebs_Phase(code));
    code = static_cast<uint16>(code + 97);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SinOfPhaseCode);

void BM_Peer_sinf(benchmark::State& state) {
  uint16 code = 0;
  float sum = 0;
  for (auto _ : state) {
    sum += sinf(static_cast<float>(static_cast<int16>(code) * 9.587379924285257e-05));
    code = static_cast<uint16>(code + 97);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Peer_sinf);

void BM_PhaseCode(benchmark::State& state) {
  ebs_init();
  float x = -3.0f, y = 1.5f;
  uint32 sum = 0;
  for (auto _ : state) {
    sum += ebs_phaseCode(x, y).code;
    x += 0.001f;
    y -= 0.0007f;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PhaseCode);

void BM_Peer_atan2f(benchmark::State& state) {
  float x = -3.0f, y = 1.5f;
  float sum = 0;
  for (auto _ : state) {
    sum += atan2f(y, x);
    x += 0.001f;
    y -= 0.0007f;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Peer_atan2f);

std::string numbers() {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::to_string(i * 7919 - 500000) + " ";
  return text;
}

void BM_ReadInt32Text(benchmark::State& state) {
  std::string text = numbers();
  for (auto _ : state) {
    esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
    int64 sum = 0;
    for (int i = 0; i < 1000; ++i) {
      int32 v;
      in.read(v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReadInt32Text);

void BM_Peer_strtol(benchmark::State& state) {
  std::string text = numbers();
  for (auto _ : state) {
    const char* p = text.c_str();
    char* end;
    int64 sum = 0;
    for (int i = 0; i < 1000; ++i) {
      sum += strtol(p, &end, 10);
      p = end;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Peer_strtol);

void BM_ReadBoxedObjects(benchmark::State& state) {
  ebs_init();
  esm_IOType type = state.range(0) == 0 ? esm_IO_BINARY : esm_IO_ASCII;
  esm_OutMemStream out(type);
  for (int i = 0; i < 100; ++i) ebs_DoubleObj(i * 0.5).write(out);
  std::vector<uint8> bytes(static_cast<const uint8*>(out.data()), static_cast<const uint8*>(out.data()) + out.size());
  for (auto _ : state) {
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    ebs_DoubleObj value;
    for (int i = 0; i < 100; ++i) value.read(in);
    benchmark::DoNotOptimize(value.value);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ReadBoxedObjects)->Arg(0)->Arg(1);

// A command's token by number past its last token: the walk stops where a
// step no longer moves, so the number (up to INT32_MAX) costs nothing once
// the tokens are passed.
void BM_CommandTokenPastTheEnd(benchmark::State& state) {
  ebs_init();
  ebs_Command command(ert_String("copy MainByteImage to TempImage"));
  const int32 number = static_cast<int32>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(command.token(number).length);
}
BENCHMARK(BM_CommandTokenPastTheEnd)->Arg(5)->Arg(1 << 20)->Arg(INT32_MAX);

// The fixed lane order keeps one chain of additions per lane, so long
// vectors are bound by the addition latency; Eigen's sum is free to split.
void BM_DotFloat(benchmark::State& state) {
  int32 n = static_cast<int32>(state.range(0));
  std::vector<float> a(static_cast<size_t>(n), 0.5f), b(static_cast<size_t>(n), 1.25f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(ebs_dot(a.data(), b.data(), n));
  }
}
BENCHMARK(BM_DotFloat)->RangeMultiplier(4)->Range(16, 4096);

void BM_Peer_EigenDot(benchmark::State& state) {
  Eigen::VectorXf a = Eigen::VectorXf::Constant(state.range(0), 0.5f);
  Eigen::VectorXf b = Eigen::VectorXf::Constant(state.range(0), 1.25f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(a.dot(b));
  }
}
BENCHMARK(BM_Peer_EigenDot)->RangeMultiplier(4)->Range(16, 4096);

}  // namespace

BENCHMARK_MAIN();
