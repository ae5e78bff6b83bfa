#include "Kernel/common/src/LearnedFeature/compactfeature.h"

#include <cmath>
#include <cstdio>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace vlf_internal {

void writeObjectField(esm_OutStream& outA, const char* keyA, const ebs_Object& objectA) {
  if (isText(outA)) outA.write(keyA);
  objectA.write(outA);
  if (isText(outA)) outA.newLine();
}

void readObjectField(esm_InStream& inA, const char* keyA, ebs_Object& objectA) {
  if (isText(inA)) inA.expect(keyA);
  objectA.read(inA);
}

}  // namespace vlf_internal

namespace {

const int32 kCompactVersion = 100;

}  // namespace

void vlf_CompactFeature::roll(float angleA) {
  if (angleA == 0.0f) return;
  if (angleA == 90.0f) {
    transformAtoms(kRight);
  } else if (angleA == -90.0f) {
    transformAtoms(kLeft);
  } else if (angleA == 180.0f || angleA == -180.0f) {
    roll(90.0f);
    roll(90.0f);
    return;
  } else if (angleA == 270.0f) {
    roll(-90.0f);
    return;
  } else if (angleA == -270.0f) {
    roll(90.0f);
    return;
  } else {
    throw ert_Error("void %s::roll( float angleA ):\nangleA must be multiple of 90 within range -270, ..., 270",
                    classId().name);
  }
  const int32 w = patchWidthE;
  patchWidthE = patchHeightE;
  patchHeightE = w;
  specsE.roll(angleA);
}

void vlf_CompactFeature::mirror(float angleA) {
  if (angleA == 0.0f) {
    transformAtoms(kMirrorX);
    specsE.mirrorLeftRight();
  } else if (angleA == 90.0f) {
    transformAtoms(kMirrorY);
    specsE.mirrorUpDown();
  } else {
    throw ert_Error("void %s::mirror( float angleA ):\nonly angle values 0, 90 are allowed", classId().name);
  }
}

void vlf_CompactFeature::assignShared(const vlf_CompactFeature& featureA) {
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  minVarianceE = featureA.minVarianceE;
  stageSizeArrE = featureA.stageSizeArrE;
  rejThrArrE = featureA.rejThrArrE;
  fprArrE = featureA.fprArrE;
  specsE = featureA.specsE;
  activeStagesE = featureA.activeStagesE;
}

esm_OutStream& vlf_CompactFeature::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // stages that do not hold the atoms, an atom outside the window, more
  // active stages than stages or a threshold that passes every window made
  // a stored feature no read gave back.
  checkStored();
  char sig[128];
  snprintf(sig, sizeof(sig), "esm_OutStream& %s::write( esm_OutStream& outA ) const", classId().name);
  checkRejectionThresholds(sig);
  writeStored(outA);
  return outA;
}

void vlf_CompactFeature::writeStored(esm_OutStream& outA) const {
  using vlf_internal::writeField;
  using vlf_internal::writeObjectField;
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kCompactVersion, true);
  writeLeading(outA);
  writeObjectField(outA, "stage size arr = ", stageSizeArrE);
  if (leadingThresholds() != nullptr) writeObjectField(outA, "acc thr arr =    ", *leadingThresholds());
  writeObjectField(outA, "rej thr arr =    ", rejThrArrE);
  writeObjectField(outA, longTableKeys() ? "fpr arr =        " : "fpr arr = ", fprArrE);
  writeObjectField(outA, longTableKeys() ? "specs =          " : "specs =   ", specsE);
  writeField(outA, "active stages = ", activeStagesE);
  writeAtoms(outA);
}

esm_InStream& vlf_CompactFeature::read(esm_InStream& inA) {
  using vlf_internal::readField;
  using vlf_internal::readObjectField;
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kCompactVersion, true);
  // Read into a fresh feature of this class and taken whole once every
  // check passed: a refused read (active stages above the stage count, a
  // rejection threshold that is no number, a cut form) kept what it read
  // before the refusal, which the feature then wrote and could not read
  // back, or emptied the feature.
  ebs_ObjectPtr fresh;
  fresh.create(classId());
  vlf_CompactFeature* stored = dynamic_cast<vlf_CompactFeature*>(fresh.get());
  if (stored == nullptr) {
    throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\nno feature of this class", classId().name);
  }
  stored->readLeading(inA);
  readObjectField(inA, "stage size arr =", stored->stageSizeArrE);
  if (stored->leadingThresholds() != nullptr) {
    readObjectField(inA, "acc thr arr =", const_cast<ebs_FloatArr&>(*stored->leadingThresholds()));
  }
  readObjectField(inA, "rej thr arr =", stored->rejThrArrE);
  readObjectField(inA, "fpr arr =", stored->fprArrE);
  readObjectField(inA, "specs =", stored->specsE);
  stored->sizeAtoms(stored->atomCount(inA));
  readField(inA, "active stages =", stored->activeStagesE);
  stored->readAtoms(inA);
  stored->completeRead();
  stored->checkIntegrity();
  char sig[128];
  snprintf(sig, sizeof(sig), "esm_InStream& %s::read( esm_InStream& inA )", classId().name);
  stored->checkRejectionThresholds(sig);
  static_cast<ebs_Object&>(*this) = *stored;
  return inA;
}

int32 vlf_CompactFeature::atomCount(esm_InStream& inA) const {
  char sig[128];
  snprintf(sig, sizeof(sig), "esm_InStream& %s::read( esm_InStream& inA )", classId().name);
  // No stages: no atoms, and the array's own "array is empty" warning.
  if (stageSizeArrE.size() == 0) return stageSizeArrE.sum();
  int64 sum = 0;
  for (int32 s = 0; s < stageSizeArrE.size(); ++s) {
    if (stageSizeArrE[s] < 0) throw ert_Error("%s:\nstage %i has negative size %i", sig, s, stageSizeArrE[s]);
    sum += stageSizeArrE[s];
  }
  // Stage sizes are at most 32767, so the count stays far from overflow for
  // any stage count the bytes can hold.
  inA.checkCount(sum, recordBytes(), sig);
  if (sum > 0x7fffffff) throw ert_Error("%s:\n%lli atoms", sig, static_cast<long long>(sum));
  return static_cast<int32>(sum);
}

void vlf_CompactFeature::checkRejectionThresholds(const char* sigA) const {
  // A threshold that is no number, or minus infinity, passes every window
  // and adds a margin (activity - threshold) that is no number or infinite
  // to its confidence: every find of a detector over the cascade would be
  // rated so. No trained cascade holds one; plus infinity rejects every
  // window and is taken.
  for (int32 s = 0; s < rejThrArrE.size(); ++s) {
    const float t = rejThrArrE[s];
    if (std::isnan(t) || (std::isinf(t) && t < 0.0f)) {
      throw ert_Error("%s:\nrejection threshold %i is %g", sigA, s, static_cast<double>(t));
    }
  }
}

void vlf_CompactFeature::checkStages(int32 atomsA, const char* sigA, bool activeA) const {
  int64 sum = 0;
  for (int32 s = 0; s < stageSizeArrE.size(); ++s) {
    if (stageSizeArrE[s] < 0) throw ert_Error("%s:\nstage %i has negative size %i", sigA, s, stageSizeArrE[s]);
    sum += stageSizeArrE[s];
  }
  if (sum != atomsA) {
    throw ert_Error("%s:\nthe stages hold %lli atoms, the feature %i", sigA, static_cast<long long>(sum), atomsA);
  }
  if (activeA && activeStagesE > stages()) throw ert_Error("%s:\nactiveStagesE > stageSizeArrE.size()", sigA);
  if (rejThrArrE.size() < stages()) {
    throw ert_Error("%s:\n%i rejection thresholds for %i stages", sigA, rejThrArrE.size(), stages());
  }
}
