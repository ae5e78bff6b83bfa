/*
 * Scores an image against a landmark graph with one staged feature, and stores, reads and copies
 * the settings that define the score. The parts are held as untyped object references, so copying
 * and reading can leave a classifier whose parts do not suit each other; process checks them on
 * each call. It then has workE cut the bordered patch, sums the damped confidence over the square
 * of window shifts, and passes the mean through the optional operator. workE is scratch that
 * assignment and the streams leave out.
 */
#include "Kernel/common/src/LearnedFeature/binclassifier.h"

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

namespace {

// Binary streams carry no keys, so a change to the field order needs a new number here and a
// branch on the read version.
const int32 kVersion = 102;
const char kProcessSig[] = "float vlf_BinClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) const";

// Text: keys padded to 17 characters.
template <class Write>
void field(esm_OutStream& outA, const char* keyA, Write writeA) {
  // The longest key, "feature switch =", has 16 characters, so 17 leaves one blank before its
  // value.
  vlf_internal::writeKeyed(outA, keyA, 17, writeA);
}

// Gives nullptr for an empty reference as well as for a foreign class; process reports both as an
// invalid feature.
const vlf_Feature* featureIn(const ebs_Object* objectA) {
  if (objectA == nullptr || !objectA->isA(vlf_classIdOf(vlf_CID_Feature))) return nullptr;
  return dynamic_cast<const vlf_Feature*>(objectA);
}

}  // namespace

// The count base is built new instead of copied, as a copy has holders of its own.
vlf_BinClassifier::vlf_BinClassifier(const vlf_BinClassifier& classifierA) : ert_RefCounted(), vcl_BinClassifier() {
  operator=(classifierA);
}

vlf_BinClassifier::vlf_BinClassifier(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_BinClassifier::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_BinClassifier>(objectA, vlf_CID_BinClassifier));
}

vcl_BinClassifier& vlf_BinClassifier::operator=(const vcl_BinClassifier& classifierA) {
  // The cast selects the class-checked overload; without it this operator would call itself
  // without end.
  operator=(static_cast<const ebs_Object&>(classifierA));
  return *this;
}

vlf_BinClassifier& vlf_BinClassifier::operator=(const vlf_BinClassifier& classifierA) {
  if (this == &classifierA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerSwitch = switchE.ptr();
  const ebs_ObjectPtr formerPatchTrafo = patchTrafoE.ptr();
  const ebs_ObjectPtr formerFeature = featureE.ptr();
  patchSizeE = classifierA.patchSizeE;
  borderE = classifierA.borderE;
  switchE = classifierA.switchE;
  patchTrafoE = classifierA.patchTrafoE;
  featureE = classifierA.featureE;
  stageBaseE = classifierA.stageBaseE;
  tagE = classifierA.tagE;
  // The operator goes last, so nothing more is read from the source once the one held here is
  // replaced.
  confOperatorE = classifierA.confOperatorE;
  return *this;
}

const ebs_ClassId& vlf_BinClassifier::classId() const { return vlf_classIdOf(vlf_CID_BinClassifier); }

esm_OutStream& vlf_BinClassifier::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  using vlf_internal::put;
  // A tag holding a double quote (text) or a zero byte (binary) would read back cut there: refused.
  field(outA, "tag =", [&] {
    ebs_writeQuotedString(outA, tagE, "esm_OutStream& vlf_BinClassifier::write( esm_OutStream& outA ) const");
  });
  field(outA, "patch size =", [&] { put(outA, patchSizeE); });
  field(outA, "border =", [&] { put(outA, borderE); });
  field(outA, "feature switch =", [&] { put(outA, switchE); });
  field(outA, "patch trafo =", [&] { put(outA, patchTrafoE); });
  field(outA, "feature =", [&] { put(outA, featureE); });
  field(outA, "stage base =", [&] { put(outA, stageBaseE); });
  field(outA, "conf operator =", [&] { put(outA, confOperatorE); });
  return outA;
}

esm_InStream& vlf_BinClassifier::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  using vlf_internal::readField;
  const bool text = vlf_internal::isText(inA);
  if (text) inA.expect("tag =");
  inA >> tagE;
  readField(inA, "patch size =", patchSizeE);
  readField(inA, "border =", borderE);
  // Text tells by the key whether a switch is stored, binary by the version. Without one switchE
  // keeps its former value.
  if (text ? inA.match("feature switch =") : version >= 102) vlf_internal::take(inA, switchE);
  // In the 1.00 form a reference graph and distance stand in the transform's place, and a factor
  // and offset in the operator's, so both calls on older must keep their positions among the
  // reads.
  vlf_ClassifierFields older(version);
  older.readTrafo(inA, patchTrafoE);
  readField(inA, "feature =", featureE);
  readField(inA, "stage base =", stageBaseE);
  // The older form's logistic curve was centred one unit lower.
  older.readOperator(inA, patchTrafoE, confOperatorE, 1.0f, classId().name);
  return inA;
}

float vlf_BinClassifier::process(eim_Image& imageA, const egp_SpatialGraph& graphA) const {
  // 1. Every part before any work.
  const vde_ImageTrafo& trafo = vlf_ClassifierPatch::checkedTrafo(imageA, patchTrafoE, kProcessSig);
  if (featureE.isNull()) throw ert_Error("%s:\nfeature missing", kProcessSig);
  const vlf_Feature* feature = nullptr;
  ebs_ObjectPtr element;  // holds the chosen element while it is used
  if (switchE.isNull()) {
    feature = featureIn(featureE.get());
    if (feature == nullptr) throw ert_Error("%s:\ninvalid feature", kProcessSig);
  } else {
    const vcl_Switch* selector = vlf_internal::heldAs<vcl_Switch>(switchE, vcl_classIdOf(vcl_CID_Switch));
    if (selector == nullptr) throw ert_Error("%s:\ninvalid switch %s", kProcessSig, switchE.get()->classId().name);
    const ebs_ObjectCollection* features =
        vlf_internal::heldAs<ebs_ObjectCollection>(featureE, ebs_basicClassId(ebs_CID_ObjectCollection));
    if (features == nullptr) {
      throw ert_Error("%s:\ninvalid feature (ebs_ObjectCollection required when switchE is defined)", kProcessSig);
    }
    // The cast to const picks the switch's overload for a const image.
    const int32 index = selector->process(static_cast<const eim_Image&>(imageA), graphA);
    // An empty collection refuses whatever index the switch returns.
    if (index < 0 || index >= features->size()) throw ert_Error("%s:\nindex %i out of range", kProcessSig, index);
    // The element is used as a feature: anything else is refused.
    element = features->objectPtr(index);
    feature = featureIn(element.get());
    if (feature == nullptr) throw ert_Error("%s:\ninvalid feature", kProcessSig);
  }
  vlf_ClassifierPatch::checkSize(patchSizeE, borderE, kProcessSig);
  const ets_ScalarOperator* op = vlf_ClassifierPatch::optionalOperator(confOperatorE, kProcessSig);

  // 2. The bordered patch, then the feature at every shift.
  workE.make(trafo, imageA, graphA, patchSizeE, borderE, kProcessSig);
  workE.checkFits(*feature, "feature", kProcessSig);
  vlf_Opinion opinion;
  const int32 active = feature->activeStages();
  // Border 1 gives shifts 0 to 2, so n is 3 and nine windows are evaluated.
  const int32 n = workE.shifts();
  float sum = 0.0f;
  // The double sum backs up the float one: nine confidences of 2e38 overflow sum at the second
  // window, while wide reaches 1.8e39 and still yields the mean 2e38.
  double wide = 0.0;
  for (int32 y = 0; y < n; ++y) {
    for (int32 x = 0; x < n; ++x) {
      const float v = vlf_ClassifierPatch::dampedConfidence(
          *feature, workE.at(x, y), opinion, active, stageBaseE, kProcessSig);
      sum = sum + v;
      wide += v;
    }
  }
  float mean = vlf_ClassifierPatch::windowMean(sum, wide, n, sum / static_cast<float>(static_cast<int64>(n) * n));
  // The operator maps the finished mean once, not the single confidences.
  if (op != nullptr) mean = op->map(mean);
  return mean;
}
