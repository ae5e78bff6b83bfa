// ebs_fermi: the tabulated logistic function 1 / (1 + e^-x) of the face
// library, 40 chords of width 0.5 on [-10, 10) and 0.00001 / 0.99999
// outside. Cue similarities, the perceptron node's activation and the fast
// perceptron all go through this one header, so stored nets and templates
// give the same bits whichever library evaluates them (the cue library's
// evc_fermi, later also called evc_logistic, forwards here). Header-only and
// free of state; any thread. Callers compile with -ffp-contract=off: a fused
// multiply-add would change the last bit of the odd-segment results.
#ifndef KERNEL_COMMON_SRC_BASIC_FERMI_H_
#define KERNEL_COMMON_SRC_BASIC_FERMI_H_

#include <cmath>

#include "Kernel/common/src/Basic/types.h"

namespace ebs_internal {

// Logistic value at the left end of each segment and the chord slope; the
// six-digit values are the stored ones (from segment 30 on they differ from
// the exact chords in the fifth or sixth digit and must stay as they are).
inline constexpr float kFermiLevel[40] = {
    4.53979e-05f, 7.48462e-05f, 0.000123395f, 0.000203427f, 0.00033535f, 0.000552779f, 0.000911051f,
    0.00150118f,  0.00247262f,  0.00407014f,  0.00669285f,  0.0109869f,  0.0179862f,  0.0293122f,
    0.0474259f,   0.0758582f,   0.119203f,    0.182426f,    0.268941f,   0.377541f,   0.5f,
    0.622459f,    0.731059f,    0.817575f,    0.880797f,    0.924142f,   0.952574f,   0.970688f,
    0.982014f,    0.989013f,    0.993307f,    0.99593f,     0.997527f,   0.998499f,   0.999089f,
    0.999447f,    0.999665f,    0.999797f,    0.999877f,    0.999925f};
inline constexpr float kFermiSlope[40] = {
    5.88967e-05f, 9.70967e-05f, 0.000160065f, 0.000263846f, 0.000434857f, 0.000716545f, 0.00118026f,
    0.00194288f,  0.00319503f,  0.00524543f,  0.00858818f,  0.0139985f,   0.022652f,    0.0362273f,
    0.0568646f,   0.0866895f,   0.126445f,    0.173032f,    0.217198f,    0.244919f,    0.244919f,
    0.217198f,    0.173032f,    0.126445f,    0.0866895f,   0.0568646f,   0.0362272f,   0.022652f,
    0.0139986f,   0.00858819f,  0.00524533f,  0.00319505f,  0.00194287f,  0.00118029f,  0.000716567f,
    0.000434875f, 0.00026381f,  0.000160098f, 9.70364e-05f, 5.88894e-05f};

}  // namespace ebs_internal

inline float ebs_fermi(float xA) {
  // The border constant is the float nearest 0.49999, which puts every
  // segment border 0.000005 below its multiple of 0.5.
  float t = xA + xA - 0.49999f;
  // Range tested in float before any conversion: rint(t) must lie in
  // [-20, 19]; -20.5 rounds (to even) to -20, 19.5 to 20. NaN fails both.
  if (!(t >= -20.5f && t < 19.5f)) return (xA < 0.0f || std::isnan(xA)) ? 1e-05f : 0.99999f;
  int32 i = static_cast<int32>(std::nearbyint(t)) + 20;
  float x0 = -10.0f + static_cast<float>(i) * 0.5f;
  if ((i & 1) == 0) {
    float d = xA - x0;
    float p = d * ebs_internal::kFermiSlope[i];
    return p + ebs_internal::kFermiLevel[i];
  }
  double d = static_cast<double>(xA) - static_cast<double>(x0);
  double p = d * static_cast<double>(ebs_internal::kFermiSlope[i]);
  return static_cast<float>(p + static_cast<double>(ebs_internal::kFermiLevel[i]));
}

#endif  // KERNEL_COMMON_SRC_BASIC_FERMI_H_
