#include "Kernel/common/src/BitFeature/feature_internal.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace vbf_internal {

void refuse(const char* signatureA, const char* formatA, ...) {
  char reason[512];
  va_list args;
  va_start(args, formatA);
  vsnprintf(reason, sizeof reason, formatA, args);
  va_end(args);
  throw ert_Error("%s:\n%s", signatureA, reason);
}

void refuseRead(const ebs_ClassId& cidA, const char* formatA, ...) {
  char reason[512];
  va_list args;
  va_start(args, formatA);
  vsnprintf(reason, sizeof reason, formatA, args);
  va_end(args);
  throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\n%s", cidA.name, reason);
}

void checkStoredPatch(int32 widthA, int32 heightA, int32 unsetA, const char* signatureA) {
  for (int32 side : {widthA, heightA}) {
    if (side != unsetA && (side < 1 || side > kMaxStoredPatchSide)) {
      refuse(signatureA, "patch size %i x %i is neither %i nor within 1 .. %i", widthA, heightA, unsetA,
             kMaxStoredPatchSide);
    }
  }
}

void writeHead(const ebs_Object& objectA, esm_OutStream& outA, int32 versionA) {
  objectA.ebs_Object::write(outA);
  ebs_writeVersion(outA, objectA.classId(), versionA, true);
}

int32 readHead(ebs_Object& objectA, esm_InStream& inA, int32 versionA) {
  objectA.ebs_Object::read(inA);
  return ebs_version(inA, objectA.classId(), versionA, true);
}

void FieldWriter::key(const char* keyA, int32 columnA) {
  if (!text_) return;
  out_.write(keyA);
  int32 length = 0;
  while (keyA[length] != 0) ++length;
  for (int32 i = length; i < columnA; ++i) out_.put(' ');
}

WeightLevels::WeightLevels(const ebs_FloatArr& weightsA, double levelsA, bool shiftA) : weights(weightsA) {
  scale = weights.normalizeL1();
  if (shiftA) {
    shift = weights.min();
    for (int32 i = 0; i < weights.size(); ++i) weights[i] -= shift;
  }
  factor = levelFactor(weights.max(), levelsA);
}

void refuseNonFinite(const char* signatureA, const ebs_FloatArr& weightsA, const char* nameA) {
  for (int32 i = 0; i < weightsA.size(); ++i) {
    if (!std::isfinite(weightsA[i])) {
      refuse(signatureA, "%s[%i] = %g is not a finite number", nameA, i, static_cast<double>(weightsA[i]));
    }
  }
}

void refuseUnreturnableSum(const char* signatureA, const ebs_FloatArr& weightsA) {
  for (int32 i = 0; i < weightsA.size(); ++i) {
    if (!std::isfinite(weightsA[i]) || weightsA[i] < 0.0f) return;
  }
  // The same normalisation as the create's, so that the test is its result.
  const WeightLevels levels(weightsA, 1.0, false);
  if (!std::isfinite(2.0f * levels.magnitudeSum())) {
    double sum = 0.0;
    for (int32 i = 0; i < weightsA.size(); ++i) sum += weightsA[i];
    refuse(signatureA, "twice the weights' sum of magnitudes, %g, leaves the float range", 2.0 * sum);
  }
}

}  // namespace vbf_internal
