/*
 * Scores an image patch by walking one flat array of atoms stage by stage, and stores, loads,
 * turns and mirrors those atoms. stageSizeArrE cuts the array into consecutive stages; activity
 * and evaluate share that walk, but only evaluate compares the running sum with the thresholds.
 * The walk does no bounds checks of its own, so read tests array lengths, cols and atom positions
 * first. Turns and mirrors rewrite the atoms in place and leave stage sizes and thresholds alone.
 */
#include "Kernel/common/src/ColorCascade/wavefeature.h"

#include <cfloat>

#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/staged_internal.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {
const int32 kVersion = 100;
const int32 kKeyWidth = 17;
// Sum of an atom's fields: 8 single bytes, two floats (8), the shift (1), 15 thresholds, 16
// activities and the 4-byte channel, 8 + 8 + 1 + 15 + 16 + 4 = 52.
const int32 kRecordBytes = 52;
// Cells a side beyond any window the detector scans.
const int32 kMaxCols = 65535;
const char* const kReadSignature = "esm_InStream& vcf_WaveFeature::read( esm_InStream& inA )";
}  // namespace

VCF_COMMON_MEMBERS_OF(vcf_WaveFeature, vcf_CID_WaveFeature, vcf_Feature, vcf_CID_Feature)

vcf_Feature& vcf_WaveFeature::operator=(const vcf_Feature& featureA) {
  // The cast picks the ebs_Object overload; without it this operator would call itself without
  // end.
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

vcf_WaveFeature& vcf_WaveFeature::operator=(const vcf_WaveFeature& featureA) {
  if (this == &featureA) return *this;
  vcf_Feature::operator=(featureA);
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  minVarianceE = featureA.minVarianceE;
  colsE = featureA.colsE;
  stageSizeArrE = featureA.stageSizeArrE;
  rejThrArrE = featureA.rejThrArrE;
  accThrArrE = featureA.accThrArrE;
  fprArrE = featureA.fprArrE;
  specsE = featureA.specsE;
  activeStagesE = featureA.activeStagesE;
  waveDataArrE = featureA.waveDataArrE;
  return *this;
}

void vcf_WaveFeature::init() {
  patchWidthE = 0;
  patchHeightE = 0;
  minVarianceE = 0.0f;
  colsE = 0;
  activeStagesE = 0;
}

// Caps the count at stages(), so the stage loops cannot index past stageSizeArrE: with 8 stages,
// 12 becomes 8.
void vcf_WaveFeature::activeStages(int32 stagesA) { activeStagesE = stagesA < stages() ? stagesA : stages(); }

void vcf_WaveFeature::checkIntegrity() const {
  for (int32 i = 0; i < waveDataArrE.size(); ++i) waveDataArrE[i].checkIntegrity(patchWidthE, patchHeightE, colsE);
}

// The plain sum over the active stages with no threshold looked at, so it can differ from the
// activity evaluate leaves after stopping early.
float vcf_WaveFeature::activity(const vcf_Patch& patchA) const {
  const float mean = meanFactor();
  float a = 0.0f;
  const vcf_WaveData* atom = waveDataArrE.data;
  for (int32 s = 0; s < activeStagesE; ++s) {
    // atom is not reset between stages: each end is counted from where the previous stage stopped,
    // so sizes 3 and 5 give atoms 0 to 2, then 3 to 7.
    for (const vcf_WaveData* end = atom + stageSizeArrE[s]; atom < end; ++atom) {
      a += atom->activity(atom->response(patchA, colsE, minVarianceE, mean));
    }
  }
  return a;
}

// Continues from the activity and confidence already in opinionA rather than from zero, so
// features can be evaluated in sequence on one opinion. Answers -1 for rejected, 1 for accepted
// early, 0 for passed.
int32 vcf_WaveFeature::evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA) const {
  const float mean = meanFactor();
  opinionA.stagesE += static_cast<uint32>(activeStagesE);
  float a = opinionA.activityE;
  float conf = opinionA.confidenceE;
  int32 status = 0;
  int32 s = 0;
  const vcf_WaveData* atom = waveDataArrE.data;
  for (; s < activeStagesE; ++s) {
    for (const vcf_WaveData* end = atom + stageSizeArrE[s]; atom < end; ++atom) {
      a += atom->activity(atom->response(patchA, colsE, minVarianceE, mean));
    }
    if (a < rejThrArrE[s]) {
      status = -1;
      break;
    }
    // Adds the margin over the rejection threshold for each stage survived: activities 0.25 and
    // 1.0 against thresholds -1 and 0.5 add 1.25 + 0.5 = 1.75. A rejecting stage adds nothing.
    conf += a - rejThrArrE[s];
    if (a > accThrArrE[s]) {
      status = 1;
      break;
    }
  }
  // Rejection and early acceptance count the stages before the deciding
  // one; passing them all counts the active stages.
  opinionA.stageE += static_cast<uint32>(status == 0 ? activeStagesE : s);
  opinionA.activityE = a;
  opinionA.confidenceE = conf;
  opinionA.statusE = status;
  return status;
}

void vcf_WaveFeature::quarterTurn(int32 directionA) {
  const int32 cols = colsE;
  // Atoms store neither cols nor the patch size, so the lambdas pass both: rotateRight needs the
  // patch height, rotateLeft the width.
  vcf_internal::quarterTurn(
      waveDataArrE, patchWidthE, patchHeightE, specsE, directionA,
      [cols](vcf_WaveData& wA, int32 hA) { wA.rotateRight(hA, cols); },
      [cols](vcf_WaveData& wA, int32 widthA) { wA.rotateLeft(widthA, cols); });
}

void vcf_WaveFeature::roll(float angleA) {
  const char* signature = "void vcf_WaveFeature::roll( float angleA )";
  vcf_internal::rollByQuarters(angleA, signature, [&](int32 dA) { quarterTurn(dA); });
}

void vcf_WaveFeature::mirror(float angleA) {
  const int32 cols = colsE;
  vcf_internal::mirrorAtoms(
      waveDataArrE, patchWidthE, patchHeightE, specsE, angleA, "void vcf_WaveFeature::mirror( float angleA )",
      [cols](vcf_WaveData& wA, int32 widthA) { wA.mirrorX(widthA, cols); },
      [cols](vcf_WaveData& wA, int32 hA) { wA.mirrorY(hA, cols); });
}

esm_OutStream& vcf_WaveFeature::write(esm_OutStream& outA) const {
  // read expects these keys in this same order, acceptance thresholds before rejection thresholds;
  // a change here needs the same change there.
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "patch width =", kKeyWidth, [&] { outA.write(patchWidthE); });
  writeField(outA, "patch height =", kKeyWidth, [&] { outA.write(patchHeightE); });
  writeField(outA, "min variance =", kKeyWidth, [&] { outA.write(minVarianceE); });
  writeField(outA, "cols =", kKeyWidth, [&] { outA.write(colsE); });
  writeField(outA, "stage size arr =", kKeyWidth, [&] { stageSizeArrE.write(outA); });
  writeField(outA, "acc thr arr =", kKeyWidth, [&] { accThrArrE.write(outA); });
  writeField(outA, "rej thr arr =", kKeyWidth, [&] { rejThrArrE.write(outA); });
  writeField(outA, "fpr arr =", kKeyWidth, [&] { fprArrE.write(outA); });
  writeField(outA, "specs =", kKeyWidth, [&] { specsE.write(outA); });
  writeField(outA, "active stages =", kKeyWidth, [&] { outA.write(activeStagesE); });
  vcf_internal::writeAtoms(outA, waveDataArrE);
  return outA;
}

esm_InStream& vcf_WaveFeature::read(esm_InStream& inA) {
  vcf_internal::NoStageUnlessRead guard(activeStagesE);
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "patch width =");
  inA.read(patchWidthE);
  expectKey(inA, "patch height =");
  inA.read(patchHeightE);
  expectKey(inA, "min variance =");
  inA.read(minVarianceE);
  expectKey(inA, "cols =");
  inA.read(colsE);
  expectKey(inA, "stage size arr =");
  stageSizeArrE.read(inA);
  expectKey(inA, "acc thr arr =");
  accThrArrE.read(inA);
  expectKey(inA, "rej thr arr =");
  rejThrArrE.read(inA);
  expectKey(inA, "fpr arr =");
  fprArrE.read(inA);
  expectKey(inA, "specs =");
  specsE.read(inA);
  vcf_internal::readAtoms(inA, stageSizeArrE, activeStagesE, waveDataArrE, kRecordBytes, kReadSignature);
  // The fill has to come before the length checks below, since an empty acceptance array would
  // fail them when a stage is active.
  if (accThrArrE.size() == 0) {
    // No acceptance thresholds stored: no stage accepts early.
    accThrArrE.size(rejThrArrE.size());
    for (int32 i = 0; i < accThrArrE.size(); ++i) accThrArrE[i] = FLT_MAX;
  }
  vcf_internal::checkStageArrays(activeStagesE, stages(), rejThrArrE, "rej thr arr", kReadSignature);
  vcf_internal::checkStageArrays(activeStagesE, stages(), accThrArrE, "acc thr arr", kReadSignature);
  if (colsE < 0 || colsE > kMaxCols) throw ert_Error("%s:\ncols %i outside 0 .. %i", kReadSignature, colsE, kMaxCols);
  for (int32 i = 0; i < waveDataArrE.size(); ++i) {
    if (!waveDataArrE[i].gaussInRange(colsE)) {
      throw ert_Error("%s:\natom %i's Gaussian indices pass 256", kReadSignature, i);
    }
  }
  checkIntegrity();
  guard.read();
  return inA;
}
