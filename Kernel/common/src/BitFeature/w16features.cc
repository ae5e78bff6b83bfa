#include "Kernel/common/src/BitFeature/w16features.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 100;

}  // namespace

void vbf_W16Feature::copyFields(const vbf_W16Feature& featureA) {
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  ptnArrE = featureA.ptnArrE;
  thrArrE = featureA.thrArrE;
  ffcArrE = featureA.ffcArrE;
  activityFactorE = featureA.activityFactorE;
  sumOffsE = featureA.sumOffsE;
}

int32 vbf_W16Feature::size() const { return classId().number == vbf_CID_W16Dns4x4Ftr ? 4 : 3; }

template <int32 kSize>
float vbf_W16Feature::windowActivity(const uint32* patchA) const {
  const int32 pixels = kSize * kSize;
  const int32 rows = 33 - kSize;
  const uint32 mask = (1u << rows) - 1;
  const uint32* pattern = reinterpret_cast<const uint32*>(ptnArrE.data);
  const uint32* fields = reinterpret_cast<const uint32*>(thrArrE.data);
  const int16* weights = ffcArrE.data;
  // The weights of the firing positions and the stored offset are summed
  // wide: a patch over 65536 positions, or an offset of -2147483648, wrapped
  // an int32 sum, and the patch rated with the wrong sign.
  int64 sum = 0;
  for (int32 i = 0; i + kSize <= patchWidthE; ++i, pattern += pixels, fields += 4, weights += rows) {
    uint32 d[16];
    for (int32 c = 0; c < kSize; ++c) {
      for (int32 s = 0; s < kSize; ++s) d[c * kSize + s] = ((patchA[i + c] >> s) ^ pattern[c * kSize + s]) & mask;
    }
    uint32 fire = (pixels == 16 ? vbf_internal::failsOf16(d, 15, d[15], fields)
                                : vbf_internal::failsOf16(d, pixels, 0, fields)) &
                  mask;
    for (; fire != 0; fire &= fire - 1) sum += weights[std::countr_zero(fire)];
  }
  return ebs_timesFactor(static_cast<float>(sum - sumOffsE), activityFactorE);
}

void vbf_W16Feature::create(int32 patchWidthA, int32 patchHeightA, const ebs_ShortArr& ptnArrA,
                            const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA) {
  const int32 n = size();
  char sig[64];
  snprintf(sig, sizeof sig, "void %s::create( .... )", classId().name);
  if (patchHeightA != 32) vbf_internal::refuse(sig, " patchHeightA must be 32");
  if (patchWidthA < n - 1) vbf_internal::refuse(sig, "patchWidthA must be at least %i", n - 1);
  vbf_internal::refuseWide(sig, patchWidthA);
  const int32 columns = patchWidthA - n + 1;
  const int32 rows = 33 - n;
  const int32 positions = columns * rows;
  if (ptnArrA.size() != positions || thrArrA.size() != positions || ffcArrA.size() != positions) {
    vbf_internal::refuse(sig, "ptnArrA (%i), thrArrA (%i) and ffcArrA (%i) must hold %i entries", ptnArrA.size(),
                         thrArrA.size(), ffcArrA.size(), positions);
  }
  // A threshold field holds 0 to 15; the 3x3 class checks before any change.
  if (n == 3) {
    for (int32 i = 0; i < positions; ++i) {
      if (thrArrA[i] > 15) vbf_internal::refuse(sig, " threshold > 15 found");
    }
  }
  vbf_internal::refuseNonFinite(sig, ffcArrA, "ffcArrA");
  // The patterns may be this feature's own stored weights (both int16
  // arrays), which are written below before the patterns are read: they
  // were read back as the new weights. They are taken aside first.
  const bool ownPatterns = &ptnArrA == &ffcArrE;
  const ebs_ShortArr patternCopy = ownPatterns ? ptnArrA : ebs_ShortArr();
  const ebs_ShortArr& patterns = ownPatterns ? patternCopy : ptnArrA;
  ebs_FloatArr weights(ffcArrA);
  weights.normalizeL1();
  const float factor = vbf_internal::levelFactor(vbf_internal::largestMagnitude(weights), 32767.0);
  auto stored = [&](int32 pA) { return static_cast<int16>(-vbf_internal::quantise(weights[pA], factor)); };
  // The total is taken wide: over 65536 positions of like weights an int32
  // total wrapped, and the offset halved from it turned every rating's sign.
  // Its half (towards minus infinity) is the 3x3 class's sumOffsE; one
  // beyond int32 is refused before anything changes.
  int64 total = 0;
  for (int32 p = 0; p < positions; ++p) total += stored(p);
  const int64 half = total >> 1;
  if (n == 3 && (half < INT32_MIN || half > INT32_MAX)) {
    vbf_internal::refuse(sig, "the weights' half total %lld does not fit the sum offset", static_cast<long long>(half));
  }
  // The three arrays are had first: see vbf_internal::take.
  ebs_ShortArr newWeights;
  newWeights.size(positions);
  ebs_IntArr newFields;
  vbf_internal::sizeZeros(newFields, 4 * columns);
  ebs_IntArr newPatterns;
  vbf_internal::sizeZeros(newPatterns, n * n * columns);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  activityFactorE = factor;
  vbf_internal::take(ffcArrE, newWeights);
  for (int32 p = 0; p < positions; ++p) ffcArrE[p] = stored(p);
  if (n == 3) {
    sumOffsE = static_cast<int32>(half);
    activityFactorE = 2.0f * factor;
  }
  vbf_internal::take(thrArrE, newFields);
  // The pattern words are sized before the 4x4 class finds a threshold
  // above 15: refused with the previous ones, a feature of a new width held
  // fewer than its rating reads (none after a default construction).
  vbf_internal::take(ptnArrE, newPatterns);
  for (int32 i = 0; i < thrArrA.size(); ++i) {
    if (thrArrA[i] > 15) vbf_internal::refuse(sig, " threshold > 15 found");
  }
  for (int32 i = 0; i < columns; ++i) {
    for (int32 q = 0; q < 4; ++q) {
      thrArrE[4 * i + q] = static_cast<int32>(
          vbf_internal::toleranceWord(q, rows, [&](int32 rA) { return static_cast<int32>(thrArrA[i * rows + rA]); }));
    }
  }
  for (int32 p = 0; p < positions; ++p) {
    const uint32 v = static_cast<uint16>(patterns[p]);
    for (int32 k = 0; k < n * n; ++k) {
      if ((v >> k) & 1) ptnArrE[(p / rows) * n * n + k] |= static_cast<int32>(1u << (p % rows));
    }
  }
}

esm_OutStream& vbf_W16Feature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.object("ptn arr =", 18, ptnArrE);
  fields.object("thr arr =", 18, thrArrE);
  fields.object("ffc arr =", 18, ffcArrE);
  fields.value("activity factor =", 18, activityFactorE);
  fields.value("sum offs =", 11, sumOffsE);
  return outA;
}

esm_InStream& vbf_W16Feature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vbf_internal::FieldReader fields(inA);
  int32 width = 0;
  int32 height = 0;
  ebs_IntArr patterns;
  ebs_IntArr thresholds;
  ebs_ShortArr weights;
  float factor = 0.0f;
  int32 offset = 0;
  fields.value("patch width =", width);
  fields.value("patch height =", height);
  fields.object("ptn arr =", patterns);
  fields.object("thr arr =", thresholds);
  fields.object("ffc arr =", weights);
  fields.activityFactor(classId(), factor);
  fields.value("sum offs =", offset);
  const int32 n = size();
  const int64 columns = width >= n ? width - n + 1 : 0;
  if (columns > 0 && height != 32) vbf_internal::refuseRead(classId(), "patch height %i is not 32", height);
  // Each array must hold what activity reads of it; further values are kept
  // as stored and never read.
  if (!vbf_internal::sizeCovers(patterns.size(), n * n * columns) ||
      !vbf_internal::sizeCovers(thresholds.size(), 4 * columns) ||
      !vbf_internal::sizeCovers(weights.size(), (33 - n) * columns)) {
    vbf_internal::refuseRead(classId(), "ptn arr (%i), thr arr (%i) or ffc arr (%i) does not fit patch width %i",
                             patterns.size(), thresholds.size(), weights.size(), width);
  }
  patchWidthE = width;
  patchHeightE = height;
  ptnArrE = patterns;
  thrArrE = thresholds;
  ffcArrE = weights;
  activityFactorE = factor;
  sumOffsE = offset;
  return inA;
}

VBF_FAMILY_CLASS_DEFINITIONS(vbf_W16Dns3x3Ftr, vbf_CID_W16Dns3x3Ftr)
VBF_FAMILY_CLASS_DEFINITIONS(vbf_W16Dns4x4Ftr, vbf_CID_W16Dns4x4Ftr)

float vbf_W16Dns3x3Ftr::activity(const uint32* patchA) const { return windowActivity<3>(patchA); }
float vbf_W16Dns4x4Ftr::activity(const uint32* patchA) const { return windowActivity<4>(patchA); }
