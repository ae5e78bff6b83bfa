/*
 * Holds the copying, the stored form and the scoring of a classifier built from two features.
 * Assignments arriving through a base class pass a class check and then reach the one memberwise
 * operator=, which the copy constructor calls directly. write and read handle the fields in the
 * same order, so a change to one needs the same change in the other. process validates the parts,
 * has workE build the patch, then averages the two features' difference over the shifts. workE is
 * scratch space that a const call overwrites.
 */
#include "Kernel/common/src/LearnedFeature/binsymclassifier.h"

#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

namespace {

// write stamps this number; read passes it to ebs_version and uses the version it gets back to
// choose how the transform and the operator are loaded.
const int32 kVersion = 101;
const char kProcessSig[] =
    "float vlf_BinSymClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) const";

// Text: keys padded to 16 characters.
template <class Write>
void field(esm_OutStream& outA, const char* keyA, Write writeA) {
  // The longest key passed here, "conf operator =", has 15 characters, so a width of 16 still
  // leaves a space before the value.
  vlf_internal::writeKeyed(outA, keyA, 16, writeA);
}

const vlf_Feature* featureIn(const ebs_ObjectRef& refA) {
  return vlf_internal::heldAs<vlf_Feature>(refA, vlf_classIdOf(vlf_CID_Feature));
}

}  // namespace

vlf_BinSymClassifier::vlf_BinSymClassifier(const vlf_BinSymClassifier& classifierA)
    : ert_RefCounted(), vcl_BinClassifier() {
  operator=(classifierA);
}

vlf_BinSymClassifier::vlf_BinSymClassifier(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_BinSymClassifier::operator=(const ebs_Object& objectA) {
  // The type assignable returns selects the memberwise overload; a plain ebs_Object here would
  // make this function call itself.
  return operator=(vlf_internal::assignable<vlf_BinSymClassifier>(objectA, vlf_CID_BinSymClassifier));
}

vcl_BinClassifier& vlf_BinSymClassifier::operator=(const vcl_BinClassifier& classifierA) {
  // The cast picks the class-checked overload. Without it the argument matches this very function
  // and the call would recurse without end.
  operator=(static_cast<const ebs_Object&>(classifierA));
  return *this;
}

vlf_BinSymClassifier& vlf_BinSymClassifier::operator=(const vlf_BinSymClassifier& classifierA) {
  if (this == &classifierA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerPatchTrafo = patchTrafoE.ptr();
  const ebs_ObjectPtr formerPosFeature = posFeatureE.ptr();
  const ebs_ObjectPtr formerNegFeature = negFeatureE.ptr();
  // workE is left out of the copy on purpose: process fills it through make before reading it.
  tagE = classifierA.tagE;
  patchSizeE = classifierA.patchSizeE;
  borderE = classifierA.borderE;
  patchTrafoE = classifierA.patchTrafoE;
  posFeatureE = classifierA.posFeatureE;
  negFeatureE = classifierA.negFeatureE;
  stageBaseE = classifierA.stageBaseE;
  confOperatorE = classifierA.confOperatorE;
  return *this;
}

const ebs_ClassId& vlf_BinSymClassifier::classId() const { return vlf_classIdOf(vlf_CID_BinSymClassifier); }

esm_OutStream& vlf_BinSymClassifier::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  using vlf_internal::put;
  // The one key not padded; a tag holding a double quote (text) or a zero
  // byte (binary) would read back cut there: refused.
  vlf_internal::writeKeyed(outA, "tag = ", 0, [&] {
    ebs_writeQuotedString(outA, tagE, "esm_OutStream& vlf_BinSymClassifier::write( esm_OutStream& outA ) const");
  });
  field(outA, "patch size =", [&] { put(outA, patchSizeE); });
  field(outA, "border =", [&] { put(outA, borderE); });
  field(outA, "patch trafo =", [&] { put(outA, patchTrafoE); });
  field(outA, "pos feature =", [&] { put(outA, posFeatureE); });
  field(outA, "neg feature =", [&] { put(outA, negFeatureE); });
  field(outA, "stage base =", [&] { put(outA, stageBaseE); });
  field(outA, "conf operator =", [&] { put(outA, confOperatorE); });
  return outA;
}

esm_InStream& vlf_BinSymClassifier::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  using vlf_internal::readField;
  if (vlf_internal::isText(inA)) inA.expect("tag =");
  inA >> tagE;
  readField(inA, "patch size =", patchSizeE);
  readField(inA, "border =", borderE);
  vlf_ClassifierFields older(version);
  older.readTrafo(inA, patchTrafoE);
  readField(inA, "pos feature =", posFeatureE);
  readField(inA, "neg feature =", negFeatureE);
  readField(inA, "stage base =", stageBaseE);
  // Comes after readTrafo because it takes patchTrafoE, which must already hold the value just
  // read.
  older.readOperator(inA, patchTrafoE, confOperatorE, 0.0f, classId().name);
  return inA;
}

float vlf_BinSymClassifier::process(eim_Image& imageA, const egp_SpatialGraph& graphA) const {
  // 1. Every part before any work.
  const vde_ImageTrafo& trafo = vlf_ClassifierPatch::checkedTrafo(imageA, patchTrafoE, kProcessSig);
  if (posFeatureE.isNull()) throw ert_Error("%s:\npositive feature missing", kProcessSig);
  if (negFeatureE.isNull()) throw ert_Error("%s:\nnegative feature missing", kProcessSig);
  const vlf_Feature* pos = featureIn(posFeatureE);
  if (pos == nullptr) throw ert_Error("%s:\ninvalid positive feature", kProcessSig);
  const vlf_Feature* neg = featureIn(negFeatureE);
  if (neg == nullptr) throw ert_Error("%s:\ninvalid negative feature", kProcessSig);
  vlf_ClassifierPatch::checkSize(patchSizeE, borderE, kProcessSig);
  const ets_ScalarOperator* op = vlf_ClassifierPatch::optionalOperator(confOperatorE, kProcessSig);

  // 2.-3. The bordered patch; the stage counts are compared once it is made.
  workE.make(trafo, imageA, graphA, patchSizeE, borderE, kProcessSig);
  // One count serves both features in the loop below, which is valid only because unequal counts
  // raise here.
  const int32 active = pos->activeStages();
  if (active != neg->activeStages()) throw ert_Error("%s:\nactive stages mismatch", kProcessSig);
  // Has to follow make, since the features are checked against the patch that workE now holds.
  workE.checkFits(*pos, "positive feature", kProcessSig);
  workE.checkFits(*neg, "negative feature", kProcessSig);

  // 4.-7. Both features at every shift, the same damping for both.
  vlf_Opinion opinion;
  const int32 n = workE.shifts();
  float sum = 0.0f;
  double wide = 0.0;
  for (int32 y = 0; y < n; ++y) {
    for (int32 x = 0; x < n; ++x) {
      const vlf_Patch& window = workE.at(x, y);
      const float p = vlf_ClassifierPatch::dampedConfidence(*pos, window, opinion, active, stageBaseE, kProcessSig);
      const float q = vlf_ClassifierPatch::dampedConfidence(*neg, window, opinion, active, stageBaseE, kProcessSig);
      sum = sum + (p - q);
      // Widening p makes the subtraction run in double, so this total avoids the rounding of the
      // float sum beside it.
      wide += static_cast<double>(p) - q;
    }
  }
  // With n = 2 and differences 0.5, 0.25, -0.25 and 0.5, sum is 1.0 and the plain mean 0.25. The
  // int64 cast matters because n * n no longer fits int32 from n = 46341 on.
  float mean = vlf_ClassifierPatch::windowMean(sum, wide, n, sum / static_cast<float>(static_cast<int64>(n) * n));
  // Applied once to the mean, not to each window; without an operator the mean is returned as it
  // is and can be negative.
  if (op != nullptr) mean = op->map(mean);
  return mean;
}
