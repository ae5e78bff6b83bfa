#include "Kernel/common/src/PoseFeature/rollestimator.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 100;

const vpf_Feature& featureAt(const ebs_ObjectArr& arrA, int32 indexA) {
  return static_cast<const vpf_Feature&>(arrA.object(indexA));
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
  if (workFeatureE.isNull()) workFeatureE.create(featureArrE.object(0).classId());
  if (stepA < 0 || stepA / n > 3) return 0.0f;
  const int32 q = stepA / n;
  const vpf_Feature& feature = featureAt(featureArrE, stepA - q * n);
  if (q == 0) return feature.activity(iPatchA, iWidthA, invDevA);
  if (q % 2 == 1 && feature.patchWidth() != feature.patchHeight()) {
    throw ert_Error("float vpf_RollEstimator::stepActivity( int32 stepA, const uint32* iPatchA, int32 iWidthA, float "
                    "invDevA ) const:\nan odd quarter turn of a %i x %i feature is not supported",
                    feature.patchWidth(), feature.patchHeight());
  }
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
  // Every element is evaluated as a feature and copied into one scratch
  // object: one feature class and one patch size throughout.
  for (int32 i = 0; i < features.size(); ++i) {
    const ebs_ClassId& cid = features.classId(i);
    if (!cid.isA(vpf_classIdOf(vpf_CID_Feature)) || (i > 0 && cid.number != features.classId(0).number)) {
      vbf_internal::refuseRead(classId(), "element %i is not a feature of the class of element 0", i);
    }
    const vpf_Feature& f = featureAt(features, i);
    if (f.patchWidth() != featureAt(features, 0).patchWidth() || f.patchHeight() != featureAt(features, 0).patchHeight()) {
      vbf_internal::refuseRead(classId(), "element %i differs in patch size from element 0", i);
    }
  }
  featureArrE = features;
  return inA;
}
