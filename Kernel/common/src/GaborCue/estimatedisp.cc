#include "Kernel/common/src/GaborCue/estimatedisp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/GaborCue/phase_internal.h"

namespace {

using egc_internal::phaseUnits;
using egc_internal::unitsToRadians;

// The residual phase of kernel jA after removing the prediction pA, in units
// with 16-bit wrap-around.
uint16 residual(const ebs_AbsPhase& aA, const ebs_AbsPhase& bA, float pA) {
  return static_cast<uint16>(aA.phase.code - bA.phase.code - phaseUnits(pA));
}

// Both passes over kernels firstA .. lastA, the amplitudes of jet A taken
// times scaleA and those of jet B times scaleB (powers of two); returns the
// similarity sum.
float estimate(const ebs_AbsPhase* jetA, const ebs_AbsPhase* jetB, const ets_Float2DVec* kArrA,
               const float* kNormArrA, int32 firstA, int32 lastA, ets_Float2DVec& dispA, float scaleA = 1.0f,
               float scaleB = 1.0f) {
  float dx = 0.0f;
  float dy = 0.0f;
  float sxx = 0.0f;
  float sxy = 0.0f;
  float syy = 0.0f;
  float bx = 0.0f;
  float by = 0.0f;
  for (int32 j = lastA; j >= firstA; --j) {
    const ets_Float2DVec& k = kArrA[j];
    float p = k.x * dx - k.y * dy;
    float theta = p + unitsToRadians(residual(jetA[j], jetB[j], p));
    float w = (jetA[j].abs * scaleA) * (jetB[j].abs * scaleB);
    float u = k.x;
    float v = -k.y;
    float uw = u * w;
    float vw = v * w;
    sxx += uw * u;
    sxy += uw * v;
    syy += vw * v;
    bx += uw * theta;
    by += vw * theta;
    bool levelEnd =
        j == firstA || static_cast<double>(kNormArrA[j - 1]) > static_cast<double>(kNormArrA[j]) + 0.001;
    if (!levelEnd) continue;
    float det = syy * sxx - sxy * sxy;
    if (det == 0.0f || std::isnan(det)) continue;
    float f = 1.0f / det;
    float nx = (bx * syy - by * sxy) * f;
    float ny = (by * sxx - bx * sxy) * f;
    if (!std::isfinite(nx) || !std::isfinite(ny)) {
      // Jets of tiny amplitudes (about 1e-10) make D subnormal: 1 / D is
      // infinite and the float fit NaN, which then spoiled the similarity.
      // Only there the fit is solved again in double from the same sums; a
      // fit that has no float value even so keeps the previous estimate.
      double dd = static_cast<double>(syy) * sxx - static_cast<double>(sxy) * sxy;
      double qx = (static_cast<double>(bx) * syy - static_cast<double>(by) * sxy) / dd;
      double qy = (static_cast<double>(by) * sxx - static_cast<double>(bx) * sxy) / dd;
      if (!(std::fabs(qx) <= FLT_MAX && std::fabs(qy) <= FLT_MAX)) continue;
      nx = static_cast<float>(qx);
      ny = static_cast<float>(qy);
    }
    dx = nx;
    dy = ny;
  }
  float s = 0.0f;
  for (int32 j = firstA; j <= lastA; ++j) {
    const ets_Float2DVec& k = kArrA[j];
    float r = unitsToRadians(residual(jetA[j], jetB[j], k.x * dx - k.y * dy));
    float w = (jetA[j].abs * scaleA) * (jetB[j].abs * scaleB);
    float r2 = r * r;
    s = static_cast<float>(static_cast<double>(s) + static_cast<double>(w) * (1.0 - static_cast<double>(r2) / 2.0));
  }
  dispA = ets_Float2DVec(dx, dy);
  return s;
}

// A power of two that brings the largest amplitude of kernels firstA ..
// lastA below 1, or 1 when it is not above 2^60.
float amplitudeScale(const ebs_AbsPhase* jetA, int32 firstA, int32 lastA) {
  float largest = 0.0f;
  for (int32 j = firstA; j <= lastA; ++j) largest = std::max(largest, std::fabs(jetA[j].abs));
  if (!(largest > 0x1p60f) || std::isinf(largest)) return 1.0f;
  int exponent = 0;
  std::frexp(largest, &exponent);
  return std::ldexp(1.0f, -exponent);
}

// Amplitudes above about 1e19 overflow the products of the fit and the
// similarity (the fit then kept (0, 0) and the sum was infinite): only when
// the sum is not finite are both passes run again on amplitudes scaled by
// powers of two, which leaves the displacement as it is and scales the sum
// by scaleA * scaleB.
float estimateScaled(const ebs_AbsPhase* jetA, const ebs_AbsPhase* jetB, const ets_Float2DVec* kArrA,
                     const float* kNormArrA, int32 firstA, int32 lastA, ets_Float2DVec& dispA, float& scaleA,
                     float& scaleB) {
  scaleA = 1.0f;
  scaleB = 1.0f;
  float s = estimate(jetA, jetB, kArrA, kNormArrA, firstA, lastA, dispA);
  if (std::isfinite(s)) return s;
  scaleA = amplitudeScale(jetA, firstA, lastA);
  scaleB = amplitudeScale(jetB, firstA, lastA);
  if (scaleA == 1.0f && scaleB == 1.0f) return s;
  return estimate(jetA, jetB, kArrA, kNormArrA, firstA, lastA, dispA, scaleA, scaleB);
}

}  // namespace

float egc_estimateDisp(const ebs_AbsPhase* jetA, const ebs_AbsPhase* jetB, const ets_Float2DVec* kArrA,
                       const float* kNormArrA, int32 sizeA, ets_Float2DVec& dispA) {
  if (sizeA <= 1) {
    dispA = ets_Float2DVec(0.0f, 0.0f);
    return 0.0f;
  }
  float scaleA = 1.0f;
  float scaleB = 1.0f;
  float s = estimateScaled(jetA, jetB, kArrA, kNormArrA, 0, sizeA - 1, dispA, scaleA, scaleB);
  if (scaleA == 1.0f && scaleB == 1.0f) return s;
  return static_cast<float>(static_cast<double>(s) / (static_cast<double>(scaleA) * scaleB));
}

float egc_estimateDispFocus(const ebs_AbsPhase* jetA, const ebs_AbsPhase* jetB, const ets_Float2DVec* kArrA,
                            const float* kNormArrA, int32 beginA, int32 countA, ets_Float2DVec& dispA) {
  // A range whose last kernel lies past int32 (beginA near INT32_MAX) names
  // kernels no jet holds, and beginA + countA overflowed: such a range
  // compares nothing, as one of fewer than two kernels.
  if (countA <= 1 || static_cast<int64>(beginA) + countA - 1 > INT32_MAX) {
    dispA = ets_Float2DVec(0.0f, 0.0f);
    return 0.0f;
  }
  float scaleA = 1.0f;
  float scaleB = 1.0f;
  float s = estimateScaled(jetA, jetB, kArrA, kNormArrA, beginA, beginA + countA - 1, dispA, scaleA, scaleB);
  float ea = 0.0f;
  float eb = 0.0f;
  for (int32 j = beginA; j < beginA + countA; ++j) {
    float a = jetA[j].abs * scaleA;
    float b = jetB[j].abs * scaleB;
    ea += a * a;
    eb += b * b;
  }
  float energy = ea * eb;
  // Without energy in either jet (or with a product too small for a float)
  // there is nothing to compare: 0, not a division by 0. A jet that is not a
  // number stays not a number.
  if (energy == 0.0f) return 0.0f;
  // Jets of large amplitudes (about 1e10) overflow the float product of the
  // energies, and s / inf answered 0 for jets that match: only there the
  // product is formed in double.
  if (std::isinf(energy) && std::isfinite(ea) && std::isfinite(eb)) {
    return static_cast<float>(static_cast<double>(s) / std::sqrt(static_cast<double>(ea) * eb));
  }
  return static_cast<float>(static_cast<double>(s) / std::sqrt(static_cast<double>(energy)));
}
