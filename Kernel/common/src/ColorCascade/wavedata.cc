/*
 * Measures how strongly a square grid of cell sums in a patch follows a plane wave, and turns that
 * into an activity. create quantises wave and envelope into steps through two shared lookup
 * tables, after which thrArr and actArr supply the bins. response reads the cell sums from
 * integral images and returns a normalised energy, which activity maps to a bin value. The number
 * of cells a side is passed into each call that needs it, so callers must use the same count
 * throughout. Mirrors and quarter turns rewrite only position, cell size and wave steps, because
 * the envelope is symmetric.
 */
#include "Kernel/common/src/ColorCascade/wavedata.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/ColorCascade/atom_internal.h"
#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/patch.h"

namespace {

const char* const kCreateSignature = "bool vcf_WaveData::create( .... )";
const char* const kReadSignature = "esm_InStream& vcf_WaveData::read( esm_InStream& inA )";

// Sine covers one turn in 256 entries, so a uint8 index wraps exactly at a full turn. The envelope
// has 257 entries to be symmetric about index 128, and index 256 is still valid; 128 / 3 indices
// make one unit of t.
struct Tables {
  Tables() {
    for (int32 p = 0; p < 256; ++p) sine[p] = static_cast<float>(std::sin(6.283185307179586 * p / 256.0));
    for (int32 g = 0; g <= 256; ++g) {
      double t = (g - 128) * 3.0 / 128.0;
      gauss[g] = static_cast<float>(std::exp(-t * t));
    }
  }
  float sine[256];
  float gauss[257];
};

const Tables& tables() {
  // Built on the first call, and only once even if several threads make that call together.
  static const Tables t;
  return t;
}

}  // namespace

const float* vcf_WaveData::sineTable() { return tables().sine; }
const float* vcf_WaveData::gaussTable() { return tables().gauss; }

// Overwrites the whole object with zero bytes, so the class must stay free of virtual methods and
// members that own memory. Unlike after create, the response scale is 0 afterwards.
void vcf_WaveData::clear() { memset(this, 0, sizeof(*this)); }

// Throws if a parameter cannot be quantised into its field, but returns false if the finished
// block does not fit the patch; the fields are filled in that case. The range checks on wave and
// envelope come after position and cell size have been written.
bool vcf_WaveData::create(int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, int32 colsA,
                          uint32 colorA, float kA, float angleA, float sigmaA) {
  // The response reads channel colorA of four interleaved ones, past the
  // integral image for a larger one, and read refuses such a record: a
  // block the reader would not take back is not made (nothing changes).
  if (colorA > 3) throw ert_Error("%s:\nchannel %u out of range 0..3", kCreateSignature, colorA);
  xE = xA;
  yE = yA;
  wE = wA;
  hE = hA;
  double s = std::sin(static_cast<double>(angleA));
  double c = std::cos(static_cast<double>(angleA));
  // NaN rounds as the processor's conversion does, to the smallest int32,
  // which every range check below refuses: a NaN wave number, angle or
  // ratio k / sigma rounded to 0 made a flat wave or an atom without
  // envelope, reported as built.
  auto rounded = [](float valueA) { return std::isnan(valueA) ? INT32_MIN : vcf_internal::nearestInt32(valueA); };
  // kA is in radians per cell, and 40.7437 is 256 / (2 * pi), table steps per radian. k = 0.5 at
  // angle 0 gives 20.37, stored as 20.
  int32 kx = rounded(static_cast<float>(static_cast<double>(kA) * c) * 40.74367141723633f);
  int32 ky = rounded(static_cast<float>(static_cast<double>(kA) * s) * 40.74367141723633f);
  if (kx < -128 || kx > 127) throw ert_Error("%s:\nkx (%i) out of range", kCreateSignature, kx);
  if (ky < -128 || ky > 127) throw ert_Error("%s:\nky (%i) out of range", kCreateSignature, ky);
  kxE = static_cast<int8>(kx);
  kyE = static_cast<int8>(ky);
  // The table holds exp(-t * t), so the factor of about 1 / sqrt(2) makes the envelope exp(-(d * k
  // / sigma)^2 / 2) at d cells from the centre.
  float r = static_cast<float>(kA / sigmaA) * 0.707099974155426f;
  int64 gStep, gStart;
  if (colsA & 1) {
    gStep = rounded(static_cast<float>(static_cast<double>(r) * 42.666666666666664));
    gStart = 128 - static_cast<int64>(colsA >> 1) * gStep;
  } else {
    // With an even count the centre falls between two cells. Rounding the half step and doubling
    // it keeps the indices symmetric about 128: a half step of 20 and four columns give 68, 108,
    // 148, 188.
    int64 half = rounded(static_cast<float>(static_cast<double>(r) * 21.333333333333332));
    gStep = 2 * half;
    // cols - 1 in 64 bits: at the smallest int32 it overflowed.
    gStart = 128 - ((static_cast<int64>(colsA) - 1) >> 1) * gStep - half;
  }
  // For a positive cell count and a step that is not negative this also guards the upper end: the
  // last index is 256 - gStart, so it stays within the table whenever the start is at least 0.
  if (gStart < 0) {
    throw ert_Error("%s:\ngaussian index out of range: reduce ratio ( k / sigma )", kCreateSignature);
  }
  if (gStart > 255) throw ert_Error("%s:\ngStart (%i) out of range", kCreateSignature, static_cast<int32>(gStart));
  if (gStep > 255 || gStep < 0) {
    throw ert_Error("%s:\ngStep (%i) out of range", kCreateSignature, static_cast<int32>(gStep));
  }
  gStartE = static_cast<uint8>(gStart);
  gStepE = static_cast<uint8>(gStep);
  argWeightE = 1.0f;
  argOffsetE = 0.0f;
  memset(thrArrE, 0, sizeof(thrArrE));
  memset(actArrE, 0, sizeof(actArrE));
  actShiftE = 0;
  colorE = colorA;
  return fits(patchWidthA, patchHeightA, colsA);
}

void vcf_WaveData::thrArr(float minA, float maxA, const ebs_FloatArr& thrArrA) {
  if (thrArrA.size() != 15) {
    throw ert_Error("%s:\nthreshold array has incorrect size",
                    "void vcf_WaveData::thrArr( float minA, float maxA, const ebs_FloatArr& thrArrA )");
  }
  // Scale and offset are fitted together with the integer thresholds; activity applies the same
  // two to a response before it looks for the bin.
  vcf_internal::fitThresholds(minA, maxA, thrArrA, argWeightE, argOffsetE, thrArrE, actArrE, false);
}

void vcf_WaveData::thrArr(const ebs_FloatArr& thrArrA) {
  // The length has to be checked here already, since the call below reads entries 0 and 14 as the
  // range.
  if (thrArrA.size() != 15) {
    throw ert_Error("%s:\nthreshold array has incorrect size",
                    "void vcf_WaveData::thrArr( const ebs_FloatArr& thrArrA )");
  }
  thrArr(thrArrA[0], thrArrA[14], thrArrA);
}

void vcf_WaveData::actArr(const ebs_FloatArr& actArrA) {
  vcf_internal::fitActivities(actArrA, actArrE, actShiftE, "void vcf_WaveData::actArr( const ebs_FloatArr& actArrA )");
}

bool vcf_WaveData::fits(int32 patchWidthA, int32 patchHeightA, int32 colsA) const {
  // 64-bit products, as a cell size of 255 times a large count would overflow an int32. A block
  // may touch the patch border: the far edge is exclusive.
  return xE + static_cast<int64>(wE) * colsA <= patchWidthA && yE + static_cast<int64>(hE) * colsA <= patchHeightA;
}

void vcf_WaveData::checkIntegrity(int32 patchWidthA, int32 patchHeightA, int32 colsA) const {
  if (!fits(patchWidthA, patchHeightA, colsA)) {
    throw ert_Error("%s:\nIntegrity test failed",
                    "void vcf_WaveData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

bool vcf_WaveData::gaussInRange(int32 colsA) const {
  // Index 256 is the last table entry. With step 0, or without cells, response does not read the
  // table at all.
  return gStepE == 0 || colsA <= 0 || gStartE + static_cast<int64>(colsA - 1) * gStepE <= 256;
}

// The block must lie inside the patch and its envelope inside the table, as neither is checked
// here. meanFactorA has to be 1 / (colsA * colsA).
float vcf_WaveData::response(const vcf_Patch& patchA, int32 colsA, float minVarianceA, float meanFactorA) const {
  const int32 stride = patchA.intWidthE;
  auto at = [&](const int32* baseA, int64 pxA, int64 pyA) {
    // Channels are interleaved by four. Corner values are combined as uint32, so an integral image
    // that has wrapped still gives the right difference as long as the sum itself fits in 32 bits.
    return static_cast<uint32>(baseA[pyA * stride + 4 * pxA + colorE]);
  };
  const int64 x0 = xE, y0 = yE, x1 = xE + static_cast<int64>(wE) * colsA, y1 = yE + static_cast<int64>(hE) * colsA;
  float s = static_cast<float>(at(patchA.linE, x0, y0) - at(patchA.linE, x1, y0) - at(patchA.linE, x0, y1) +
                               at(patchA.linE, x1, y1));
  float ss = static_cast<float>(at(patchA.sqrE, x0, y0) - at(patchA.sqrE, x1, y0) - at(patchA.sqrE, x0, y1) +
                                at(patchA.sqrE, x1, y1));
  float n = static_cast<float>(static_cast<int64>(wE) * hE * colsA * colsA);
  // v is n * n times the pixel variance. Dividing the energy by it cancels a common factor on the
  // pixel values.
  float v = ss * n - s * s;
  // Also 0 for an empty block or a negative minimum: V divides below.
  if (!(v > n * n * minVarianceA) || !(v > 0.0f)) return 0.0f;
  // Taking the mean cell sum off each cell keeps a constant brightness from counting as a wave.
  float m = meanFactorA * s;
  const float* sine = tables().sine;
  const float* gauss = tables().gauss;
  int32 ex = (colsA & 1) ? 0 : 1;
  // Negative phases wrap to the same angle in uint8. For an even count the halved steps centre the
  // phase between cells; an odd step rounds down there, which shifts all cells alike and does not
  // change the energy.
  uint8 p0 = static_cast<uint8>(ex * (kxE >> 1) - (colsA >> 1) * kxE + ex * (kyE >> 1) - (colsA >> 1) * kyE);
  float sinTotal = 0.0f, cosTotal = 0.0f;
  for (int32 j = 0; j < colsA; ++j) {
    uint8 rowPhase = static_cast<uint8>(p0 + j * kyE);
    float sinRow = 0.0f, cosRow = 0.0f;
    for (int32 i = 0; i < colsA; ++i) {
      uint8 p = static_cast<uint8>(rowPhase + i * kxE);
      int64 cx = xE + static_cast<int64>(i) * wE, cy = yE + static_cast<int64>(j) * hE;
      uint32 cell = at(patchA.linE, cx, cy) - at(patchA.linE, cx + wE, cy) - at(patchA.linE, cx, cy + hE) +
                    at(patchA.linE, cx + wE, cy + hE);
      float value = static_cast<float>(static_cast<int32>(cell)) - m;
      if (gStepE != 0) value *= gauss[gStartE + i * gStepE];
      sinRow += value * sine[p];
      // 64 entries are a quarter turn, which makes sine a cosine; the cast wraps, so p = 200 reads
      // entry 8.
      cosRow += value * sine[static_cast<uint8>(p + 64)];
    }
    // The envelope is a product of a column and a row factor, so the row factor is applied once to
    // the finished row.
    if (gStepE != 0) {
      sinRow *= gauss[gStartE + j * gStepE];
      cosRow *= gauss[gStartE + j * gStepE];
    }
    sinTotal += sinRow;
    cosTotal += cosRow;
  }
  // Sine and cosine parts squared and added make the energy independent of where the wave has its
  // crest.
  return (cosTotal * cosTotal + sinTotal * sinTotal) / v;
}

float vcf_WaveData::activity(float responseA) const {
  // The response is brought to the integer scale of the thresholds before the bin search.
  int32 q = vcf_internal::nearestInt32((responseA + argOffsetE) * argWeightE);
  return vcf_internal::binActivity(actArrE[vcf_internal::binOf(q, thrArrE)], actShiftE);
}

void vcf_WaveData::mirrorX(int32 patchWidthA, int32 colsA) {
  // The far edge becomes the near one: width 24, x = 2 and three cells of 3 pixels give 24 - 2 - 9
  // = 13. A step of -128 stays -128 when negated, which is the same half turn.
  xE = static_cast<uint8>(patchWidthA - xE - wE * colsA);
  kxE = static_cast<int8>(-kxE);
}

void vcf_WaveData::mirrorY(int32 patchHeightA, int32 colsA) {
  yE = static_cast<uint8>(patchHeightA - yE - hE * colsA);
  kyE = static_cast<int8>(-kyE);
}

// patchHeightA is the height before the turn. The new x is computed first because it needs the old
// y and cell height, which the following lines overwrite.
void vcf_WaveData::rotateRight(int32 patchHeightA, int32 colsA) {
  uint8 x = static_cast<uint8>(patchHeightA - yE - hE * colsA);
  yE = xE;
  xE = x;
  uint8 w = wE;
  wE = hE;
  hE = w;
  int8 kx = kxE;
  kxE = static_cast<int8>(-kyE);
  kyE = kx;
}

// The inverse of rotateRight, with the patch width before the turn.
void vcf_WaveData::rotateLeft(int32 patchWidthA, int32 colsA) {
  uint8 y = static_cast<uint8>(patchWidthA - xE - wE * colsA);
  xE = yE;
  yE = y;
  uint8 w = wE;
  wE = hE;
  hE = w;
  int8 kx = kxE;
  kxE = kyE;
  kyE = static_cast<int8>(-kx);
}

// Fields go out in the order in which read asks for them, so the two must be changed together.
esm_OutStream& vcf_WaveData::write(esm_OutStream& outA) const {
  vcf_internal::AtomWriter out(outA);
  out("x = ", xE)("y = ", yE)("w = ", wE)("h = ", hE)("kx = ", kxE)("ky = ", kyE).endLine();
  out("gauss start = ", gStartE)("gauss step = ", gStepE)("arg weight = ", argWeightE)("arg offset = ", argOffsetE);
  out.endLine();
  vcf_internal::writeTable(outA, "thr arr = (", thrArrE, 15);
  vcf_internal::writeTable(outA, "act arr = (", actArrE, 16);
  out("act shift = ", actShiftE).endLine();
  out("color = ", colorE).endLine();
  return outA;
}

esm_InStream& vcf_WaveData::read(esm_InStream& inA) {
  vcf_internal::AtomReader in(inA);
  in("x =", xE)("y =", yE)("w =", wE)("h =", hE)("kx =", kxE)("ky =", kyE);
  in("gauss start =", gStartE)("gauss step =", gStepE)("arg weight =", argWeightE)("arg offset =", argOffsetE);
  vcf_internal::readTable(inA, "thr arr = (", thrArrE, 15);
  vcf_internal::readTable(inA, "act arr = (", actArrE, 16);
  in("act shift =", actShiftE)("color =", colorE);
  // Position and envelope range cannot be judged here, because the record holds neither the patch
  // size nor the cell count; checkIntegrity and gaussInRange take those as arguments.
  if (colorE > 3) throw ert_Error("%s:\nchannel %u out of range 0..3", kReadSignature, colorE);
  // The exponent is judged together with the entries it shifts: 30 is accepted if all entries are
  // 1.
  if (!vcf_internal::fitsShift(actShiftE, actArrE)) {
    throw ert_Error("%s:\nact shift %u leaves the 32-bit activity", kReadSignature, actShiftE);
  }
  return inA;
}
