#include "Kernel/common/src/BitFeature/stagedfeatures.h"

#include <cmath>
#include <limits>

#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kSequenceVersion = 101;
const int32 kCascadeVersion = 100;

// The stage arrays are public: a caller may put any object there, or cut
// the thresholds short, after the read. A stage is checked where it is
// taken (it was cast to a feature unchecked), with the read's text. This
// runs for every stage of every window a scan scores: the class test alone
// (the class table's bases are the C++ bases, which the class-family test
// holds) makes the cast sound; with a dynamic_cast as well a frame scan of
// cheap stages ran about 13% more instructions, with the class test 2.5%.
const vbf_Feature& stageAt(const ebs_ObjectArr& featuresA, int32 iA, const char* signatureA) {
  const ebs_Object* stage = featuresA[iA].get();
  if (stage == nullptr || !stage->classId().isA(vbf_CID_Feature)) {
    vbf_internal::refuse(signatureA, "stage %i holds no bit feature", iA);
  }
  return static_cast<const vbf_Feature&>(*stage);
}

// The staged rule again in double, for the patches whose float margins or
// sum overflowed: finite thresholds and activities far apart (a threshold of
// -3e38 on two stages) made the float sum infinite, and the activity infinite
// (or NaN) where the true score is finite. The stages pass or reject as in
// float (a float difference has the sign of the exact one); without weights
// the score, at most half the largest margin, fits in float; a weighted
// score beyond the float range is given as the largest float of its sign.
float stagedActivityInDouble(const ebs_ObjectArr& featuresA, const ebs_FloatArr& thrA, const ebs_FloatArr* weightsA,
                             const uint32* patchA, int32 countA, const char* signatureA) {
  const double n = static_cast<double>(countA);
  double s = -n;
  bool rejected = false;
  for (int32 i = 0; i < countA && !rejected; ++i) {
    const float a = stageAt(featuresA, i, signatureA).activity(patchA);
    const double d = static_cast<double>(a) - static_cast<double>(thrA[i]);
    s += weightsA != nullptr ? static_cast<double>((*weightsA)[i]) * d : d;
    rejected = !(a - thrA[i] >= 0.0f);
  }
  const double result = rejected ? (0.5 * s) / n : (0.5 * (s + n)) / n;
  const double most = std::numeric_limits<float>::max();
  if (result > most) return std::numeric_limits<float>::max();
  if (result < -most) return -std::numeric_limits<float>::max();
  return static_cast<float>(result);
}

// The staged rule in float, in its order: s starts at -n, each margin
// (weighted when weightsA is given) is added, the first negative or NaN
// margin ends with (0.5 s) / n, acceptance gives (0.5 (s + n)) / n.
// Thresholds and weights cut short since the read raise instead of being
// read past.
float stagedActivity(const ebs_ObjectArr& featuresA, const ebs_FloatArr& thrA, const ebs_FloatArr* weightsA,
                     const uint32* patchA, int32 countA, const char* signatureA) {
  if (countA <= 0) return 1.0f;
  if (thrA.size() < countA) vbf_internal::refuse(signatureA, "%i thresholds for %i stages", thrA.size(), countA);
  if (weightsA != nullptr && weightsA->size() < countA) {
    vbf_internal::refuse(signatureA, "%i weights for %i stages", weightsA->size(), countA);
  }
  const float n = static_cast<float>(countA);
  float s = static_cast<float>(-countA);
  float result = 0.0f;
  bool rejected = false;
  for (int32 i = 0; i < countA && !rejected; ++i) {
    float d = stageAt(featuresA, i, signatureA).activity(patchA) - thrA[i];
    if (weightsA != nullptr) {
      float w = (*weightsA)[i];
      s = s + w * d;
    } else {
      s = s + d;
    }
    if (!(d >= 0.0f)) {
      result = (0.5f * s) / n;
      rejected = true;
    }
  }
  if (!rejected) result = (0.5f * (s + n)) / n;
  if (std::isfinite(result)) return result;
  return stagedActivityInDouble(featuresA, thrA, weightsA, patchA, countA, signatureA);
}

int32 limited(int32 countA, int32 limitA) {
  if (limitA < 0) return 0;
  return limitA < countA ? limitA : countA;
}

// Every stage a vbf_Feature that reads no more column words than stage 0.
void checkStageFeatures(const ebs_ObjectArr& featuresA, const char* signatureA) {
  for (int32 i = 0; i < featuresA.size(); ++i) stageAt(featuresA, i, signatureA);
  // Every stage reads the patch of the first one (the size the staged
  // feature reports, the column words a detector hands it): a wider stage
  // would read words past that patch. A higher one reads rows of the same
  // 32-row words and is taken.
  for (int32 i = 1; i < featuresA.size(); ++i) {
    const vbf_Feature& first = stageAt(featuresA, 0, signatureA);
    const vbf_Feature& stage = stageAt(featuresA, i, signatureA);
    if (stage.patchWidth() > first.patchWidth()) {
      vbf_internal::refuse(signatureA, "stage %i (%i x %i) exceeds the patch of stage 0 (%i x %i)", i,
                           stage.patchWidth(), stage.patchHeight(), first.patchWidth(), first.patchHeight());
    }
  }
}

void checkThreshold(float thrA, const char* signatureA) {
  if (std::isnan(thrA)) vbf_internal::refuse(signatureA, "a stage threshold is NaN");
}

// The stage features as above, and thresholds (and weights, unless there
// are none) for every stage: what read and add leave behind.
void checkStages(const ebs_ObjectArr& featuresA, const ebs_FloatArr& thrA, const ebs_FloatArr* weightsA,
                 const char* signatureA) {
  checkStageFeatures(featuresA, signatureA);
  if (thrA.size() < featuresA.size()) {
    vbf_internal::refuse(signatureA, "%i thresholds for %i stages", thrA.size(), featuresA.size());
  }
  // A NaN threshold rejects every patch with a NaN score.
  for (int32 i = 0; i < featuresA.size(); ++i) checkThreshold(thrA[i], signatureA);
  if (weightsA != nullptr && weightsA->size() != 0 && weightsA->size() < featuresA.size()) {
    vbf_internal::refuse(signatureA, "%i weights for %i stages", weightsA->size(), featuresA.size());
  }
}

void checkAdded(const ebs_ObjectArr& featuresA, const vbf_Feature& featureA, const char* signatureA) {
  if (!featureA.isA(vbf_classIdOf(vbf_CID_Feature))) vbf_internal::refuse(signatureA, "the stage is no bit feature");
  if (featuresA.size() == 0) return;
  const vbf_Feature& first = stageAt(featuresA, 0, signatureA);
  // As for the stored stages: a wider stage would read words past the
  // patch; a higher one is taken.
  if (featureA.patchWidth() > first.patchWidth()) {
    vbf_internal::refuse(signatureA, "the stage (%i x %i) exceeds the patch of stage 0 (%i x %i)", featureA.patchWidth(),
                         featureA.patchHeight(), first.patchWidth(), first.patchHeight());
  }
}

int32 firstWidth(const ebs_ObjectArr& featuresA, const char* signatureA) {
  return featuresA.size() == 0 ? 0 : stageAt(featuresA, 0, signatureA).patchWidth();
}
int32 firstHeight(const ebs_ObjectArr& featuresA, const char* signatureA) {
  return featuresA.size() == 0 ? 0 : stageAt(featuresA, 0, signatureA).patchHeight();
}

}  // namespace

// ---- vbf_Sequence

ebs_Object& vbf_Sequence::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_Sequence);
  return operator=(static_cast<const vbf_Sequence&>(objectA));
}

vbf_Sequence& vbf_Sequence::operator=(const vbf_Sequence& sequenceA) {
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectArr formerFeatureArr(featureArrE, 1);
  if (&sequenceA == this) return *this;
  // Thresholds or weights cut short since the set-up are copied as they
  // are: activity refuses them where it would read past them.
  checkStageFeatures(sequenceA.featureArrE, "vbf_Sequence& vbf_Sequence::operator=( const vbf_Sequence& sequenceA )");
  ebs_Object::operator=(sequenceA);
  featureArrE = sequenceA.featureArrE;
  thrArrE = sequenceA.thrArrE;
  infoListE = sequenceA.infoListE;
  wgtArrE = sequenceA.wgtArrE;
  return *this;
}

const ebs_ClassId& vbf_Sequence::classId() const { return vbf_classIdOf(vbf_CID_Sequence); }

int32 vbf_Sequence::patchWidth() const { return firstWidth(featureArrE, "int32 vbf_Sequence::patchWidth() const"); }
int32 vbf_Sequence::patchHeight() const { return firstHeight(featureArrE, "int32 vbf_Sequence::patchHeight() const"); }

float vbf_Sequence::activity(const uint32* patchA) const {
  return stagedActivity(featureArrE, thrArrE, wgtArrE.size() > 0 ? &wgtArrE : nullptr, patchA, featureArrE.size(),
                        "float vbf_Sequence::activity( const uint32* patchA ) const");
}

float vbf_Sequence::activity(const uint32* patchA, int32 stageLimitA) const {
  return stagedActivity(featureArrE, thrArrE, wgtArrE.size() > 0 ? &wgtArrE : nullptr, patchA,
                        limited(featureArrE.size(), stageLimitA),
                        "float vbf_Sequence::activity( const uint32* patchA, int32 stageLimitA ) const");
}

void vbf_Sequence::add(const vbf_Feature& featureA, float thrA) {
  const char* sig = "void vbf_Sequence::add( const vbf_Feature& featureA, float thrA )";
  checkStages(featureArrE, thrArrE, &wgtArrE, sig);
  checkAdded(featureArrE, featureA, sig);
  checkThreshold(thrA, sig);
  const bool weighted = wgtArrE.size() > 0;
  featureArrE.pushBack(featureA);
  thrArrE.pushBack(thrA);
  // A stage without its weight would be read past by activity.
  if (weighted) wgtArrE.pushBack(1.0f);
}

esm_OutStream& vbf_Sequence::write(esm_OutStream& outA) const {
  // The arrays are public: stages, thresholds or weights that read refuses
  // (no bit feature, wider than stage 0, short of the stages, NaN) were
  // written as a form that did not read back. Refused before anything is
  // written.
  checkStages(featureArrE, thrArrE, &wgtArrE, "esm_OutStream& vbf_Sequence::write( esm_OutStream& outA ) const");
  vbf_internal::writeHead(*this, outA, kSequenceVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("feature arr =", 14, featureArrE);
  fields.object("thr arr =", 14, thrArrE);
  fields.object("wgt arr =", 14, wgtArrE);
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("info list = ");
  infoListE.writeBlock(outA);
  if (text) outA.put('\n');
  return outA;
}

esm_InStream& vbf_Sequence::read(esm_InStream& inA) {
  int32 version = vbf_internal::readHead(*this, inA, kSequenceVersion);
  // Read aside and taken only once checked: a stream failing after the
  // stages would otherwise leave stages wider than stage 0 (or no feature)
  // in place, unchecked, and activity would read past the patch.
  vbf_Sequence read;
  vbf_internal::FieldReader fields(inA);
  fields.object("feature arr =", read.featureArrE);
  fields.object("thr arr =", read.thrArrE);
  // The old form has no weights: the sequence read has none either.
  if (version >= 101) fields.object("wgt arr =", read.wgtArrE);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("info list =");
  read.infoListE.readBlock(inA);
  checkStages(read.featureArrE, read.thrArrE, &read.wgtArrE, "esm_InStream& vbf_Sequence::read( esm_InStream& inA )");
  operator=(read);
  return inA;
}

// ---- vbf_Cascade

ebs_Object& vbf_Cascade::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_Cascade);
  return operator=(static_cast<const vbf_Cascade&>(objectA));
}

vbf_Cascade& vbf_Cascade::operator=(const vbf_Cascade& cascadeA) {
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectArr formerFeatureArr(featureArrE, 1);
  if (&cascadeA == this) return *this;
  // Thresholds cut short since the set-up are copied as they are: activity
  // refuses them where it would read past them.
  checkStageFeatures(cascadeA.featureArrE, "vbf_Cascade& vbf_Cascade::operator=( const vbf_Cascade& cascadeA )");
  ebs_Object::operator=(cascadeA);
  featureArrE = cascadeA.featureArrE;
  thrArrE = cascadeA.thrArrE;
  infoE = cascadeA.infoE;
  return *this;
}

const ebs_ClassId& vbf_Cascade::classId() const { return vbf_classIdOf(vbf_CID_Cascade); }

int32 vbf_Cascade::patchWidth() const { return firstWidth(featureArrE, "int32 vbf_Cascade::patchWidth() const"); }
int32 vbf_Cascade::patchHeight() const { return firstHeight(featureArrE, "int32 vbf_Cascade::patchHeight() const"); }

float vbf_Cascade::activity(const uint32* patchA) const {
  return stagedActivity(featureArrE, thrArrE, nullptr, patchA, featureArrE.size(),
                        "float vbf_Cascade::activity( const uint32* patchA ) const");
}

float vbf_Cascade::activity(const uint32* patchA, int32 stageLimitA) const {
  return stagedActivity(featureArrE, thrArrE, nullptr, patchA, limited(featureArrE.size(), stageLimitA),
                        "float vbf_Cascade::activity( const uint32* patchA, int32 stageLimitA ) const");
}

void vbf_Cascade::add(const vbf_Feature& featureA, float thrA) {
  const char* sig = "void vbf_Cascade::add( const vbf_Feature& featureA, float thrA )";
  checkStages(featureArrE, thrArrE, nullptr, sig);
  checkAdded(featureArrE, featureA, sig);
  checkThreshold(thrA, sig);
  featureArrE.pushBack(featureA);
  thrArrE.pushBack(thrA);
}

esm_OutStream& vbf_Cascade::write(esm_OutStream& outA) const {
  // As for the sequence: what read refuses is not written.
  checkStages(featureArrE, thrArrE, nullptr, "esm_OutStream& vbf_Cascade::write( esm_OutStream& outA ) const");
  vbf_internal::writeHead(*this, outA, kCascadeVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("feature arr =", 14, featureArrE);
  fields.object("thr arr =", 14, thrArrE);
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("info = ");
  // An info holding a double quote (text) or a zero byte (binary) would read back cut there: refused.
  ebs_writeQuotedString(outA, infoE, "esm_OutStream& vbf_Cascade::write( esm_OutStream& outA ) const");
  if (text) outA.put('\n');
  return outA;
}

esm_InStream& vbf_Cascade::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kCascadeVersion);
  vbf_Cascade read;
  vbf_internal::FieldReader fields(inA);
  fields.object("feature arr =", read.featureArrE);
  fields.object("thr arr =", read.thrArrE);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("info =");
  inA >> read.infoE;
  checkStages(read.featureArrE, read.thrArrE, nullptr, "esm_InStream& vbf_Cascade::read( esm_InStream& inA )");
  operator=(read);
  return inA;
}

float vbf_stagedActivity(const vbf_Feature& featureA, const uint32* patchA, int32 stageLimitA) {
  const ebs_ClassId& cid = featureA.classId();
  if (cid.number == vbf_CID_Sequence) return static_cast<const vbf_Sequence&>(featureA).activity(patchA, stageLimitA);
  if (cid.number == vbf_CID_Cascade) return static_cast<const vbf_Cascade&>(featureA).activity(patchA, stageLimitA);
  return featureA.activity(patchA);
}
