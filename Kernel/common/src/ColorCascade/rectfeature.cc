/*
 * Runs a staged cascade of atoms over a patch. An evaluation first turns the patch variance, or an
 * inverse deviation given by the caller, into an integer norm; stage() then adds the atoms'
 * contributions to a running sum, which is compared with the stage's threshold and carried into
 * the next stage. The atoms lie in one flat array divided only by stageSizeArrE, so stages must be
 * walked from the first, with one atom pointer that stage() moves on. plain() and intoOpinion()
 * share that walk and differ in where the sum starts and what they record.
 */
#include "Kernel/common/src/ColorCascade/rectfeature.h"

#include <cmath>

#include "Kernel/common/src/ColorCascade/atom_internal.h"
#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/staged_internal.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {

// The text form shows this as 1.00.
const int32 kVersion = 100;
// Four bytes of geometry, the kind, 4 for the offset, 2 for the weight, 16 activities and the
// exponent make 28, in step with vcf_RectData::write().
const int32 kRecordBytes = 28;
const char* const kReadSignature = "esm_InStream& vcf_RectFeature::read( esm_InStream& inA )";

// round( 16384 / sqrt( v ) ), 0 when v is not positive or not finite.
int32 normOfVariance(float vA) {
  // The comparison is negated so that NaN, which fails every comparison, also ends here.
  if (!(vA > 0.0f) || !std::isfinite(vA)) return 0;
  // A variance of 100 gives 1638. A one-pixel box reading 6 has response 6 * 16384 = 98304; times
  // 1638 that is 161021952, bin 9 of 16, matching 6 / 10 of the range.
  return vcf_internal::nearestInt32(static_cast<float>(16384.0 / std::sqrt(static_cast<double>(vA))));
}

// normA is the inverse of the deviation: 0.1 gives the same 1638 as a variance of 100.
int32 normOfInvDev(float normA) { return vcf_internal::nearestInt32(normA * 16384.0f); }

}  // namespace

VCF_COMMON_MEMBERS_OF(vcf_RectFeature, vcf_CID_RectFeature, vcf_Feature, vcf_CID_Feature)

vcf_Feature& vcf_RectFeature::operator=(const vcf_Feature& featureA) {
  // The cast picks the ebs_Object overload; without it this operator would call itself without
  // end.
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

// Copies member by member, so a new member has to be added here as well as to init(), write() and
// read().
vcf_RectFeature& vcf_RectFeature::operator=(const vcf_RectFeature& featureA) {
  if (this == &featureA) return *this;
  vcf_Feature::operator=(featureA);
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  invAreaE = featureA.invAreaE;
  minVarianceE = featureA.minVarianceE;
  stageSizeArrE = featureA.stageSizeArrE;
  rejThrArrE = featureA.rejThrArrE;
  rectDataArrE = featureA.rectDataArrE;
  fprArrE = featureA.fprArrE;
  specsE = featureA.specsE;
  activeStagesE = featureA.activeStagesE;
  return *this;
}

void vcf_RectFeature::init() {
  patchWidthE = 0;
  patchHeightE = 0;
  invAreaE = 0.0f;
  minVarianceE = 0.0f;
  activeStagesE = 0;
}

// Only the upper end is limited. A negative count is kept, and plain() then accepts each patch
// while intoOpinion() rejects it.
void vcf_RectFeature::activeStages(int32 stagesA) { activeStagesE = stagesA < stages() ? stagesA : stages(); }

void vcf_RectFeature::checkIntegrity() const {
  for (int32 i = 0; i < rectDataArrE.size(); ++i) rectDataArrE[i].checkIntegrity(patchWidthE, patchHeightE);
}

// Mean of squares less square of the mean over channel 0 of the whole patch. invAreaE must be 1 /
// (width * height), or both terms are scaled wrongly. Rounding can leave a flat patch slightly off
// 0.
float vcf_RectFeature::variance(const vcf_Patch& patchA) const {
  float s = static_cast<float>(patchA.linSum(0, 0, patchA.widthE, patchA.heightE, 0));
  float q = static_cast<float>(patchA.sqrSum(0, 0, patchA.widthE, patchA.heightE, 0));
  float mean = s * invAreaE;
  return q * invAreaE - mean * mean;
}

float vcf_RectFeature::stage(const vcf_Patch& patchA, int32 normA, const vcf_RectData*& atomA, int32 sA,
                             float aA) const {
  uint32 sum = 0;
  // The 16-bit size is read as unsigned, so a stage can hold up to 65535 atoms. atomA is a
  // reference and ends at the first atom of the next stage.
  for (const vcf_RectData* end = atomA + static_cast<uint16>(stageSizeArrE[sA]); atomA < end; ++atomA) {
    sum += static_cast<uint32>(atomA->activity(atomA->response(patchA.linE, patchA.intWidthE), normA));
  }
  // The factor is 2^-16, the unit of a contribution: an integer sum of 98304 adds 1.5. Adding in
  // double leaves a single rounding to float.
  return static_cast<float>(static_cast<double>(aA) + static_cast<double>(static_cast<int32>(sum)) * 1.52587890625e-05);
}

float vcf_RectFeature::activity(const vcf_Patch& patchA) const {
  float v = variance(patchA);
  // Unlike evaluate(), this raises a low or NaN variance to the minimum, so a flat patch still
  // gets an activity.
  if (!(v >= minVarianceE)) v = minVarianceE;
  int32 n = normOfVariance(v);
  // A count that is negative or too high means all stages here.
  int32 stages = activeStagesE < 0 || activeStagesE > this->stages() ? this->stages() : activeStagesE;
  float a = 0.0f;
  const vcf_RectData* atom = rectDataArrE.data;
  for (int32 s = 0; s < stages; ++s) a = stage(patchA, n, atom, s, a);
  return a;
}

int32 vcf_RectFeature::intoOpinion(const vcf_Patch& patchA, int32 normA, vcf_Opinion& opinionA) const {
  const int32 n = activeStagesE;
  // The sum continues from the opinion's activity, so features evaluated in turn with one opinion
  // act as a longer cascade, and the thresholds apply to the carried sum. plain() starts from 0.
  float a = opinionA.activityE;
  float conf = opinionA.confidenceE;
  int32 passed = 0;
  const vcf_RectData* atom = rectDataArrE.data;
  for (int32 s = 0; s < n; ++s) {
    a = stage(patchA, normA, atom, s, a);
    // NaN on either side counts as below.
    if (!(a >= rejThrArrE[s])) break;
    conf += a - rejThrArrE[s];
    passed = s + 1;
  }
  // After a rejection activityE includes the stage that failed, while stageE counts only those
  // passed. Both counters are added to, not set.
  opinionA.stageE += static_cast<uint32>(passed);
  opinionA.stagesE += static_cast<uint32>(n);
  opinionA.activityE = a;
  opinionA.confidenceE = conf;
  // With no active stages 0 == 0 accepts; a negative count can never be equal and rejects.
  opinionA.statusE = passed == n ? 0 : -1;
  return opinionA.statusE;
}

int32 vcf_RectFeature::plain(const vcf_Patch& patchA, int32 normA) const {
  float a = 0.0f;
  const vcf_RectData* atom = rectDataArrE.data;
  for (int32 s = 0; s < activeStagesE; ++s) {
    a = stage(patchA, normA, atom, s, a);
    // Leaves at the first stage below its threshold, so later atoms cost nothing on rejected
    // patches.
    if (!(a >= rejThrArrE[s])) return -1;
  }
  return 0;
}

int32 vcf_RectFeature::evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA) const {
  float v = variance(patchA);
  // Tested before any stage runs: only the status is written, and the activity carried so far
  // stays in the opinion.
  if (!(v >= minVarianceE)) {
    opinionA.statusE = -1;
    return -1;
  }
  return intoOpinion(patchA, normOfVariance(v), opinionA);
}

int32 vcf_RectFeature::evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA, float normA) const {
  // The minimum variance is not tested here; a caller that supplies the norm has to reject flat
  // patches itself.
  return intoOpinion(patchA, normOfInvDev(normA), opinionA);
}

int32 vcf_RectFeature::evaluate(const vcf_Patch& patchA) const {
  float v = variance(patchA);
  if (!(v >= minVarianceE)) return -1;
  return plain(patchA, normOfVariance(v));
}

int32 vcf_RectFeature::evaluate(const vcf_Patch& patchA, float normA) const {
  return plain(patchA, normOfInvDev(normA));
}

void vcf_RectFeature::quarterTurn(int32 directionA) {
  // A right turn is given the patch height and a left turn the width, in each case the side that
  // the atom's new coordinate is measured from.
  vcf_internal::quarterTurn(
      rectDataArrE, patchWidthE, patchHeightE, specsE, directionA,
      [](vcf_RectData& rA, int32 hA) { rA.rotateRight(hA); }, [](vcf_RectData& rA, int32 wA) { rA.rotateLeft(wA); });
}

void vcf_RectFeature::roll(float angleA) {
  const char* signature = "void vcf_RectFeature::roll( float angleA )";
  vcf_internal::rollByQuarters(angleA, signature, [&](int32 dA) { quarterTurn(dA); });
}

void vcf_RectFeature::mirror(float angleA) {
  // mirrorY() is a static method taking the atom as an argument, hence the two different wrappers.
  vcf_internal::mirrorAtoms(
      rectDataArrE, patchWidthE, patchHeightE, specsE, angleA, "void vcf_RectFeature::mirror( float angleA )",
      [](vcf_RectData& rA, int32 wA) { rA.mirrorX(wA); },
      [](vcf_RectData& rA, int32 hA) { vcf_RectData::mirrorY(rA, hA); });
}

esm_OutStream& vcf_RectFeature::write(esm_OutStream& outA) const {
  // The labels and their order are the stored format: read() expects the same keys in the same
  // sequence, so a change here needs the same change there.
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "patch width =", 17, [&] { outA.write(patchWidthE); });
  writeField(outA, "patch height =", 17, [&] { outA.write(patchHeightE); });
  writeField(outA, "inv area =", 17, [&] { outA.write(invAreaE); });
  writeField(outA, "min variance =", 17, [&] { outA.write(minVarianceE); });
  writeField(outA, "stage size arr =", 17, [&] { stageSizeArrE.write(outA); });
  writeField(outA, "rej thr arr =", 17, [&] { rejThrArrE.write(outA); });
  writeField(outA, "fpr arr =", 10, [&] { fprArrE.write(outA); });
  writeField(outA, "specs =", 10, [&] { specsE.write(outA); });
  writeField(outA, "active stages =", 16, [&] { outA.write(activeStagesE); });
  vcf_internal::writeAtoms(outA, rectDataArrE);
  return outA;
}

esm_InStream& vcf_RectFeature::read(esm_InStream& inA) {
  // Takes hold of activeStagesE before anything is read and is told of success only on the last
  // step, so an exception from any check in between leaves it unconfirmed.
  vcf_internal::NoStageUnlessRead guard(activeStagesE);
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "patch width =");
  inA.read(patchWidthE);
  expectKey(inA, "patch height =");
  inA.read(patchHeightE);
  expectKey(inA, "inv area =");
  inA.read(invAreaE);
  expectKey(inA, "min variance =");
  inA.read(minVarianceE);
  expectKey(inA, "stage size arr =");
  stageSizeArrE.read(inA);
  expectKey(inA, "rej thr arr =");
  rejThrArrE.read(inA);
  expectKey(inA, "fpr arr =");
  fprArrE.read(inA);
  expectKey(inA, "specs =");
  specsE.read(inA);
  // Needs the stage sizes, which is why they are read earlier.
  vcf_internal::readAtoms(inA, stageSizeArrE, activeStagesE, rectDataArrE, kRecordBytes, kReadSignature);
  vcf_internal::checkStageArrays(activeStagesE, stages(), rejThrArrE, "rej thr arr", kReadSignature);
  // Must wait until patch size and atoms are known. It refuses atoms outside the patch and the
  // shapes 19..63 that the kind byte can still hold.
  checkIntegrity();
  guard.read();
  return inA;
}
