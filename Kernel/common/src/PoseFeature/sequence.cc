#include "Kernel/common/src/PoseFeature/sequence.h"

#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"

namespace {

const int32 kVersion = 100;
const char kActivitySig[] =
    "float vpf_Sequence::activity( const uint8* patchA, int32 imageWidthA, float avgA, float invDevA ) const";

}  // namespace

ebs_Object& vpf_Sequence::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_Sequence>(objectA, vpf_classIdOf(vpf_CID_Sequence)));
}

vpf_Sequence& vpf_Sequence::operator=(const vpf_Sequence& sequenceA) {
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectArr formerFeatureArr(featureArrE, 1);
  if (&sequenceA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(sequenceA));
  featureArrE = sequenceA.featureArrE;
  accThrArrE = sequenceA.accThrArrE;
  rejThrArrE = sequenceA.rejThrArrE;
  patchWidthE = sequenceA.patchWidthE;
  patchHeightE = sequenceA.patchHeightE;
  normalizedOutputE = sequenceA.normalizedOutputE;
  return *this;
}

const ebs_ClassId& vpf_Sequence::classId() const { return vpf_classIdOf(vpf_CID_Sequence); }

void vpf_Sequence::add(const vpf_Feature& featureA) {
  const int32 n = featureArrE.size();
  if (n > 0 && (featureA.patchWidth() != patchWidth() || featureA.patchHeight() != patchHeight())) {
    throw ert_Error("%s:\nincorrect patch size in featureA", "void vpf_Sequence::add( const vpf_Feature& featureA )");
  }
  // Growing the array drops its elements: the stages move to a new one,
  // which replaces the old only when every copy succeeded.
  ebs_ObjectArr grown;
  grown.size(n + 1);
  for (int32 i = 0; i < n; ++i) grown.set(i, featureArrE.object(i));
  grown.set(n, featureA);
  featureArrE = grown;
  if (n == 0) {
    patchWidthE = featureA.patchWidth();
    patchHeightE = featureA.patchHeight();
  }
}

float vpf_Sequence::activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const {
  const int32 n = featureArrE.size();
  if (n == 0) return 0.0f;
  float sum = 0.0f;
  // Finite stage activities near the float range's end (3e38 twice) summed
  // to an infinite float, which was returned as the activity and compared
  // with the thresholds (a third stage of -3e38 left it infinite, above a
  // threshold the true sum is below). The sum is kept in double as well and
  // taken, held to the float range, only where the float sum is not finite.
  double wide = 0.0;
  for (int32 i = 0; i < n; ++i) {
    // read and assignment take the stages as they come: a stage is
    // evaluated only as a pose feature that fits the sequence's patch (a
    // larger one would read beyond it, another object is no feature).
    const vpf_Feature& stage = vpf_internal::asFeature(featureArrE.object(i), kActivitySig, "a stage");
    if (stage.patchWidth() > patchWidthE || stage.patchHeight() > patchHeightE) {
      vbf_internal::refuse(kActivitySig, "stage %i is %i x %i, larger than the %i x %i patch", i, stage.patchWidth(),
                           stage.patchHeight(), patchWidthE, patchHeightE);
    }
    const float stageActivity = stage.activity(patchA, imageWidthA, avgA, invDevA);
    sum += stageActivity;
    wide += stageActivity;
    const float held = vbf_internal::finiteSum(sum, wide);
    if (i < rejThrArrE.size() && held < rejThrArrE[i]) {
      if (!normalizedOutputE) return held;
      const float r = held - rejThrArrE[i];
      return -0.5f - static_cast<float>(1.0 - std::exp(static_cast<double>(r)));
    }
    if (i < accThrArrE.size() && held >= accThrArrE[i]) {
      if (!normalizedOutputE) return held;
      const float a = accThrArrE[i] - held;
      return static_cast<float>(1.0 - std::exp(static_cast<double>(a))) + 0.5f;
    }
  }
  sum = vbf_internal::finiteSum(sum, wide);
  if (!normalizedOutputE) return sum;
  const double s = sum;
  if (s > 0.0) {
    const double e = std::exp(-s);
    return static_cast<float>(0.5 * (1.0 - e) / (1.0 + e));
  }
  const double e = std::exp(s);
  return static_cast<float>(0.5 * (e - 1.0) / (e + 1.0));
}

esm_OutStream& vpf_Sequence::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("feature arr =", 15, featureArrE);
  fields.object("acc thr arr =", 15, accThrArrE);
  fields.object("rej thr arr =", 15, rejThrArrE);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.value("normalized output =", 20, normalizedOutputE);
  return outA;
}

esm_InStream& vpf_Sequence::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vpf_Sequence stored;
  vbf_internal::FieldReader fields(inA);
  fields.object("feature arr =", stored.featureArrE);
  fields.object("acc thr arr =", stored.accThrArrE);
  fields.object("rej thr arr =", stored.rejThrArrE);
  fields.value("patch width =", stored.patchWidthE);
  fields.value("patch height =", stored.patchHeightE);
  fields.value("normalized output =", stored.normalizedOutputE);
  // Taken as stored: the stages are checked where they are evaluated.
  operator=(stored);
  return inA;
}
