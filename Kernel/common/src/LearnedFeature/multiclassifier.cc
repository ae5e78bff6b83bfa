#include "Kernel/common/src/LearnedFeature/multiclassifier.h"

#include <cmath>
#include <cstdio>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/LearnedFeature/classifierpatch.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

namespace {

const int32 kVersion = 100;
const char kProcessSig[] = "float vlf_MultiClassifier::process( .... ) const";
const char kClassTagSig[] = "const char* vlf_MultiClassifier::classTag( int32 indexA ) const";

// An optional map: null when the reference is empty; one of another family
// would be cast blindly otherwise.
template <class Map>
const Map* optionalMap(const ebs_ObjectRef& refA, const ebs_ClassId& familyA, const char* nameA) {
  if (refA.isNull()) return nullptr;
  const Map* map = vlf_internal::heldAs<Map>(refA, familyA);
  if (map == nullptr) throw ert_Error("%s:\ninvalid %s", kProcessSig, nameA);
  return map;
}

}  // namespace

vlf_MultiClassifier::vlf_MultiClassifier(const vlf_MultiClassifier& classifierA)
    : ert_RefCounted(), vcl_MultiClassifier() {
  operator=(classifierA);
}

vlf_MultiClassifier::vlf_MultiClassifier(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_MultiClassifier::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_MultiClassifier>(objectA, vlf_CID_MultiClassifier));
}

vcl_MultiClassifier& vlf_MultiClassifier::operator=(const vcl_MultiClassifier& classifierA) {
  operator=(static_cast<const ebs_Object&>(classifierA));
  return *this;
}

vlf_MultiClassifier& vlf_MultiClassifier::operator=(const vlf_MultiClassifier& classifierA) {
  if (this == &classifierA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerPatchTrafo = patchTrafoE.ptr();
  const ebs_ObjectPtr formerFeatureArr = featureArrE.ptr();
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  const ebs_ObjectPtr formerClassValMap = classValMapE.ptr();
  vcl_MultiClassifier::operator=(static_cast<const vcl_MultiClassifier&>(classifierA));
  patchSizeE = classifierA.patchSizeE;
  borderE = classifierA.borderE;
  patchTrafoE = classifierA.patchTrafoE;
  stageBaseE = classifierA.stageBaseE;
  featureArrE = classifierA.featureArrE;
  vectorMapE = classifierA.vectorMapE;
  confFactorE = classifierA.confFactorE;
  confOffsetE = classifierA.confOffsetE;
  tagListE = classifierA.tagListE;
  classValMapE = classifierA.classValMapE;
  confMapE = classifierA.confMapE;
  return *this;
}

const ebs_ClassId& vlf_MultiClassifier::classId() const { return vlf_classIdOf(vlf_CID_MultiClassifier); }

esm_OutStream& vlf_MultiClassifier::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  using vlf_internal::writeField;
  writeField(outA, "patch size =    ", patchSizeE);
  writeField(outA, "border =        ", borderE);
  writeField(outA, "patch trafo =   ", patchTrafoE);
  writeField(outA, "stage base =    ", stageBaseE);
  writeField(outA, "feature arr =   ", featureArrE);
  writeField(outA, "vector map =    ", vectorMapE);
  writeField(outA, "conf factor =   ", confFactorE);
  writeField(outA, "conf offset =   ", confOffsetE);
  if (vlf_internal::isText(outA)) outA.write("tag list = ");
  tagListE.writeBlock(outA);
  if (vlf_internal::isText(outA)) outA.newLine();
  writeField(outA, "class val map = ", classValMapE);
  writeField(outA, "conf map =      ", confMapE);
  return outA;
}

esm_InStream& vlf_MultiClassifier::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  using vlf_internal::readField;
  readField(inA, "patch size =", patchSizeE);
  readField(inA, "border =", borderE);
  readField(inA, "patch trafo =", patchTrafoE);
  readField(inA, "stage base =", stageBaseE);
  readField(inA, "feature arr =", featureArrE);
  readField(inA, "vector map =", vectorMapE);
  readField(inA, "conf factor =", confFactorE);
  readField(inA, "conf offset =", confOffsetE);
  if (vlf_internal::isText(inA)) inA.expect("tag list =");
  tagListE.readBlock(inA);
  readField(inA, "class val map =", classValMapE);
  readField(inA, "conf map =", confMapE);
  return inA;
}

int32 vlf_MultiClassifier::numberOfClasses() const { return tagListE.size(); }

const char* vlf_MultiClassifier::classTag(int32 indexA) const {
  // The list's cursor would walk off its ring.
  if (indexA < 0 || indexA >= tagListE.size()) {
    throw ert_RangeError("%s:\nclass index %i outside 0 ... %i", kClassTagSig, indexA, tagListE.size() - 1);
  }
  return tagListE.element(indexA).cStr();
}

float vlf_MultiClassifier::process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ebs_FloatArr& scoreArrA,
                                   int32* classIndexPtrA, float* classValuePtrA) const {
  // 1. Every part before any output.
  const vde_ImageTrafo& trafo = vlf_ClassifierPatch::checkedTrafo(imageA, patchTrafoE, kProcessSig);
  if (featureArrE.isNull()) throw ert_Error("%s:\npositive feature missing", kProcessSig);
  const ebs_ObjectCollection* features =
      vlf_internal::heldAs<ebs_ObjectCollection>(featureArrE, ebs_basicClassId(ebs_CID_ObjectCollection));
  if (features == nullptr) throw ert_Error("%s:\ninvalid feature array", kProcessSig);
  const int32 count = features->size();
  if (count == 0) throw ert_Error("%s:\nno features available", kProcessSig);
  vlf_ClassifierPatch::checkSize(patchSizeE, borderE, kProcessSig);
  const ebs_ClassId& featureClass = vlf_classIdOf(vlf_CID_Feature);
  for (int32 i = 0; i < count; ++i) {
    const ebs_ObjectPtr element = features->objectPtr(i);
    const vlf_Feature* f = element.isNull() || !element->isA(featureClass)
                               ? nullptr
                               : dynamic_cast<const vlf_Feature*>(element.get());
    if (f == nullptr) throw ert_Error("%s:\ninvalid feature", kProcessSig);
  }
  const ets_VectorMap* vectorMap =
      optionalMap<ets_VectorMap>(vectorMapE, ets_classIdOf(ets_CID_VectorMap), "vector map");
  const ets_ScalarMap* classValMap =
      optionalMap<ets_ScalarMap>(classValMapE, ets_classIdOf(ets_CID_ScalarMap), "class value map");
  const ets_ScalarMap* confMap = optionalMap<ets_ScalarMap>(confMapE, ets_classIdOf(ets_CID_ScalarMap), "conf map");

  // 2.-4. The bordered patch and its tables.
  workE.make(trafo, imageA, graphA, patchSizeE, borderE, kProcessSig);
  for (int32 i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "feature %d", static_cast<int>(i));
    workE.checkFits(static_cast<const vlf_Feature&>(features->object(i)), name, kProcessSig);
  }

  // 5.-7. Every feature at every shift.
  vlf_Opinion opinion;
  ets_FloatVec scores;
  scores.size(count);
  const int32 n = workE.shifts();
  const float r = 1.0f / static_cast<float>(static_cast<int64>(n) * n);
  for (int32 k = 0; k < count; ++k) {
    const vlf_Feature& feature = static_cast<const vlf_Feature&>(features->object(k));
    const int32 active = feature.activeStages();
    float sum = 0.0f;
    double wide = 0.0;
    for (int32 y = 0; y < n; ++y) {
      for (int32 x = 0; x < n; ++x) {
        const float v = vlf_ClassifierPatch::dampedConfidence(
            feature, workE.at(x, y), opinion, active, stageBaseE, kProcessSig);
        sum = sum + v;
        wide += v;
      }
    }
    scores[k] = vlf_ClassifierPatch::windowMean(sum, wide, n, sum * r);
  }

  // 8.-10. Mapped, matched with the tags, squashed.
  if (vectorMap != nullptr) {
    ets_FloatVec mapped;
    vectorMap->map(scores, mapped);
    scores = mapped;
  }
  if (tagListE.size() != scores.size()) throw ert_Error("%s:\nnumber of tags mismatch", kProcessSig);
  // No tags and no scores: there is no largest output to answer with.
  if (scores.size() == 0) throw ert_Error("%s:\nno class scores", kProcessSig);
  for (int32 i = 0; i < scores.size(); ++i) {
    const float t = scores[i] * confFactorE + confOffsetE;
    // A product past the float range meeting an infinite offset of the
    // other sign is no number in float; in double it is that offset.
    const double wide = std::isnan(t) ? static_cast<double>(scores[i]) * confFactorE + confOffsetE : t;
    // Still no number from a score that is one: an infinite factor times a
    // score of 0, an offset that is no number, or infinities of both signs.
    // The output and the answer would be NaN.
    if (std::isnan(wide) && !std::isnan(scores[i])) {
      throw ert_Error("%s:\nconf factor %g and offset %g give outputs that are not finite", kProcessSig,
                      static_cast<double>(confFactorE), static_cast<double>(confOffsetE));
    }
    scores[i] = static_cast<float>(vlf_halfTanh(wide));
  }

  // 11.-15. The answers.
  scoreArrA.size(scores.size());
  for (int32 i = 0; i < scores.size(); ++i) scoreArrA[i] = scores[i];
  if (classIndexPtrA != nullptr) *classIndexPtrA = scoreArrA.maxIndex();
  if (classValuePtrA != nullptr && classValMap != nullptr) *classValuePtrA = classValMap->map(scores);
  float result = scoreArrA.max();
  if (classValuePtrA != nullptr && confMap != nullptr) result = confMap->map(scores);
  return result;
}
