#include "Kernel/common/src/GenderClassification/classifier.h"

#include <cmath>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/vgc_internal.h"
#include "Kernel/common/src/GenderClassification/loglossgaborfeature.h"
#include "Kernel/common/src/GenderClassification/rectgenderfeature.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const int32 kVersion = 100;
const char* const kInProcessSig = "void vgc_Classifier::inProcess() const";

}  // namespace

vgc_Classifier::vgc_Classifier(const vgc_Classifier& classifierA) : ert_RefCounted(), epi_Module() {
  operator=(classifierA);
}

vgc_Classifier::vgc_Classifier(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vgc_Classifier::operator=(const ebs_Object& objectA) {
  return operator=(vgc_internal::checkedSource<vgc_Classifier>(
      objectA, vgc_CID_Classifier, "ebs_Object& vgc_Classifier::operator=( const ebs_Object& objectA )"));
}

epi_Module& vgc_Classifier::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vgc_Classifier& vgc_Classifier::operator=(const vgc_Classifier& classifierA) {
  if (this == &classifierA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectArr formerGenderFeatureArr(genderFeatureArrE, 1);
  epi_Module::operator=(static_cast<const epi_Module&>(classifierA));
  genderFeatureArrE = classifierA.genderFeatureArrE;  // clones
  weightArrE = classifierA.weightArrE;
  // New features and weights: prepared again before the next run.
  preparedE = false;
  return *this;
}

const ebs_ClassId& vgc_Classifier::classId() const { return vgc_classIdOf(vgc_CID_Classifier); }

esm_OutStream& vgc_Classifier::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, false);
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("gender feature arr = ");
  genderFeatureArrE.write(outA);
  if (text) outA.newLine().write("weight arr = ");
  weightArrE.write(outA);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vgc_Classifier::read(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, false);
  const bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("gender feature arr =");
  genderFeatureArrE.read(inA);
  try {
    if (text) inA.expect("weight arr =");
    weightArrE.read(inA);
  } catch (const ert_Error&) {
    // A form whose weights were refused after its features were read kept
    // the new features with the weights held before, of another count, and
    // the weights prepared before: the classifier wrote those weights, a
    // read of that form gives 1/n each, and its runs used the old ones. The
    // features read keep the weights a read of them gives, and are prepared.
    prepareStoredWeights();
    throw;
  }
  prepareStoredWeights();
  return inA;
}

// Prepared on every read: a flag left from an earlier read must not let new
// features meet old weights. A read prepares the stored weights themselves.
void vgc_Classifier::prepareStoredWeights() {
  const int32 n = genderFeatureArrE.size();
  if (weightArrE.size() != n) {
    weightArrE.size(n);
    for (int32 i = 0; i < n; ++i) weightArrE[i] = 1.0f / static_cast<float>(n);
  }
  preparedE = false;
  prepare();
}

// The weights of a run are kept beside the stored ones: a const classifier
// (a run, or prepare called on a const object) never writes weightArrE,
// which is not mutable; writing it through a cast was undefined for an
// object defined const.
void vgc_Classifier::prepare() const {
  if (preparedE) return;
  const int32 n = genderFeatureArrE.size();
  preparedWeightArrE = weightArrE;
  if (preparedWeightArrE.size() != n) {
    preparedWeightArrE.size(n);
    for (int32 i = 0; i < n; ++i) preparedWeightArrE[i] = 1.0f / static_cast<float>(n);
  }
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) sum += preparedWeightArrE[i];
  weightSumE = sum;
  preparedE = true;
}

void vgc_Classifier::inProcess() const {
  if (dcrE.heldObject(epi_MAIN_SPATIAL_GRAPH) == nullptr) {
    throw ert_Error("%s:\nGraph missing!\nThis module should be placed behind a landmarker module.\n", kInProcessSig);
  }
  prepare();
  // The typed accessors refuse a missing image and entries of the wrong
  // class before any feature runs.
  const eim_Image& image = dcrE.image(epi_MAIN_BYTE_IMAGE);
  if (!image.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("%s:\nepi_MAIN_BYTE_IMAGE holds no eim_ByteImage ('%s')", kInProcessSig, image.classId().name);
  }
  const eim_ByteImage& grey = static_cast<const eim_ByteImage&>(image);
  const egp_SpatialGraph& graph = dcrE.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  float score = 0.0f;
  double wideScore = 0.0;
  const int32 n = genderFeatureArrE.size();
  const ebs_FloatArr& weights = preparedWeightArrE;
  for (int32 i = 0; i < n && i < weights.size(); ++i) {
    ebs_Object* feature = genderFeatureArrE[i].get();
    if (feature == nullptr) continue;
    float v;
    if (feature->isA(vgc_classIdOf(vgc_CID_RectGenderFeature))) {
      v = static_cast<vgc_RectGenderFeature&>(*feature).process(grey, graph);
    } else if (feature->isA(vgc_classIdOf(vgc_CID_GaborGenderFeature))) {
      v = static_cast<vgc_GaborGenderFeature&>(*feature).process(grey, graph);
    } else if (feature->isA(vgc_classIdOf(vgc_CID_LogLossGaborFeature))) {
      v = static_cast<vgc_LogLossGaborFeature&>(*feature).process(grey, graph);
    } else {
      continue;
    }
    score = v * weights[i] + score;
    wideScore = static_cast<double>(v) * weights[i] + wideScore;
  }
  // Weights summing to 0 (or no features) give score 0, both classes 0.5.
  const float floatScore = weightSumE != 0.0f ? score / weightSumE : 0.0f;
  score = floatScore;
  // Finite weights near the float range's end (two of 3e38) overflowed the
  // float weight sum or score: the score came out NaN or 0 (and both
  // confidences with it) though the weighted mean is finite. Those runs
  // take the mean in double; every other run keeps its float steps.
  if (!std::isfinite(floatScore) || std::isinf(weightSumE)) {
    // Over the prepared weights, as the weight sum is: after a read that
    // failed part-way the features read outnumber them, and the sum ran
    // past the prepared weights.
    double wideSum = 0.0;
    for (int32 i = 0; i < weights.size(); ++i) wideSum += weights[i];
    if (std::isfinite(wideScore) && std::isfinite(wideSum)) {
      score = wideSum != 0.0 ? static_cast<float>(wideScore / wideSum) : 0.0f;
    }
  }
  scoreE = score;
  ebs_ObjectSet& info = static_cast<ebs_ObjectSet&>(dcrE.set(epi_CLASS_INFO, ebs_basicClassId(ebs_CID_ObjectSet)));
  info.add(1, ebs_FloatObj(static_cast<float>(0.5 * (1.0 - static_cast<double>(score)))));
  info.add(2, ebs_FloatObj(static_cast<float>(0.5 * (static_cast<double>(score) + 1.0))));
}
