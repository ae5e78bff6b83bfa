// The Gabor library's transforms beside FFTW pipelines doing the same work:
// the 2-D FFT (forward and reverse, 64 to 512), the pyramid transform (one
// forward FFT, block products, block inverse FFTs, amplitude and phase) and
// the homogeneous transform (a full-size inverse FFT per kernel, amplitude,
// phase, normalisation) of a 128x128 image with the 5x8 family; spatial
// jets at 50 points and compact-array comparisons a second. One thread.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <map>
#include <vector>

#include "Kernel/common/src/GaborCue/abshomtrf.h"
#include "Kernel/common/src/GaborCue/abspyrtrf.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"
#include "Kernel/common/src/GaborCue/aphhomtrf.h"
#include "Kernel/common/src/GaborCue/aphpyrtrf.h"
#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/GaborCue/frqtrafo.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

// The one parameter set behind every benchmark that needs a family, so the library and FFTW rows
// work with the same kernels.
egc_GaborParam family() {
  egc_GaborParam p;
  p.init(5, 8, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
  return p;
}

// Calls egc_init before the image is made, so a benchmark that starts with texture needs no init
// of its own. The pattern is deterministic: at width 128, pixel 130 is (4810 + 11) & 0xff = 213.
eim_ByteImage texture(int32 wA) {
  egc_init();
  eim_ByteImage image;
  image.size(wA, wA);
  for (int32 i = 0; i < wA * wA; ++i) image.data[i] = static_cast<uint8>((i * 37 + (i / wA) * 11) & 0xff);
  return image;
}

void BM_FFT_Ours(benchmark::State& stateA, bool reverseA) {
  int32 n = static_cast<int32>(stateA.range(0));
  egc_FFT2D fft;
  fft.width(n);
  std::vector<ebs_Complex> in(static_cast<size_t>(n) * n);
  std::vector<ebs_Complex> out(in.size());
  // BM_FFT_FFTW fills its input with the same pattern, so both sides transform equal data.
  for (size_t i = 0; i < in.size(); ++i) in[i] = ebs_Complex(static_cast<float>(i % 97), static_cast<float>(i % 13));
  for (auto _ : stateA) {
    if (reverseA) {
      fft.revTrafo2d(in.data(), out.data());
    } else {
      fft.trafo2d(in.data(), out.data());
    }
    // The output is never read, so without this the compiler could drop the work being timed.
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_FFT_FFTW(benchmark::State& stateA, bool reverseA) {
  int32 n = static_cast<int32>(stateA.range(0));
  fftwf_complex* in = fftwf_alloc_complex(static_cast<size_t>(n) * n);
  fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n) * n);
  fftwf_plan plan = fftwf_plan_dft_2d(n, n, in, out, reverseA ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_MEASURE);
  // Filled only after planning, because FFTW_MEASURE runs trial transforms that overwrite both
  // arrays. The transform is out of place and leaves its input alone, so one filling serves all
  // iterations.
  for (int32 i = 0; i < n * n; ++i) {
    in[i][0] = static_cast<float>(i % 97);
    in[i][1] = static_cast<float>(i % 13);
  }
  for (auto _ : stateA) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

void BM_FFT_Forward_Ours(benchmark::State& s) { BM_FFT_Ours(s, false); }
void BM_FFT_Forward_FFTW(benchmark::State& s) { BM_FFT_FFTW(s, false); }
void BM_FFT_Reverse_Ours(benchmark::State& s) { BM_FFT_Ours(s, true); }
void BM_FFT_Reverse_FFTW(benchmark::State& s) { BM_FFT_FFTW(s, true); }
// Arg is the side, not the number of points: 512 means 262144 complex values per iteration.
BENCHMARK(BM_FFT_Forward_Ours)->Arg(64)->Arg(128)->Arg(256)->Arg(512);
BENCHMARK(BM_FFT_Forward_FFTW)->Arg(64)->Arg(128)->Arg(256)->Arg(512);
BENCHMARK(BM_FFT_Reverse_Ours)->Arg(64)->Arg(128)->Arg(256)->Arg(512);
BENCHMARK(BM_FFT_Reverse_FFTW)->Arg(64)->Arg(128)->Arg(256)->Arg(512);

void BM_PyramidTransform_Ours(benchmark::State& stateA) {
  eim_ByteImage image = texture(128);
  egc_APhPyrTrf trafo;
  // Set before the first transform, since the kernels are made from these parameters. Transform
  // and result live outside the loop, so later iterations can reuse what the first one set up.
  trafo.gaborParamE = family();
  egc_APhPyrCueImg cues;
  for (auto _ : stateA) {
    trafo.transform(image, cues);
    benchmark::DoNotOptimize(&cues);
  }
}
BENCHMARK(BM_PyramidTransform_Ours);

void BM_HomogeneousTransform_Ours(benchmark::State& stateA) {
  eim_ByteImage image = texture(128);
  egc_APhHomTrf trafo;
  trafo.gaborParamE = family();
  egc_APhHomCueImg cues;
  for (auto _ : stateA) {
    trafo.transform(image, cues);
    benchmark::DoNotOptimize(&cues);
  }
}
BENCHMARK(BM_HomogeneousTransform_Ours);

// Uses the image and family of BM_HomogeneousTransform_Ours, so the two rows can be read against
// each other.
void BM_AmplitudeHomogeneousTransform(benchmark::State& stateA) {
  eim_ByteImage image = texture(128);
  egc_AbsHomTrf trafo;
  trafo.gaborParamE = family();
  egc_AbsHomCueImg cues;
  for (auto _ : stateA) {
    trafo.transform(image, cues);
    benchmark::DoNotOptimize(&cues);
  }
}
BENCHMARK(BM_AmplitudeHomogeneousTransform);

void BM_AmplitudePyramidTransform(benchmark::State& stateA) {
  eim_ByteImage image = texture(128);
  egc_AbsPyrTrf trafo;
  // subPixelE is left as the constructor sets it.
  trafo.gaborParamE = family();
  egc_AbsPyrCueImg cues;
  for (auto _ : stateA) {
    trafo.transform(image, cues);
    benchmark::DoNotOptimize(&cues);
  }
}
BENCHMARK(BM_AmplitudePyramidTransform);

// The FFTW pipelines: the same kernels (blocks from egc_FrqTrafo), FFTW for
// every transform, amplitude and phase from the complex results.
struct FFTWPipeline {
  // Does all planning and allocation here, so that run holds only the work to be timed. With fullA
  // every inverse transform is 128x128; without it each has its kernel's block width.
  explicit FFTWPipeline(bool fullA) : full(fullA) {
    eim_ByteImage image = texture(128);
    kernels.init(family(), 128);
    in = fftwf_alloc_complex(128 * 128);
    spectrum = fftwf_alloc_complex(128 * 128);
    forward = fftwf_plan_dft_2d(128, 128, in, spectrum, FFTW_FORWARD, FFTW_MEASURE);
    for (int32 i = 0; i < 128 * 128; ++i) {
      in[i][0] = image.data[i];
      in[i][1] = 0.0f;
    }
    for (int32 k = 0; k < kernels.kernelArrE.size(); ++k) {
      int32 p = full ? 128 : kernels.kernelArrE[k].blockWidth();
      // Kernels of equal size share one plan and its buffers, which works because run finishes one
      // kernel before it refills the input for the next.
      if (plans.count(p) == 0) {
        fftwf_complex* a = fftwf_alloc_complex(static_cast<size_t>(p) * p);
        fftwf_complex* b = fftwf_alloc_complex(static_cast<size_t>(p) * p);
        plans[p] = {fftwf_plan_dft_2d(p, p, a, b, FFTW_BACKWARD, FFTW_MEASURE), a, b};
      }
    }
    // Sized for the full case, 655360 entries with 40 kernels. Smaller blocks fill only the front
    // part of it.
    jets.resize(static_cast<size_t>(128 * 128 * kernels.kernelArrE.size()));
  }
  ~FFTWPipeline() {
    // Plan releases nothing itself, so its handles and buffers are freed here.
    for (auto& entry : plans) {
      fftwf_destroy_plan(entry.second.plan);
      fftwf_free(entry.second.in);
      fftwf_free(entry.second.out);
    }
    fftwf_destroy_plan(forward);
    fftwf_free(in);
    fftwf_free(spectrum);
  }
  void run() {
    fftwf_execute(forward);
    int32 kc = kernels.kernelArrE.size();
    for (int32 k = 0; k < kc; ++k) {
      const egc_FrqKernel& kernel = kernels.kernelArrE[k];
      int32 p = kernel.blockWidth();
      int32 n = full ? 128 : p;
      Plan& plan = plans[n];
      // Needed when full is set: only the p x p block is written below, and the rest would still
      // hold the previous kernel's product. The count is in floats, two per complex value.
      std::fill_n(&plan.in[0][0], 2 * n * n, 0.0f);
      // The block of the centred spectrum, times the kernel (the shift to
      // FFTW's uncentred order is an index change).
      for (int32 r = 0; r < p; ++r) {
        // The section counts from a spectrum with frequency zero at 64, while FFTW keeps it at 0.
        // Adding 64 and masking wraps the index: 64 becomes 0, 70 becomes 6 and 10 becomes 74. The
        // mask relies on 128 being a power of two.
        int32 sr = (kernel.sectionE.vecMin.y + r + 64) & 127;
        for (int32 c = 0; c < p; ++c) {
          int32 sc = (kernel.sectionE.vecMin.x + c + 64) & 127;
          float v = kernel.kernelE.data[r * p + c];
          // The full transform keeps the block at its own frequencies. Otherwise it is packed from
          // index 0, a frequency shift that changes the phase of the response but not its
          // amplitude.
          int32 dr = full ? sr : r;
          int32 dc = full ? sc : c;
          plan.in[dr * n + dc][0] = spectrum[sr * 128 + sc][0] * v;
          plan.in[dr * n + dc][1] = spectrum[sr * 128 + sc][1] * v;
        }
      }
      fftwf_execute(plan.plan);
      for (int32 i = 0; i < n * n; ++i) {
        float re = plan.out[i][0];
        float im = plan.out[i][1];
        // The kernel index runs fastest, so one pixel's responses lie together: with 40 kernels,
        // pixel 2 and kernel 3 give entry 83. The phase goes through int32 because converting a
        // negative float straight to uint16 is undefined, whereas int32 wraps: -pi/2 becomes about
        // -16384 and is stored as about 49152.
        jets[static_cast<size_t>(i) * kc + k] =
            ebs_AbsPhase(std::sqrt(re * re + im * im), ebs_Phase(static_cast<uint16>(
                                                         static_cast<int32>(std::atan2(im, re) * 10430.378f))));
      }
    }
    // Blocks of different widths sample different places under the same i, so only the full case
    // can be normalised per pixel.
    if (!full) return;
    for (int32 i = 0; i < 128 * 128; ++i) {
      float e = 0.0f;
      for (int32 k = 0; k < kc; ++k) e += jets[static_cast<size_t>(i) * kc + k].abs * jets[static_cast<size_t>(i) * kc + k].abs;
      // Scales each pixel's amplitudes to unit length: 3 and 4 give e = 25, f = 0.2 and then 0.6
      // and 0.8. An all-zero pixel keeps its zeros instead of dividing by zero. FFTW's unscaled
      // inverse adds one common factor, which cancels here.
      float f = e > 0.0f ? 1.0f / std::sqrt(e) : 1.0f;
      for (int32 k = 0; k < kc; ++k) jets[static_cast<size_t>(i) * kc + k].abs *= f;
    }
  }
  // A plan is bound to the arrays it was made with, so the three are kept together.
  struct Plan {
    fftwf_plan plan;
    fftwf_complex* in;
    fftwf_complex* out;
  };
  bool full;
  egc_FrqTrafo kernels;
  fftwf_complex* in;
  fftwf_complex* spectrum;
  fftwf_plan forward;
  std::map<int32, Plan> plans;
  std::vector<ebs_AbsPhase> jets;
};

void BM_PyramidTransform_FFTW(benchmark::State& stateA) {
  // Built before the loop, as measured planning is slow and would swamp the timing.
  FFTWPipeline pipeline(false);
  for (auto _ : stateA) {
    pipeline.run();
    benchmark::DoNotOptimize(pipeline.jets.data());
  }
}
BENCHMARK(BM_PyramidTransform_FFTW);

void BM_HomogeneousTransform_FFTW(benchmark::State& stateA) {
  FFTWPipeline pipeline(true);
  for (auto _ : stateA) {
    pipeline.run();
    benchmark::DoNotOptimize(pipeline.jets.data());
  }
}
BENCHMARK(BM_HomogeneousTransform_FFTW);

void BM_SpatialJets50(benchmark::State& stateA) {
  eim_ByteImage image = texture(128);
  egc_APhSpcCueImg cues;
  cues.image(image, family());
  for (auto _ : stateA) {
    // The points are spread by wrapping: i = 20 gives x = 140 % 128 = 12 and y = 260 % 128 = 4.
    for (int32 i = 0; i < 50; ++i) benchmark::DoNotOptimize(&cues.cue(static_cast<float>(i * 7 % 128), static_cast<float>(i * 13 % 128)));
  }
  // Counts jets rather than passes, so the reported rate is jets a second.
  stateA.SetItemsProcessed(stateA.iterations() * 50);
}
BENCHMARK(BM_SpatialJets50);

void BM_CompactComparison(benchmark::State& stateA) {
  // No texture call here, so the library is initialised directly.
  egc_init();
  egc_GaborParam p = family();
  egc_APhCompactCueArr a;
  a.gaborParam(40, p);
  // The mask keeps the values within 0 to 16383: i = 7 gives 19117, stored as 2733.
  for (int32 i = 0; i < a.valueArrE.size(); ++i) a.valueArrE[i] = static_cast<int16>((i * 2731) & 0x3fff);
  egc_APhCompactCueArr b = a;
  // Shifts every second entry so that the two arrays differ. The largest possible result, 17283,
  // still fits int16.
  for (int32 i = 1; i < b.valueArrE.size(); i += 2) b.valueArrE[i] = static_cast<int16>(b.valueArrE[i] + 900);
  egc_APhCompactCueArrRelator relator;
  for (auto _ : stateA) benchmark::DoNotOptimize(relator.sim(a, b));
  stateA.SetItemsProcessed(stateA.iterations());
}
BENCHMARK(BM_CompactComparison);

}  // namespace

// The BENCHMARK lines register their functions during static initialisation, and the main made
// here runs them.
BENCHMARK_MAIN();
