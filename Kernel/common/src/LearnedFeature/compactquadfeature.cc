/*
 * Evaluates a staged sum of quad atoms on a patch through its integral images of values and
 * squares. atomActivity turns one atom into a float, activity adds up the evaluated stages without
 * rejecting, and evaluate runs the same sums through quadCascade, which may stop early. Atoms lie
 * in one array, stage after stage, so both walk it with a running index and stageSizeArrE.
 */
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"

#include <cmath>

#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"

namespace {

const char kIntegritySig[] = "void vlf_CompactQuadFeature::checkIntegrity() const";

}  // namespace

// The bases are default-constructed, so the copy gets its content through operator= alone.
vlf_CompactQuadFeature::vlf_CompactQuadFeature(const vlf_CompactQuadFeature& featureA)
    : ert_RefCounted(), vlf_CompactFeatureOf() {
  operator=(featureA);
}

vlf_CompactQuadFeature::vlf_CompactQuadFeature(const ebs_Object& objectA) { operator=(objectA); }

vlf_CompactQuadFeature& vlf_CompactQuadFeature::operator=(const vlf_CompactQuadFeature& featureA) {
  if (this == &featureA) return *this;
  assignShared(featureA);
  atomArrE = featureA.atomArrE;
  return *this;
}

void vlf_CompactQuadFeature::checkIntegrity() const { checkTables(true); }

// Atoms are tested against the current patch size, which must therefore be set before this runs.
void vlf_CompactQuadFeature::checkTables(bool activeA) const {
  for (int32 i = 0; i < atomArrE.size(); ++i) atomArrE[i].checkIntegrity(patchWidthE, patchHeightE);
  checkStages(atomArrE.size(), kIntegritySig, activeA);
}

// Divides the signed cell sum by sqrt(d), which is the pixel count times the block's standard
// deviation. With 1 x 1 cells, eight pixels of 20 under +1 and eight of 10 under -1, s is 240, sq
// 4000 and d 6400; the signed sum 80 over 80 gives r = 1.
float vlf_CompactQuadFeature::atomActivity(const vlf_CompactQuadData& atomA, const vlf_Patch& patchA) const {
  // Read as unsigned, the table entries may wrap: the differences are still right modulo 2^32.
  const uint32* sum = reinterpret_cast<const uint32*>(patchA.sumPtrE);
  const uint32* sqr = reinterpret_cast<const uint32*>(patchA.sqrSumPtrE);
  const int64 pitch = patchA.intWidthE;
  const int64 x0 = atomA.xE, y0 = atomA.yE;
  const int64 x1 = x0 + 4 * atomA.wE, y1 = y0 + 4 * atomA.hE;
  auto box = [&](const uint32* tA) {
    return tA[y0 * pitch + x0] - tA[y0 * pitch + x1] - tA[y1 * pitch + x0] + tA[y1 * pitch + x1];
  };
  const float n = static_cast<float>(16 * atomA.wE * atomA.hE);
  const float s = static_cast<float>(box(sum));
  const float sq = static_cast<float>(box(sqr));
  const float d = sq * n - s * s;
  // d is n * n times the variance, so the minimum is scaled alike and no division is needed.
  const float t = n * n * minVarianceE;
  // A block at or below the minimum variance keeps r = 0 but is still binned, so it contributes
  // the activity of that bin rather than nothing.
  float r = 0.0f;
  if (d > t) {
    uint32 v = 0;
    for (int32 q = 0; q < 5; ++q) {
      const uint32* row = sum + (y0 + q * atomA.hE) * pitch + x0;
      for (int32 c = 0; c < 5; ++c) {
        const int8 weight = atomA.cornerWeightArrE[q * 5 + c];
        // A negative weight becomes its two's complement, so the sum wraps without signed overflow
        // and is read back as int32 below.
        if (weight != 0) v += static_cast<uint32>(static_cast<int32>(weight)) * row[c * atomA.wE];
      }
    }
    const double value = static_cast<double>(static_cast<float>(static_cast<int32>(v)));
    r = static_cast<float>(value / std::sqrt(static_cast<double>(d)));
  }
  const int32 bin = vlf_internal::binOf(vlf_internal::roundToInt32OrMin((atomA.argOffsetE + r) * atomA.argWeightE),
                                        atomA.thrArrE);
  return vlf_internal::codeActivity(atomA.actArrE[bin], atomA.actShiftE);
}

// The atom index runs on across stages: sizes 3 and 5 make the second stage atoms 3 to 7. Float
// sums depend on their order, so atoms are added one by one.
float vlf_CompactQuadFeature::activity(const vlf_Patch& patchA) const {
  const int32 n = evaluatedStages();
  float a = 0.0f;
  int32 atom = 0;
  for (int32 s = 0; s < n; ++s) {
    const int32 end = atom + stageSizeArrE[s];
    for (; atom < end; ++atom) a = a + atomActivity(atomArrE[atom], patchA);
  }
  return a;
}

// The lambda keeps its place in atom between calls, which relies on quadCascade calling the stages
// once each in rising order. The sum starts from the activity already in opinionA.
int32 vlf_CompactQuadFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  int32 atom = 0;
  return vlf_internal::quadCascade(evaluatedStages(), rejThrArrE.data, opinionA, [&](int32 sA, float aA) {
    const int32 end = atom + stageSizeArrE[sA];
    for (; atom < end; ++atom) aA = aA + atomActivity(atomArrE[atom], patchA);
    return aA;
  });
}

void vlf_CompactQuadFeature::writeLeading(esm_OutStream& outA) const {
  vlf_internal::writeField(outA, "patch width =    ", patchWidthE);
  vlf_internal::writeField(outA, "patch height =   ", patchHeightE);
  vlf_internal::writeField(outA, "min variance =   ", minVarianceE);
}

// Takes the fields in the order writeLeading puts them; the patch size read here is the one
// checkTables holds the atoms to.
void vlf_CompactQuadFeature::readLeading(esm_InStream& inA) {
  vlf_internal::readField(inA, "patch width =", patchWidthE);
  vlf_internal::readField(inA, "patch height =", patchHeightE);
  vlf_internal::readField(inA, "min variance =", minVarianceE);
}
