#include "Kernel/common/src/BitFeature/loosefeature.h"

#include <cstdio>

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 100;

// Element values as the activity reads them.
struct Element {
  uint32 x;
  uint32 y;
  uint32 pattern;
  uint32 threshold;
  int32 weight;
};

inline Element element(const int16* dataA) {
  const uint32 position = static_cast<uint16>(dataA[0]);
  const uint32 pattern = static_cast<uint16>(dataA[1]);
  return {position & 0xff, position >> 8, pattern & 0xff, pattern >> 8, dataA[2]};
}

template <bool kTwoColumns>
float looseActivity(const vbf_LooseFeature& featureA, const uint32* patchA) {
  const int32 n = featureA.dataE.size();
  if (n <= 0) return 0.0f;
  // Summed wide: a stored feature may hold any number of elements, and past
  // 65537 full weights an int32 sum wrapped, so a patch on which every
  // element matched rated negative.
  int64 sum = 0;
  for (int32 k = 0; k + 2 < n; k += 3) {
    const Element e = element(featureA.dataE.data + k);
    const uint32 shift = e.y & 31;
    uint32 cell = kTwoColumns ? (((patchA[e.x + 1] >> shift) << 4) | ((patchA[e.x] >> shift) & 0xf)) & 0xff
                              : (patchA[e.x] >> shift) & 0xff;
    const uint32 differing = vbf_bitCountTable[(cell ^ e.pattern) & 0xff];
    sum += differing <= e.threshold ? e.weight : -e.weight;
  }
  return ebs_timesFactor(static_cast<float>(sum), featureA.activityFactorE);
}

}  // namespace

void vbf_LooseFeature::copyFields(const vbf_LooseFeature& featureA) {
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  dataE = featureA.dataE;
  activityFactorE = featureA.activityFactorE;
}

int32 vbf_LooseFeature::extraColumns() const { return classId().number == vbf_CID_Loose2x4Feature ? 1 : 0; }

void vbf_LooseFeature::create(int32 patchWidthA, int32 patchHeightA, const ets_Int2DVecArr& posArrA,
                              const ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA) {
  char sig[240];
  snprintf(sig, sizeof sig,
           "void %s::create( int32 patchWidthA, int32 patchHeightA, const ets_Int2DVecArr& posArrA, const "
           "ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA )",
           classId().name);
  const int32 m = posArrA.size();
  if (ptnArrA.size() != m || thrArrA.size() != m || ffcArrA.size() != m) {
    vbf_internal::refuse(sig, "posArrA (%i), ptnArrA (%i), thrArrA (%i) and ffcArrA (%i) differ in length", m,
                         ptnArrA.size(), thrArrA.size(), ffcArrA.size());
  }
  // Three values an element: past 715,827,882 elements 3 m overflowed int32
  // (a signed overflow), and a wrapped count sized a shorter array that the
  // elements were written past. The array's allocation error, with the count.
  if (m > INT32_MAX / 3) {
    throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    3 * static_cast<long long>(m), 2);
  }
  // Positions must lie inside the patch; a column beyond 255 would also
  // carry into the row offset of its position word and name another cell.
  // That bound comes before the column is moved on to the cell's last one,
  // which overflowed for a column of 2147483647.
  for (int32 i = 0; i < m; ++i) {
    const ets_Int2DVec& p = posArrA[i];
    if (p.x < 0 || p.x > 255 || p.x + extraColumns() >= patchWidthA || p.y < 0 || p.y > 31) {
      vbf_internal::refuse(sig, "position %i (%i, %i) outside the patch", i, p.x, p.y);
    }
  }
  vbf_internal::refuseNonFinite(sig, ffcArrA, "ffcArrA");
  // The weights and the new values are had first: see vbf_internal::take.
  ebs_FloatArr weights(ffcArrA);
  weights.normalizeL1();
  ebs_ShortArr values;
  values.size(3 * m);
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  vbf_internal::take(dataE, values);
  activityFactorE = vbf_internal::levelFactor(vbf_internal::largestMagnitude(weights), 32767.0);
  for (int32 i = 0; i < m; ++i) {
    float w = activityFactorE == 0.0f ? 0.0f : weights[i] / activityFactorE;
    if (w > 32767.0f) w = 32767.0f;
    if (w < -32767.0f) w = -32767.0f;
    dataE[3 * i] = static_cast<int16>((posArrA[i].y << 8) | posArrA[i].x);
    dataE[3 * i + 1] = static_cast<int16>((thrArrA[i] << 8) | ptnArrA[i]);
    dataE[3 * i + 2] = ebs_nearestInt16(w);
  }
}

esm_OutStream& vbf_LooseFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 18, patchWidthE);
  fields.value("patch height =", 18, patchHeightE);
  fields.object("data =", 18, dataE);
  fields.value("activity factor =", 18, activityFactorE);
  return outA;
}

esm_InStream& vbf_LooseFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vbf_internal::FieldReader fields(inA);
  int32 width = 0;
  int32 height = 0;
  ebs_ShortArr data;
  float factor = 0.0f;
  fields.value("patch width =", width);
  fields.value("patch height =", height);
  fields.object("data =", data);
  fields.activityFactor(classId(), factor);
  if (data.size() % 3 != 0) vbf_internal::refuseRead(classId(), "data holds %i values, not three an element", data.size());
  for (int32 k = 0; k < data.size(); k += 3) {
    const Element e = element(data.data + k);
    if (static_cast<int64>(e.x) + extraColumns() >= width || e.y > 31) {
      vbf_internal::refuseRead(classId(), "element %i at (%u, %u) outside a patch of width %i", k / 3, e.x, e.y,
                               width);
    }
  }
  patchWidthE = width;
  patchHeightE = height;
  dataE = data;
  activityFactorE = factor;
  return inA;
}

VBF_FAMILY_CLASS_DEFINITIONS(vbf_Loose1x8Feature, vbf_CID_Loose1x8Feature)
VBF_FAMILY_CLASS_DEFINITIONS(vbf_Loose2x4Feature, vbf_CID_Loose2x4Feature)

float vbf_Loose1x8Feature::activity(const uint32* patchA) const { return looseActivity<false>(*this, patchA); }
float vbf_Loose2x4Feature::activity(const uint32* patchA) const { return looseActivity<true>(*this, patchA); }
