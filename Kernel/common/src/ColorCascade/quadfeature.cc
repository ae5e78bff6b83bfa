/*
 * Runs a staged sum of quad activities over a patch, and copies, turns and stores the feature that
 * holds them. The atoms lie in one flat array, and the stage sizes cut it into consecutive runs,
 * which both evaluation loops walk with a single advancing pointer. Evaluation relies on the
 * layout without checking it, so read validates the arrays and atom positions before it lets the
 * active stages stand. The turns and mirrors hand per-atom operations to shared helpers.
 */
#include "Kernel/common/src/ColorCascade/quadfeature.h"

#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/staged_internal.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {
const int32 kVersion = 100;
const int32 kKeyWidth = 17;
const int32 kRecordBytes = 47;
const char* const kReadSignature = "esm_InStream& vcf_QuadFeature::read( esm_InStream& inA )";
}  // namespace

VCF_COMMON_MEMBERS_OF(vcf_QuadFeature, vcf_CID_QuadFeature, vcf_Feature, vcf_CID_Feature)

vcf_Feature& vcf_QuadFeature::operator=(const vcf_Feature& featureA) {
  // The cast selects the overload for ebs_Object; without it this same function would be chosen
  // again and recurse without end.
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

vcf_QuadFeature& vcf_QuadFeature::operator=(const vcf_QuadFeature& featureA) {
  if (this == &featureA) return *this;
  vcf_Feature::operator=(featureA);
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  minVarianceE = featureA.minVarianceE;
  stageSizeArrE = featureA.stageSizeArrE;
  rejThrArrE = featureA.rejThrArrE;
  quadDataArrE = featureA.quadDataArrE;
  fprArrE = featureA.fprArrE;
  specsE = featureA.specsE;
  activeStagesE = featureA.activeStagesE;
  return *this;
}

// Resets the scalar fields only; the arrays and specs keep their contents.
void vcf_QuadFeature::init() {
  patchWidthE = 0;
  patchHeightE = 0;
  minVarianceE = 0.0f;
  activeStagesE = 0;
}

// The upper limit keeps the stage loops within stageSizeArrE.
void vcf_QuadFeature::activeStages(int32 stagesA) { activeStagesE = stagesA < stages() ? stagesA : stages(); }

void vcf_QuadFeature::checkIntegrity() const {
  for (int32 i = 0; i < quadDataArrE.size(); ++i) quadDataArrE[i].checkIntegrity(patchWidthE, patchHeightE);
}

// Sums the active stages from 0 and ignores the rejection thresholds, unlike evaluate.
float vcf_QuadFeature::activity(const vcf_Patch& patchA) const {
  float a = 0.0f;
  const vcf_QuadData* quad = quadDataArrE.data;
  for (int32 s = 0; s < activeStagesE; ++s) {
    // The pointer is not reset between stages: with sizes 3 and 5, stage 0 takes atoms 0 to 2 and
    // stage 1 atoms 3 to 7.
    for (const vcf_QuadData* end = quad + stageSizeArrE[s]; quad < end; ++quad) {
      a += quad->activity(quad->response(patchA, minVarianceE));
    }
  }
  return a;
}

// Continues from the activity and confidence already in opinionA, so results accumulate over
// successive calls. Starting at 0 with thresholds 1 and 2 and stage sums 1.5 and 0.25, stage 0
// passes and adds 0.5 confidence; stage 1 reaches 1.75 and rejects. The activity is then 1.75, the
// confidence 0.5, and the status -1.
int32 vcf_QuadFeature::evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA) const {
  float a = opinionA.activityE;
  float conf = opinionA.confidenceE;
  int32 passed = 0;
  const vcf_QuadData* quad = quadDataArrE.data;
  for (int32 s = 0; s < activeStagesE; ++s) {
    for (const vcf_QuadData* end = quad + stageSizeArrE[s]; quad < end; ++quad) {
      a += quad->activity(quad->response(patchA, minVarianceE));
    }
    // An activity equal to the threshold passes. A rejecting stage leaves its activity in the sum
    // but adds no confidence.
    if (rejThrArrE[s] > a) break;
    conf += a - rejThrArrE[s];
    passed = s + 1;
  }
  opinionA.stageE += static_cast<uint32>(passed);
  opinionA.stagesE += static_cast<uint32>(activeStagesE);
  opinionA.activityE = a;
  opinionA.confidenceE = conf;
  // A negative active-stage count runs nothing and rejects.
  opinionA.statusE = passed == activeStagesE ? 0 : -1;
  return opinionA.statusE;
}

void vcf_QuadFeature::quarterTurn(int32 directionA) {
  // A right turn needs the patch height and a left turn the width, each taken before the turn.
  vcf_internal::quarterTurn(
      quadDataArrE, patchWidthE, patchHeightE, specsE, directionA,
      [](vcf_QuadData& qA, int32 hA) { qA.rotateRight(hA); }, [](vcf_QuadData& qA, int32 wA) { qA.rotateLeft(wA); });
}

void vcf_QuadFeature::roll(float angleA) {
  const char* signature = "void vcf_QuadFeature::roll( float angleA )";
  vcf_internal::rollByQuarters(angleA, signature, [&](int32 dA) { quarterTurn(dA); });
}

void vcf_QuadFeature::mirror(float angleA) {
  vcf_internal::mirrorAtoms(
      quadDataArrE, patchWidthE, patchHeightE, specsE, angleA, "void vcf_QuadFeature::mirror( float angleA )",
      [](vcf_QuadData& qA, int32 wA) { qA.mirrorX(wA); }, [](vcf_QuadData& qA, int32 hA) { qA.mirrorY(hA); });
}

esm_OutStream& vcf_QuadFeature::write(esm_OutStream& outA) const {
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "patch width =", kKeyWidth, [&] { outA.write(patchWidthE); });
  writeField(outA, "patch height =", kKeyWidth, [&] { outA.write(patchHeightE); });
  writeField(outA, "min variance =", kKeyWidth, [&] { outA.write(minVarianceE); });
  writeField(outA, "stage size arr =", kKeyWidth, [&] { stageSizeArrE.write(outA); });
  writeField(outA, "rej thr arr =", kKeyWidth, [&] { rejThrArrE.write(outA); });
  writeField(outA, "fpr arr =", kKeyWidth, [&] { fprArrE.write(outA); });
  writeField(outA, "specs =", kKeyWidth, [&] { specsE.write(outA); });
  // read has no step of its own for this field; it passes activeStagesE to readAtoms instead.
  writeField(outA, "active stages = ", 0, [&] { outA.write(activeStagesE); });
  vcf_internal::writeAtoms(outA, quadDataArrE);
  return outA;
}

esm_InStream& vcf_QuadFeature::read(esm_InStream& inA) {
  // Created before anything is read, so that an exception at any later step leaves no stage
  // active.
  vcf_internal::NoStageUnlessRead guard(activeStagesE);
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "patch width =");
  inA.read(patchWidthE);
  expectKey(inA, "patch height =");
  inA.read(patchHeightE);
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
  vcf_internal::readAtoms(inA, stageSizeArrE, activeStagesE, quadDataArrE, kRecordBytes, kReadSignature);
  // Must follow readAtoms, which is handed activeStagesE, the count that the thresholds are
  // checked against.
  vcf_internal::checkStageArrays(activeStagesE, stages(), rejThrArrE, "rej thr arr", kReadSignature);
  checkIntegrity();
  // Releases the guard, so it has to stay behind the last check that can throw.
  guard.read();
  return inA;
}
