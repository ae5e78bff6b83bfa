#include "Kernel/common/src/PoseFeature/rollestimator.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"

namespace {

const int32 kVersion = 100;

const char kStepSig[] =
    "float vpf_RollEstimator::stepActivity( int32 stepA, const uint32* iPatchA, int32 iWidthA, float invDevA ) const";

// The array is read and assigned as it comes: an element is evaluated only
// once it is known to be a pose feature (another object would be called
// through the wrong class).
const vpf_Feature& featureAt(const ebs_ObjectArr& arrA, int32 indexA) {
  return vpf_internal::asFeature(arrA.object(indexA), kStepSig, "a roll element");
}

}  // namespace

ebs_Object& vpf_RollEstimator::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_RollEstimator>(objectA, vpf_classIdOf(vpf_CID_RollEstimator)));
}

vpf_RollEstimator& vpf_RollEstimator::operator=(const vpf_RollEstimator& estimatorA) {
  if (&estimatorA != this) featureArrE = estimatorA.featureArrE;
  return *this;
}

bool vpf_RollEstimator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vpf_classIdOf(vpf_CID_RollEstimator));
}

const ebs_ClassId& vpf_RollEstimator::classId() const { return vpf_classIdOf(vpf_CID_RollEstimator); }

float vpf_RollEstimator::stepActivity(int32 stepA, const uint32* iPatchA, int32 iWidthA, float invDevA) const {
  const int32 n = featureArrE.size();
  if (n <= 0) return 0.0f;
  if (workFeatureE.isNull()) workFeatureE.create(featureAt(featureArrE, 0).classId());
  if (stepA < 0 || stepA / n > 3) return 0.0f;
  const int32 q = stepA / n;
  const vpf_Feature& feature = featureAt(featureArrE, stepA - q * n);
  if (q == 0) return feature.activity(iPatchA, iWidthA, invDevA);
  // A quarter turn of a non-square element swaps its sizes: the window the
  // caller checked holds the elements as they are, and the turned copy
  // would read its rows past the table.
  if (q % 2 == 1 && feature.patchWidth() != feature.patchHeight()) {
    throw ert_Error("%s:\nan odd quarter turn of a %i x %i feature is not supported", kStepSig, feature.patchWidth(),
                    feature.patchHeight());
  }
  // The scratch feature keeps the class of element 0 when it was made: an
  // element of another class fails in its assignment.
  vpf_Feature& work = static_cast<vpf_Feature&>(*workFeatureE);
  work = static_cast<const ebs_Object&>(feature);
  if (q == 1) work.rotateRight90();
  if (q == 2) {
    work.rotateRight90();
    work.rotateRight90();
  }
  if (q == 3) work.rotateLeft90();
  return work.activity(iPatchA, iWidthA, invDevA);
}

float vpf_RollEstimator::angDeg(const uint32* iPatchA, int32 iWidthA, float invDevA, float rollMidDegA,
                                float rollRangeDegA, float* activityPtrA) const {
  const int32 n = featureArrE.size();
  float best = -FLT_MAX;
  float bestAngle = 0.0f;
  if (n > 0) {
    const float step = static_cast<float>(90.0 / n);
    const float half = rollRangeDegA * 0.5f;
    for (int32 i = 0; i < 4 * n; ++i) {
      float angle = static_cast<float>(i) * step;
      if (angle >= 180.0f) angle -= 360.0f;
      float d = std::fabs(angle - rollMidDegA);
      if (d > 180.0f) d = 360.0f - d;
      if (!(d < half)) continue;
      const float a = stepActivity(i, iPatchA, iWidthA, invDevA);
      if (a > best) {
        best = a;
        bestAngle = angle;
      }
    }
  }
  if (activityPtrA != nullptr) *activityPtrA = best;
  return bestAngle;
}

esm_OutStream& vpf_RollEstimator::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("feature arr =", 14, featureArrE);
  return outA;
}

esm_InStream& vpf_RollEstimator::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  ebs_ObjectArr features;
  vbf_internal::FieldReader fields(inA);
  fields.object("feature arr =", features);
  // Taken as stored: the elements are checked where a step evaluates them.
  featureArrE = features;
  return inA;
}
