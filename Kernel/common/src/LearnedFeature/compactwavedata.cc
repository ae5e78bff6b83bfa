#include "Kernel/common/src/LearnedFeature/compactwavedata.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fieldform.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/configure.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace {

const char* const kCreateSig = "bool vlf_CompactWaveData::create( .... )";

// The wave and window tables: arguments in single precision (2 pi as a
// float, times i, over 256; the window's square in float), each entry the
// float nearest the function at that float argument. The function is taken
// in double and rounded once, so the tables do not depend on the C library's
// float functions (sinf is a unit in the last place off at two arguments).
struct Tables {
  Tables() {
    const float twoPi = static_cast<float>(2.0 * 3.14159265358979323846);
    for (int32 i = 0; i < 256; ++i) {
      const float x = twoPi * static_cast<float>(i) / 256.0f;
      phase[i] = static_cast<float>(std::sin(static_cast<double>(x)));
    }
    for (int32 i = 0; i <= 256; ++i) {
      const float t = 3.0f * static_cast<float>(i - 128) / 128.0f;
      gauss[i] = static_cast<float>(std::exp(static_cast<double>(-(t * t))));
    }
  }
  float phase[256];
  float gauss[257];
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// Sum of the box [x0, x1) x [y0, y1) in 32-bit arithmetic that wraps.
inline uint32 boxSum(const uint32* baseA, int64 strideA, int64 x0A, int64 y0A, int64 x1A, int64 y1A) {
  return baseA[y0A * strideA + x0A] - baseA[y0A * strideA + x1A] - baseA[y1A * strideA + x0A] +
         baseA[y1A * strideA + x1A];
}

inline int8 negated(int8 vA) { return static_cast<int8>(static_cast<uint8>(-static_cast<int32>(vA))); }

// The int32 a message prints for a 64-bit value.
inline int32 printable(int64 vA) {
  return vA > 0x7fffffff ? 0x7fffffff : (vA < -0x7fffffff - 1 ? -0x7fffffff - 1 : static_cast<int32>(vA));
}

}  // namespace

const float* vlf_CompactWaveData::phaseTable() { return tables().phase; }
const float* vlf_CompactWaveData::gaussTable() { return tables().gauss; }

const ebs_ClassId& vlf_CompactWaveData::classId() const { return vlf_classIdOf(vlf_CID_CompactWaveData); }

vlf_CompactWaveData& vlf_CompactWaveData::operator=(const vlf_CompactWaveData& dataA) {
  if (this == &dataA) return *this;
  xE = dataA.xE;
  yE = dataA.yE;
  wE = dataA.wE;
  hE = dataA.hE;
  kxE = dataA.kxE;
  kyE = dataA.kyE;
  gaussStartE = dataA.gaussStartE;
  gaussStepE = dataA.gaussStepE;
  argWeightE = dataA.argWeightE;
  argOffsetE = dataA.argOffsetE;
  actShiftE = dataA.actShiftE;
  memcpy(thrArrE, dataA.thrArrE, sizeof(thrArrE));
  memcpy(actArrE, dataA.actArrE, sizeof(actArrE));
  return *this;
}

void vlf_CompactWaveData::init() {
  xE = yE = wE = hE = 0;
  kxE = kyE = 0;
  gaussStartE = gaussStepE = 0;
  argWeightE = 0.0f;
  argOffsetE = 0.0f;
  actShiftE = 0;
  memset(thrArrE, 0, sizeof(thrArrE));
  memset(actArrE, 0, sizeof(actArrE));
}

bool vlf_CompactWaveData::create(int32 patchWidthA, int32 patchHeightA, int32 xA, int32 yA, int32 wA, int32 hA,
                                 int32 colsA, float kA, float angleA, float sigmaA) {
  using vlf_internal::roundToInt32;
  using vlf_internal::roundToInt32OrMin;
  xE = static_cast<uint8>(xA);
  yE = static_cast<uint8>(yA);
  wE = static_cast<uint8>(wA);
  hE = static_cast<uint8>(hA);

  const float c = static_cast<float>(static_cast<double>(kA) * std::cos(static_cast<double>(angleA)));
  const float s = static_cast<float>(static_cast<double>(kA) * std::sin(static_cast<double>(angleA)));
  const int32 kx = roundToInt32OrMin(c * 40.74367f);
  if (kx < -128 || kx > 127) throw ert_Error("%s:\nkx (%i) out of range", kCreateSig, kx);
  const int32 ky = roundToInt32OrMin(s * 40.74367f);
  if (ky < -128 || ky > 127) throw ert_Error("%s:\nky (%i) out of range", kCreateSig, ky);
  kxE = static_cast<int8>(kx);
  kyE = static_cast<int8>(ky);

  const float r = kA / sigmaA * 0.7071f;
  const int64 cols = colsA;
  int64 step = 0;
  int64 start = 0;
  if (cols % 2 != 0) {
    step = roundToInt32(static_cast<double>(r) * 128.0 / 3.0);
    start = 128 - (cols >> 1) * step;
  } else {
    const int64 half = roundToInt32(static_cast<double>(r) * 64.0 / 3.0);
    step = 2 * half;
    start = 128 - ((cols - 1) >> 1) * step - half;
  }
  // A negative or undefined ratio would turn the window inside out.
  if (!(r >= 0.0f) || step < 0) throw ert_Error("%s:\ngStep (%i) out of range", kCreateSig, printable(step));
  if (start < 0) throw ert_Error("%s:\ngaussian index out of range: reduce ratio ( k / sigma )", kCreateSig);
  if (start > 255) throw ert_Error("%s:\ngStart (%i) out of range", kCreateSig, printable(start));
  if (step > 255) throw ert_Error("%s:\ngStep (%i) out of range", kCreateSig, printable(step));

  gaussStartE = static_cast<uint8>(start);
  gaussStepE = static_cast<uint8>(step);
  argWeightE = 1.0f;
  argOffsetE = 0.0f;
  memset(thrArrE, 0, sizeof(thrArrE));
  memset(actArrE, 0, sizeof(actArrE));
  actShiftE = 0;
  return inside(patchWidthA, patchHeightA, colsA);
}

void vlf_CompactWaveData::thrArr(float minA, float maxA, const ebs_FloatArr& thrArrA) {
  vlf_internal::fitThresholds(minA, maxA, thrArrA,
                              "void vlf_CompactWaveData::thrArr( float minA, float maxA, const ebs_FloatArr& thrArrA )",
                              argWeightE, argOffsetE, thrArrE, actArrE);
}

void vlf_CompactWaveData::thrArr(const ebs_FloatArr& thrArrA) {
  const char* const sig = "void vlf_CompactWaveData::thrArr( const ebs_FloatArr& thrArrA )";
  if (thrArrA.size() != 15) throw ert_Error("%s:\nthreshold array has incorrect size", sig);
  vlf_internal::fitThresholds(thrArrA[0], thrArrA[14], thrArrA, sig, argWeightE, argOffsetE, thrArrE, actArrE);
}

void vlf_CompactWaveData::actArr(const ebs_FloatArr& actArrA) {
  vlf_internal::fitActivities(actArrA, "void vlf_CompactWaveData::actArr( const ebs_FloatArr& actArrA )", actArrE,
                              actShiftE);
}

bool vlf_CompactWaveData::inside(int32 patchWidthA, int32 patchHeightA, int32 colsA) const {
  const int64 cols = colsA;
  return xE + cols * wE <= patchWidthA && yE + cols * hE <= patchHeightA;
}

void vlf_CompactWaveData::checkIntegrity(int32 patchWidthA, int32 patchHeightA, int32 colsA) const {
  if (!inside(patchWidthA, patchHeightA, colsA)) {
    throw ert_Error("%s:\nIntegrity test failed",
                    "void vlf_CompactWaveData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

bool vlf_CompactWaveData::windowInTable(int32 colsA) const {
  return gaussStepE == 0 || colsA < 1 || gaussStartE + static_cast<int64>(colsA - 1) * gaussStepE <= 256;
}

float vlf_CompactWaveData::energy(const uint32* sumA, const uint32* sqrA, int32 strideA, int32 colsA,
                                  float minVarianceA, float meanFactorA) const {
  if (colsA < 1 || !windowInTable(colsA)) return 0.0f;
  const int64 stride = strideA;
  const int64 x1 = xE + static_cast<int64>(colsA) * wE;
  const int64 y1 = yE + static_cast<int64>(colsA) * hE;
  const float s = static_cast<float>(boxSum(sumA, stride, xE, yE, x1, y1));
  const float q = static_cast<float>(boxSum(sqrA, stride, xE, yE, x1, y1));
  const float n = static_cast<float>(static_cast<int64>(colsA) * colsA * wE * hE);
  const float d = q * n - s * s;
  const float floor = vlf_CompactWaveData::varianceFloor(n, minVarianceA);
  if (d <= floor) return 0.0f;
  const float mean = meanFactorA * s;

  // Phases are bytes: 0 lands on the grid's centre.
  const uint32 kx = static_cast<uint32>(static_cast<int32>(kxE));
  const uint32 ky = static_cast<uint32>(static_cast<int32>(kyE));
  const uint32 even = (colsA & 1) == 0 ? 1u : 0u;
  const uint32 halfCols = static_cast<uint32>(colsA >> 1);
  const uint32 p0 = even * static_cast<uint32>(kxE >> 1) - halfCols * kx + even * static_cast<uint32>(kyE >> 1) -
                    halfCols * ky;
  const float* sine = tables().phase;
  const float* gauss = tables().gauss;
  const bool window = gaussStepE != 0;

  float sumA2 = 0.0f;
  float sumB2 = 0.0f;
  for (int32 j = 0; j < colsA; ++j) {
    const int64 top = yE + static_cast<int64>(j) * hE;
    const uint32* upper = sumA + top * stride;
    const uint32* lower = upper + hE * stride;
    float a = 0.0f;
    float b = 0.0f;
    uint32 p = p0 + static_cast<uint32>(j) * ky;
    int64 left = xE;
    uint32 leftDiff = lower[left] - upper[left];
    for (int32 i = 0; i < colsA; ++i) {
      const int64 right = left + wE;
      const uint32 rightDiff = lower[right] - upper[right];
      float v = static_cast<float>(static_cast<int32>(rightDiff - leftDiff)) - mean;
      if (window) v = v * gauss[gaussStartE + i * gaussStepE];
      a = a + sine[p & 255] * v;
      b = b + sine[(p + 64) & 255] * v;
      p += kx;
      left = right;
      leftDiff = rightDiff;
    }
    if (window) {
      const float g = gauss[gaussStartE + j * gaussStepE];
      a = a * g;
      b = b * g;
    }
    sumA2 = sumA2 + a;
    sumB2 = sumB2 + b;
  }
  return (sumA2 * sumA2 + sumB2 * sumB2) / d;
}

namespace {

// The grid's extent cols x side, kept to its low 32 bits (the offsets take
// it modulo 256): a column count above 2^31 / 255 overflowed the signed
// product.
int32 gridExtent(int32 colsA, uint8 sideA) {
  return static_cast<int32>(static_cast<uint32>(colsA) * sideA);
}

}  // namespace

void vlf_CompactWaveData::mirrorX(int32 patchWidthA, int32 colsA) {
  vlf_mirrorOffset(xE, gridExtent(colsA, wE), patchWidthA);
  kxE = negated(kxE);
}

void vlf_CompactWaveData::mirrorY(int32 patchHeightA, int32 colsA) {
  vlf_mirrorOffset(yE, gridExtent(colsA, hE), patchHeightA);
  kyE = negated(kyE);
}

void vlf_CompactWaveData::rotateLeft(int32 patchWidthA, int32 colsA) {
  vlf_rotateOffsetsLeft(xE, yE, gridExtent(colsA, wE), patchWidthA);
  const uint8 w = wE;
  wE = hE;
  hE = w;
  const int8 kx = kxE;
  kxE = kyE;
  kyE = negated(kx);
}

void vlf_CompactWaveData::rotateRight(int32 patchHeightA, int32 colsA) {
  vlf_rotateOffsetsRight(xE, yE, gridExtent(colsA, hE), patchHeightA);
  const uint8 w = wE;
  wE = hE;
  hE = w;
  const int8 kx = kxE;
  kxE = negated(kyE);
  kyE = kx;
}

esm_OutStream& vlf_CompactWaveData::write(esm_OutStream& outA) const {
  esm_FieldWriter out(outA);
  out("x = ", xE)("y = ", yE)("w = ", wE)("h = ", hE)("kx = ", kxE)("ky = ", kyE).endLine();
  out("gauss start = ", gaussStartE)("gauss step = ", gaussStepE);
  out("arg weight = ", argWeightE)("arg offset = ", argOffsetE).endLine();
  out.table("thr arr = (", thrArrE, 15).table("act arr = (", actArrE, 16);
  out("act shift = ", actShiftE).endLine();
  return outA;
}

esm_InStream& vlf_CompactWaveData::read(esm_InStream& inA) {
  esm_FieldReader in(inA);
  in("x =", xE)("y =", yE)("w =", wE)("h =", hE)("kx =", kxE)("ky =", kyE);
  in("gauss start =", gaussStartE)("gauss step =", gaussStepE)("arg weight =", argWeightE)("arg offset =", argOffsetE);
  in.table("thr arr = (", thrArrE, 15).table("act arr = (", actArrE, 16)("act shift =", actShiftE);
  return inA;
}
