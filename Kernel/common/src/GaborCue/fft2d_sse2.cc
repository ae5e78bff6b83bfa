#include <emmintrin.h>

#include "Kernel/common/src/GaborCue/fft2d_internal.h"

namespace {

// Lane b of re / im is column c0 + b.
struct Vec {
  __m128 re;
  __m128 im;
};

inline Vec add(Vec aA, Vec bA) { return {_mm_add_ps(aA.re, bA.re), _mm_add_ps(aA.im, bA.im)}; }
inline Vec sub(Vec aA, Vec bA) { return {_mm_sub_ps(aA.re, bA.re), _mm_sub_ps(aA.im, bA.im)}; }

// (w.re * z.re - w.im * z.im, w.re * z.im + w.im * z.re), as the scalar mul.
inline Vec mul(__m128 wReA, __m128 wImA, Vec zA) {
  return {_mm_sub_ps(_mm_mul_ps(wReA, zA.re), _mm_mul_ps(wImA, zA.im)),
          _mm_add_ps(_mm_mul_ps(wReA, zA.im), _mm_mul_ps(wImA, zA.re))};
}

template <bool kReverse>
void columns4(const float* inA, float* outA, int32 nA, int32 c0A, float scaleA, const float* twA, const int32* revA,
              Vec* v) {
  int32 half = nA / 2;
  __m128 scale = _mm_set1_ps(scaleA);
  for (int32 j = 0; j < nA; ++j) {
    int32 row = kReverse ? ((j + half) & (nA - 1)) : j;
    const float* p = inA + 2 * (static_cast<int64>(row) * nA + c0A);
    __m128 a = _mm_loadu_ps(p);      // re0 im0 re1 im1
    __m128 b = _mm_loadu_ps(p + 4);  // re2 im2 re3 im3
    Vec x = {_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
    if (!kReverse && scaleA != 1.0f) x = {_mm_mul_ps(scale, x.re), _mm_mul_ps(scale, x.im)};
    v[revA[j]] = x;
  }
  for (int32 g = 0; g < nA; g += 4) {
    Vec* a = v + g;
    Vec s01 = add(a[0], a[1]);
    Vec d01 = sub(a[0], a[1]);
    Vec s23 = add(a[2], a[3]);
    Vec d23 = sub(a[2], a[3]);
    a[0] = add(s01, s23);
    a[2] = sub(s01, s23);
    if (kReverse) {
      a[1] = {_mm_sub_ps(d01.re, d23.im), _mm_add_ps(d01.im, d23.re)};
      a[3] = {_mm_add_ps(d01.re, d23.im), _mm_sub_ps(d01.im, d23.re)};
    } else {
      a[1] = {_mm_add_ps(d01.re, d23.im), _mm_sub_ps(d01.im, d23.re)};
      a[3] = {_mm_sub_ps(d01.re, d23.im), _mm_add_ps(d01.im, d23.re)};
    }
  }
  for (int32 length = 8; length < nA; length *= 2) {
    int32 lhalf = length / 2;
    int32 step = nA / length;
    for (int32 j = 0; j < lhalf; ++j) {
      float wr = twA[2 * j * step];
      float wi = kReverse ? twA[2 * j * step + 1] : -twA[2 * j * step + 1];
      __m128 wRe = _mm_set1_ps(wr);
      __m128 wIm = _mm_set1_ps(wi);
      for (int32 g = 0; g < nA; g += length) {
        Vec& lo = v[g + j];
        Vec& hi = v[g + j + lhalf];
        Vec t = mul(wRe, wIm, hi);
        hi = sub(lo, t);
        lo = add(lo, t);
      }
    }
  }
  for (int32 j = 0; j < half; ++j) {
    float wr = twA[2 * j];
    float wi = kReverse ? twA[2 * j + 1] : -twA[2 * j + 1];
    Vec& lo = v[j];
    Vec& hi = v[j + half];
    Vec t = mul(_mm_set1_ps(wr), _mm_set1_ps(wi), hi);
    Vec sum = add(lo, t);
    Vec diff = sub(lo, t);
    if (kReverse) {
      hi = diff;
      lo = sum;
    } else {
      hi = sum;
      lo = diff;
    }
  }
  float* rows = outA + 2 * static_cast<int64>(c0A) * nA;
  for (int32 m = 0; m < nA; ++m) {
    // Lane b goes to row c0 + b: re and im interleaved back per lane.
    __m128 lo = _mm_unpacklo_ps(v[m].re, v[m].im);  // re0 im0 re1 im1
    __m128 hi = _mm_unpackhi_ps(v[m].re, v[m].im);  // re2 im2 re3 im3
    _mm_storel_pi(reinterpret_cast<__m64*>(rows + 2 * m), lo);
    _mm_storeh_pi(reinterpret_cast<__m64*>(rows + 2 * (nA + m)), lo);
    _mm_storel_pi(reinterpret_cast<__m64*>(rows + 2 * (2 * nA + m)), hi);
    _mm_storeh_pi(reinterpret_cast<__m64*>(rows + 2 * (3 * nA + m)), hi);
  }
}

}  // namespace

namespace egc_internal {

void fftColumns4(const float* inA, float* outA, int32 nA, int32 c0A, float scaleA, bool reverseA,
                 const float* twiddleA, const int32* reversalA, float* workA) {
  Vec* v = reinterpret_cast<Vec*>(workA);
  if (reverseA) {
    columns4<true>(inA, outA, nA, c0A, scaleA, twiddleA, reversalA, v);
  } else {
    columns4<false>(inA, outA, nA, c0A, scaleA, twiddleA, reversalA, v);
  }
}

}  // namespace egc_internal
