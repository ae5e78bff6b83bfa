#include "Kernel/common/src/LearnedFeature/sequence.h"

#include <algorithm>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace {

const int32 kSequenceVersion = 100;

const char kReadSig[] = "esm_InStream& vlf_Sequence::read( esm_InStream& inA )";
const char kWriteSig[] = "esm_OutStream& vlf_Sequence::write( esm_OutStream& outA ) const";
const char kAddSig[] = "void vlf_Sequence::add( const vlf_Feature& featureA )";
const char kAddClassSig[] = "void vlf_Sequence::add( const ebs_ClassId& cidA )";
const char kIntegritySig[] = "void vlf_Sequence::checkIntegrity() const";

// A staged feature held by an element, or null.
const vlf_Feature* featureIn(const ebs_ObjectRef& refA) { return dynamic_cast<const vlf_Feature*>(refA.get()); }

// Why featureA may not follow a first member of firstWidthA x firstHeightA,
// or null: a member's window larger than the first's would be read outside
// the window that detectors place.
bool largerThan(const vlf_Feature& featureA, int32 firstWidthA, int32 firstHeightA) {
  return featureA.patchWidth() > firstWidthA || featureA.patchHeight() > firstHeightA;
}

int32 saturated(int64 vA) { return static_cast<int32>(std::min<int64>(std::max<int64>(vA, INT32_MIN), INT32_MAX)); }

}  // namespace

vlf_Sequence::vlf_Sequence(const vlf_Sequence& sequenceA) : ert_RefCounted(), vlf_Feature() { operator=(sequenceA); }

vlf_Sequence::vlf_Sequence(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_Sequence::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_Sequence>(objectA, vlf_CID_Sequence));
}

vlf_Feature& vlf_Sequence::operator=(const vlf_Feature& featureA) {
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

vlf_Sequence& vlf_Sequence::operator=(const vlf_Sequence& sequenceA) {
  if (this == &sequenceA) return *this;
  vlf_Feature::operator=(sequenceA);
  // Read first: sequenceA may be one of this sequence's own members, gone
  // once they are replaced.
  const int32 activeSize = sequenceA.activeSizeE;
  arrE = sequenceA.arrE;  // clones every member
  activeSizeE = activeSize;
  return *this;
}

const ebs_ClassId& vlf_Sequence::classId() const { return vlf_classIdOf(vlf_CID_Sequence); }

esm_OutStream& vlf_Sequence::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // a member made larger than the first (turned, or assigned a larger
  // feature) made a sequence no read gave back.
  checkMembers(kWriteSig);
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSequenceVersion, true);
  const bool text = vlf_internal::isText(outA);
  if (text) outA.write("arr = ");
  arrE.write(outA);
  if (text) outA.newLine();
  vlf_internal::writeField(outA, "active size = ", activeSizeE);
  return outA;
}

esm_InStream& vlf_Sequence::read(esm_InStream& inA) {
  // Sequences may hold sequences: the depth of the data is bounded.
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kSequenceVersion, true);
  try {
    if (vlf_internal::isText(inA)) inA.expect("arr =");
    arrE.read(inA);
    vlf_internal::readField(inA, "active size =", activeSizeE);
    checkMembers(kReadSig);
    // A count beyond the members is damaged data, not a request to run
    // them all: refused rather than read as the member count.
    if (activeSizeE > arrE.size()) {
      throw ert_Error("%s:\nactive size %i is above the member count %i", kReadSig, activeSizeE, arrE.size());
    }
  } catch (...) {
    // Never left holding what could not be evaluated safely.
    arrE.size(0);
    activeSizeE = 0;
    throw;
  }
  return inA;
}

void vlf_Sequence::checkMembers(const char* sigA) const {
  int32 firstWidth = 0, firstHeight = 0;
  for (int32 i = 0; i < arrE.size(); ++i) {
    if (arrE[i].isNull()) throw ert_Error("%s:\nmember %i is empty", sigA, i);
    const vlf_Feature* feature = featureIn(arrE[i]);
    if (feature == nullptr) {
      throw ert_Error("%s:\nmember %i of class '%s' is not a vlf_Feature", sigA, i, arrE[i].get()->classId().name);
    }
    if (i == 0) {
      firstWidth = feature->patchWidth();
      firstHeight = feature->patchHeight();
    } else if (largerThan(*feature, firstWidth, firstHeight)) {
      throw ert_Error("%s:\nmember %i (%i x %i) is larger than the first member (%i x %i)", sigA, i,
                      feature->patchWidth(), feature->patchHeight(), firstWidth, firstHeight);
    }
  }
}

void vlf_Sequence::add(const vlf_Feature& featureA) {
  if (arrE.size() > 0 && largerThan(featureA, patchWidth(), patchHeight())) {
    throw ert_Error("%s:\nthe feature (%i x %i) is larger than the first member (%i x %i)", kAddSig,
                    featureA.patchWidth(), featureA.patchHeight(), patchWidth(), patchHeight());
  }
  arrE.pushBack(featureA);
  activeSizeE = arrE.size();
}

void vlf_Sequence::add(const ebs_ClassId& cidA) {
  ebs_ObjectPtr object;
  object.create(cidA);
  const vlf_Feature* feature = dynamic_cast<const vlf_Feature*>(object.get());
  if (feature == nullptr) throw ert_Error("%s:\nclass '%s' is not a vlf_Feature", kAddClassSig, cidA.name);
  if (arrE.size() > 0 && largerThan(*feature, patchWidth(), patchHeight())) {
    throw ert_Error("%s:\nclass '%s' is larger than the first member", kAddClassSig, cidA.name);
  }
  arrE.grow() = object;
  activeSizeE = arrE.size();
}

const vlf_Feature& vlf_Sequence::member(int32 indexA) const {
  if (indexA < 0 || indexA >= arrE.size()) {
    throw ert_RangeError("%s:\nindex %i is outside 0 .. %i",
                         "const vlf_Feature& vlf_Sequence::member( int32 indexA ) const", indexA, arrE.size() - 1);
  }
  return at(indexA);
}

vlf_Feature& vlf_Sequence::member(int32 indexA) {
  return const_cast<vlf_Feature&>(static_cast<const vlf_Sequence&>(*this).member(indexA));
}

int32 vlf_Sequence::translationSpan() const { return arrE.size() > 0 ? at(0).translationSpan() : 1; }

int32 vlf_Sequence::atoms() const {
  int64 sum = 0;
  for (int32 i = 0; i < arrE.size(); ++i) sum += at(i).atoms();
  return saturated(sum);
}

int32 vlf_Sequence::stages() const {
  int64 sum = 0;
  for (int32 i = 0; i < arrE.size(); ++i) sum += at(i).stages();
  return saturated(sum);
}

int32 vlf_Sequence::activeStages() const {
  const int32 n = (activeSizeE > arrE.size() || activeSizeE == -1) ? arrE.size() : activeSizeE;
  int64 sum = 0;
  for (int32 i = 0; i < n; ++i) sum += at(i).activeStages();
  return saturated(sum);
}

const vlf_Specs& vlf_Sequence::specs() const {
  if (arrE.size() == 0) throw ert_Error("%s:\nsequence is empty", "const vlf_Specs& vlf_Sequence::specs() const");
  return at(arrE.size() - 1).specs();
}

int32 vlf_Sequence::patchWidth() const { return arrE.size() > 0 ? at(0).patchWidth() : 0; }

int32 vlf_Sequence::patchHeight() const { return arrE.size() > 0 ? at(0).patchHeight() : 0; }

void vlf_Sequence::specs(const vlf_Specs& specsA) const {
  if (arrE.size() == 0) {
    throw ert_Error("%s:\nsequence is empty", "void vlf_Sequence::specs( const vlf_Specs& specsA )");
  }
  for (int32 i = 0; i < arrE.size(); ++i) at(i).specs(specsA);
}

void vlf_Sequence::activeStages(int32 stagesA) {
  if (stagesA <= 0) throw ert_Error("%s:\nstagesA <= 0", "void vlf_Sequence::activeStages( int32 stagesA )");
  activeSizeE = 0;
  int64 total = 0;
  for (int32 i = 0; i < arrE.size(); ++i) {
    const int32 s = at(i).stages();
    total += s;
    if (total <= stagesA) {
      at(i).resetActiveStages();
      ++activeSizeE;
      if (total == stagesA) return;
    } else {
      at(i).activeStages(static_cast<int32>(stagesA - (total - s)));
      ++activeSizeE;
      return;
    }
  }
}

void vlf_Sequence::resetActiveStages() {
  for (int32 i = 0; i < arrE.size(); ++i) at(i).resetActiveStages();
  activeSizeE = arrE.size();
}

void vlf_Sequence::checkIntegrity() const {
  checkMembers(kIntegritySig);
  for (int32 i = 0; i < arrE.size(); ++i) at(i).checkIntegrity();
}

float vlf_Sequence::activity(const vlf_Patch& patchA) const {
  float sum = 0.0f;
  for (int32 i = 0; i < runCount(); ++i) sum += at(i).activity(patchA);
  return sum;
}

template <class Run>
int32 vlf_Sequence::run(vlf_Opinion& opinionA, Run runA) const {
  const int32 n = runCount();
  for (int32 i = 0; i < n; ++i) {
    if (runA(at(i), opinionA) != 0) break;
  }
  return opinionA.statusE;
}

int32 vlf_Sequence::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  return run(opinionA, [&](const vlf_Feature& fA, vlf_Opinion& oA) { return fA.evaluate(patchA, oA); });
}

int32 vlf_Sequence::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, float invDevA) const {
  return run(opinionA, [&](const vlf_Feature& fA, vlf_Opinion& oA) { return fA.evaluate(patchA, oA, invDevA); });
}

int32 vlf_Sequence::evaluate(const vlf_Patch& patchA) const {
  opinionE.reset();
  if (activeSizeE <= 0) return -1;
  return evaluate(patchA, opinionE);
}

int32 vlf_Sequence::evaluate(const vlf_Patch& patchA, float invDevA) const {
  opinionE.reset();
  if (activeSizeE <= 0) return -1;
  return evaluate(patchA, opinionE, invDevA);
}

void vlf_Sequence::roll(float angleA) {
  for (int32 i = 0; i < arrE.size(); ++i) at(i).roll(angleA);
}

void vlf_Sequence::mirror(float angleA) {
  for (int32 i = 0; i < arrE.size(); ++i) at(i).mirror(angleA);
}
