#include "Kernel/common/src/Operator/fd2absvecmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::expectKey;
using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;

// The radius of a pixel's offset from the centre, its squares summed in 64
// bits: a stored width of 92682 or more overflowed 32 (the transform, which
// would refuse such an image, comes only after the window).
float radiusOf(int32 dxA, int32 dyA) {
  return std::sqrt(static_cast<float>(static_cast<int64>(dxA) * dxA + static_cast<int64>(dyA) * dyA));
}

}  // namespace

VOP_COMMON_MEMBERS(vop_Fd2AbsVecMap, ets_VectorMap, vop_CID_Fd2AbsVecMap)

vop_Fd2AbsVecMap& vop_Fd2AbsVecMap::operator=(const vop_Fd2AbsVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  widthE = mapA.widthE;
  fMinE = mapA.fMinE;
  fMaxE = mapA.fMaxE;
  return *this;
}

void vop_writeFd2AbsFields(esm_OutStream& outA, int32 widthA, float fMinA, float fMaxA) {
  if (widthA != -1 || !isText(outA)) writeField(outA, "width = ", [&] { outA.write(widthA); });
  writeField(outA, "f min = ", [&] { outA.write(fMinA); });
  writeField(outA, "f max = ", [&] { outA.write(fMaxA); });
}

void vop_readFd2AbsFields(esm_InStream& inA, int32& widthA, float& fMinA, float& fMaxA) {
  if (!isText(inA) || inA.isNext("width =")) {
    expectKey(inA, "width =");
    inA.read(widthA);
  }
  expectKey(inA, "f min =");
  inA.read(fMinA);
  expectKey(inA, "f max =");
  inA.read(fMaxA);
}

esm_OutStream& vop_Fd2AbsVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  vop_writeFd2AbsFields(outA, widthE, fMinE, fMaxE);
  return outA;
}

esm_InStream& vop_Fd2AbsVecMap::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  vop_readFd2AbsFields(inA, widthE, fMinE, fMaxE);
  return inA;
}

void vop_fd2AbsBand(const ets_FloatVec& inVecA, int32 widthA, float fMinA, float fMaxA, double invPiA,
                    vop_Fd2AbsWork& workA, const char* signatureA) {
  const int32 n = inVecA.size();
  int32 w;
  int32 h;
  if (widthA == -1) {
    w = static_cast<int32>(std::nearbyint(static_cast<float>(std::sqrt(static_cast<double>(n)))));
    h = w;
  } else {
    if (widthA <= 0) throw ert_Error("%s:\nwidth %i is neither -1 nor above 0", signatureA, widthA);
    w = widthA;
    h = n / w;
  }
  if (static_cast<int64>(w) * h != n) {
    throw ert_Error("%s:\n%i input values are no %i x %i image", signatureA, n, w, h);
  }

  workA.image.size(w, h);
  float* pixels = workA.image.data;
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    pixels[i] = inVecA[i];
    sum += inVecA[i];
  }
  float mean = sum / static_cast<float>(n);
  if (std::isinf(sum)) {
    // Finite values near the float limit overflowed the float sum: the
    // infinite mean made every faded pixel, and so the whole result, NaN.
    double wide = 0.0;
    for (int32 i = 0; i < n; ++i) wide += inVecA[i];
    mean = static_cast<float>(wide / n);
  }
  // Fade to the mean outside radius r0: the logistic weight is one half at
  // r0 and falls by e for every cx / 8 pixels beyond it.
  const int32 cx = w / 2;
  const int32 cy = h / 2;
  const int32 r0 = cx - w / 8;
  const float s = 8.0f / static_cast<float>(cx);
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w; ++x) {
      float r = radiusOf(cx - x, cy - y);
      float t = (r - static_cast<float>(r0)) * s;
      float g = static_cast<float>(1.0 / (1.0 + std::exp(static_cast<double>(t))));
      float& p = pixels[y * w + x];
      float pg = p * g;
      p = static_cast<float>(static_cast<double>(mean) * (1.0 - static_cast<double>(g)) + static_cast<double>(pg));
    }
  }
  const float rMin = static_cast<float>(static_cast<double>(fMinA) * invPiA * cx);
  const float rMax = static_cast<float>(static_cast<double>(fMaxA) * invPiA * cx);
  ets_FloatVec& result = workA.result;
  auto band = [&] {
    // The transform centres its spectrum: the band is measured from the zero
    // frequency at (cx, cy).
    workA.fft.imageTrafo(workA.image, workA.spectrum);
    result.size((h / 2) * w);
    int32 k = 0;
    for (int32 y = 0; y < cy; ++y) {
      for (int32 x = 0; x < w; ++x) {
        float r = radiusOf(cx - x, cy - y);
        if (rMin <= r && r < rMax) result[k++] = r * workA.spectrum.data[y * w + x];
      }
    }
    result.size(k);
  };
  band();
  bool finiteBand = true;
  for (int32 i = 0; i < result.size(); ++i) finiteBand = finiteBand && std::isfinite(result[i]);
  if (finiteBand) return;
  float peak = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    if (!std::isfinite(pixels[i])) return;
    peak = std::max(peak, std::fabs(pixels[i]));
  }
  // Finite values near the float limit overflowed the transform's sums or
  // the radius weights: amplitudes came out infinite and the unit-length
  // band NaN. The window is scaled down by a power of two that keeps n
  // summed values times the largest radius inside float; the callers'
  // normalisation takes the scale out again.
  int exponent = 0;
  std::frexp(static_cast<double>(peak) * n * w * 4.0 / std::numeric_limits<float>::max(), &exponent);
  for (int32 i = 0; i < n; ++i) pixels[i] = std::ldexp(pixels[i], -std::max(exponent, 0));
  band();
}

void vop_scaleByInvRoot(ets_FloatVec& vA, float squaresA) {
  if (!(squaresA > 0.0f)) return;
  if (std::isinf(squaresA)) {
    // Values above about 1.8e19 overflowed the float sum of their squares:
    // the factor became 0 and a zero vector came out as the unit-length
    // result. Such values are scaled with their squares summed in double.
    double wide = 0.0;
    for (int32 i = 0; i < vA.size(); ++i) wide += static_cast<double>(vA[i]) * vA[i];
    if (std::isfinite(wide)) {
      const double norm = std::sqrt(wide);
      for (int32 i = 0; i < vA.size(); ++i) vA[i] = static_cast<float>(vA[i] / norm);
      return;
    }
  }
  const float f = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squaresA)));
  for (int32 i = 0; i < vA.size(); ++i) vA[i] = vA[i] * f;
}

const ets_VectorMap& vop_Fd2AbsVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  vop_fd2AbsBand(inVecA, widthE, fMinE, fMaxE, 0.3183098861837907, workE,
                 "const ets_VectorMap& vop_Fd2AbsVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                 "const");
  // The squares are summed one after the other.
  ets_FloatVec& result = workE.result;
  float squares = 0.0f;
  for (int32 i = 0; i < result.size(); ++i) squares += result[i] * result[i];
  vop_scaleByInvRoot(result, squares);
  outVecA = result;
  return *this;
}
