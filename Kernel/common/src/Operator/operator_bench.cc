// The operator library's rows of statistics_bench: the script operator's
// map per call (the text is parsed on every call, by design), and the
// fixed-point 32x32 Fourier band map beside FFTW's single-precision 32x32
// real transform plus its magnitudes (the peer only; it never enters the
// library), with the float band map over the Gabor FFT for reference.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>

#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Operator/fd2absvecmap.h"
#include "Kernel/common/src/Operator/fourier32imgvecmap.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Operator/scriptsclop.h"

namespace {

void initLibraries() {
  eim_init();
  egp_init();
  vop_init();
}

uint8 pixel(int32 iA) { return static_cast<uint8>((static_cast<uint32>(iA) * 2654435761u) >> 24); }

void BM_ScriptSclOpMap(benchmark::State& state) {
  initLibraries();
  // A confidence mapping of the kind stored models carry.
  vop_ScriptSclOp op("max(0, min(1, 1 / (1 + exp(-2.5 * x + 1.25)) * 1.1 - 0.05))");
  float x = -2.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op.map(x));
    x = x > 2.0f ? -2.0f : x + 0.01f;
  }
}
BENCHMARK(BM_ScriptSclOpMap);

void BM_Fourier32ImgVecMap(benchmark::State& state) {
  initLibraries();
  vop_Fourier32ImgVecMap map;
  map.readFromString("vop_Fourier32ImgVecMap 1.00\nf min = 0\nf max = 3.1415927\n");
  eim_ByteImage image(32, 32);
  for (int32 i = 0; i < 1024; ++i) image.data[i] = pixel(i);
  ets_FloatVec out;
  for (auto _ : state) {
    map.map(image, out);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_Fourier32ImgVecMap);

void BM_Fd2AbsVecMap32(benchmark::State& state) {
  initLibraries();
  vop_Fd2AbsVecMap map;
  ets_FloatVec in;
  in.size(1024);
  for (int32 i = 0; i < 1024; ++i) in[i] = pixel(i);
  ets_FloatVec out;
  for (auto _ : state) {
    map.map(in, out);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_Fd2AbsVecMap32);

void BM_Peer_Fftw32x32Magnitudes(benchmark::State& state) {
  float* in = fftwf_alloc_real(1024);
  fftwf_complex* spectrum = fftwf_alloc_complex(32 * 17);
  fftwf_plan plan = fftwf_plan_dft_r2c_2d(32, 32, in, spectrum, FFTW_MEASURE);
  for (int32 i = 0; i < 1024; ++i) in[i] = pixel(i);
  float magnitudes[32 * 17];
  for (auto _ : state) {
    fftwf_execute(plan);
    for (int32 k = 0; k < 32 * 17; ++k) {
      magnitudes[k] = std::sqrt(spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1]);
    }
    benchmark::DoNotOptimize(magnitudes);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(spectrum);
  fftwf_free(in);
}
BENCHMARK(BM_Peer_Fftw32x32Magnitudes);

}  // namespace
