#include "Kernel/common/src/FaceRecognition/featurevectorcreatorarr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

const int32 kArrVersion = 101;
const char* const kSig =
    "void vfr_FeatureVectorCreatorArr::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";

// Every element a feature-vector creator (another class would be downcast,
// an empty element dereferenced), else "<sigA>:\nelement %i of class '%s'
// is not a vcv_FeatureVectorCreator".
void checkMembers(const ebs_ObjectArr& arrA, const char* sigA) {
  for (int32 i = 0; i < arrA.size(); ++i) {
    const ebs_Object* member = arrA.data[i].get();
    if (dynamic_cast<const vcv_FeatureVectorCreator*>(member) == nullptr) {
      throw ert_Error("%s:\nelement %i of class '%s' is not a vcv_FeatureVectorCreator", sigA, i,
                      member == nullptr ? "NULL" : member->classId().name);
    }
  }
}

}  // namespace

vfr_FeatureVectorCreatorArr::vfr_FeatureVectorCreatorArr(const vfr_FeatureVectorCreatorArr& arrA)
    : ert_RefCounted(), vfr_FeatureVectorCreator() {
  operator=(arrA);
}

vfr_FeatureVectorCreatorArr::vfr_FeatureVectorCreatorArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_FeatureVectorCreatorArr::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_FeatureVectorCreatorArr>(objectA, vfr_CID_FeatureVectorCreatorArr));
}

vfr_FeatureVectorCreator& vfr_FeatureVectorCreatorArr::operator=(const vfr_FeatureVectorCreator& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfr_FeatureVectorCreatorArr& vfr_FeatureVectorCreatorArr::operator=(const vfr_FeatureVectorCreatorArr& arrA) {
  if (this == &arrA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectArr formerArr(arrE, 1);
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  arrE = arrA.arrE;  // member creators cloned
  vectorMapE = arrA.vectorMapE;
  normalizeVectorE = arrA.normalizeVectorE;
  weightByConfidenceE = arrA.weightByConfidenceE;
  return *this;
}

const ebs_ClassId& vfr_FeatureVectorCreatorArr::classId() const {
  return vfr_classIdOf(vfr_CID_FeatureVectorCreatorArr);
}

void vfr_FeatureVectorCreatorArr::init() {
  weightByConfidenceE = false;
  normalizeVectorE = true;
  lastSizeE = 0;
}

esm_OutStream& vfr_FeatureVectorCreatorArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kArrVersion, true);
  writeField(outA, "arr = ", arrE);
  writeField(outA, "weight by confidence = ", weightByConfidenceE);
  writeField(outA, "normalize vector = ", normalizeVectorE);
  writeRef(outA, "vector map =       ", vectorMapE);
  return outA;
}

esm_InStream& vfr_FeatureVectorCreatorArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 v = ebs_version(inA, classId(), kArrVersion, true);
  // Members of any class are taken, as the stored form allows: process
  // refuses one that is no creator before any member runs, and an array
  // holding one reads back what it wrote.
  ebs_ObjectArr members;
  readField(inA, "arr =", members);
  arrE = members;
  weightByConfidenceE = false;
  if (v >= 101) readField(inA, "weight by confidence =", weightByConfidenceE);
  readField(inA, "normalize vector =", normalizeVectorE);
  readRef(inA, "vector map =", vectorMapE);
  return inA;
}

float vfr_FeatureVectorCreatorArr::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                           ets_FloatVec& vecA) const {
  vfr_checkVectorMap(vectorMapE, kSig);
  checkMembers(arrE, kSig);
  // The members share the call's budget.
  const vcv_CallBudget call;
  vecA.fitMemory = false;
  if (vecA.allocatedSize < lastSizeE) vecA.size(lastSizeE);
  vecA.size(0);
  int64 total = 0;
  float weighted = 0.0f;
  // Finite confidences near the float limit overflow the float sum (or n*c);
  // the wide sum gives their mean, which is finite, for those inputs only.
  double wideWeighted = 0.0;
  // Weighted by confidences near the float limit, a member's elements could
  // pass the float range: infinite, and the normalised vector NaN. The
  // normalised vector does not change with a common power-of-two factor, so
  // such members keep their unweighted elements and every element is scaled
  // back into the range below; the other inputs keep their bits.
  const bool scalable = weightByConfidenceE && normalizeVectorE;
  std::vector<std::pair<int32, ets_FloatVec>> passing;
  std::vector<float> passingConfidence;
  double highest = 0.0;
  for (int32 i = 0; i < arrE.size(); ++i) {
    const float c =
        static_cast<const vcv_FeatureVectorCreator&>(*arrE.data[i].get()).process(imageA, graphA, workVecE);
    const int32 n = workVecE.size();
    if (scalable && std::isfinite(c)) {
      double peak = 0.0;
      for (int32 j = 0; j < n; ++j) peak = std::max(peak, std::fabs(static_cast<double>(workVecE[j])));
      peak *= std::fabs(static_cast<double>(c));
      if (std::isfinite(peak)) highest = std::max(highest, peak);
      if (peak > static_cast<double>(FLT_MAX) && std::isfinite(peak)) {
        passing.emplace_back(vecA.size(), workVecE);
        passingConfidence.push_back(c);
      }
    }
    if (weightByConfidenceE) workVecE *= c;
    vecA.pushBack(workVecE);
    weighted += static_cast<float>(n) * c;
    wideWeighted += static_cast<double>(n) * static_cast<double>(c);
    total += n;
  }
  if (!passing.empty()) {
    const double s = std::ldexp(1.0, 100 - std::ilogb(highest));
    for (int32 j = 0; j < vecA.size(); ++j) vecA[j] = static_cast<float>(static_cast<double>(vecA[j]) * s);
    for (size_t k = 0; k < passing.size(); ++k) {
      const double c = static_cast<double>(passingConfidence[k]) * s;
      const ets_FloatVec& w = passing[k].second;
      for (int32 j = 0; j < w.size(); ++j) {
        vecA[passing[k].first + j] = static_cast<float>(static_cast<double>(w[j]) * c);
      }
    }
  }
  lastSizeE = vecA.size();
  vfr_finishVector(vecA, normalizeVectorE, vectorMapE);
  if (total <= 0) return 0.0f;
  const float mean = weighted / static_cast<float>(total);
  return std::isfinite(mean) ? mean : static_cast<float>(wideWeighted / static_cast<double>(total));
}
