#include "Kernel/common/src/ColorCascade/sequence.h"

#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/specs.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {
const int32 kVersion = 100;
const char* const kReadSignature = "esm_InStream& vcf_Sequence::read( esm_InStream& inA )";
}  // namespace

VCF_COMMON_MEMBERS_OF(vcf_Sequence, vcf_CID_Sequence, vcf_Feature, vcf_CID_Feature)

vcf_Feature& vcf_Sequence::operator=(const vcf_Feature& featureA) {
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

vcf_Sequence& vcf_Sequence::operator=(const vcf_Sequence& sequenceA) {
  if (this == &sequenceA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectArr formerArr(arrE, 1);
  vcf_Feature::operator=(sequenceA);
  arrE = sequenceA.arrE;
  activeSizeE = sequenceA.activeSizeE;
  return *this;
}

// The class test alone makes the cast sound (the class table's bases are
// the C++ bases, which the class-family test holds): it runs for every
// member of every window a scan scores, where a dynamic_cast as well added
// about 6% to the instructions of evaluating a sequence of three small
// members.
const vcf_Feature& vcf_Sequence::asMember(const ebs_Object* objectA, int32 indexA, const char* signatureA) {
  if (objectA == nullptr) throw ert_Error("%s:\nmember %i holds no object", signatureA, indexA);
  if (!objectA->classId().isA(vcf_CID_Feature)) {
    throw ert_Error("%s:\nmember %i (%s) must inherit vcf_Feature", signatureA, indexA, objectA->classId().name);
  }
  return static_cast<const vcf_Feature&>(*objectA);
}

// Every evaluation of every window takes its members here. This mends a
// caller's object put in the public array after the read being run as a
// feature, and an index past the members being read.
const vcf_Feature& vcf_Sequence::member(int32 indexA) const {
  const char* sig = "const vcf_Feature& vcf_Sequence::member( int32 indexA ) const";
  if (indexA < 0 || indexA >= arrE.size()) {
    throw ert_Error("%s:\nindex %i is outside 0 .. %i", sig, indexA, arrE.size() - 1);
  }
  return asMember(arrE[indexA].get(), indexA, sig);
}

vcf_Feature& vcf_Sequence::member(int32 indexA) {
  return const_cast<vcf_Feature&>(static_cast<const vcf_Sequence&>(*this).member(indexA));
}

void vcf_Sequence::checkMember(const ebs_Object* objectA, int32 indexA, const char* signatureA) const {
  const vcf_Feature& feature = asMember(objectA, indexA, signatureA);
  if (indexA == 0) return;
  if (feature.patchWidth() > member(0).patchWidth() || feature.patchHeight() > member(0).patchHeight()) {
    throw ert_Error("%s:\nmember %i's patch %i x %i exceeds the first member's %i x %i", signatureA, indexA,
                    feature.patchWidth(), feature.patchHeight(), member(0).patchWidth(), member(0).patchHeight());
  }
}

void vcf_Sequence::add(const ebs_ClassId& classIdA) {
  ebs_ObjectPtr made;
  made.create(classIdA);
  checkMember(made.get(), size(), "void vcf_Sequence::add( const ebs_ClassId& classIdA )");
  arrE.grow() = made;
  activeSizeE = size();
}

void vcf_Sequence::add(const vcf_Feature& featureA) {
  checkMember(&featureA, size(), "void vcf_Sequence::add( const vcf_Feature& featureA )");
  arrE.pushBack(featureA);
  activeSizeE = size();
}

int32 vcf_Sequence::running() const {
  if (activeSizeE < 0) return 0;
  return activeSizeE < size() ? activeSizeE : size();
}

int32 vcf_Sequence::step() const { return size() == 0 ? 1 : member(0).step(); }

int32 vcf_Sequence::patchWidth() const { return size() == 0 ? 0 : member(0).patchWidth(); }

int32 vcf_Sequence::patchHeight() const { return size() == 0 ? 0 : member(0).patchHeight(); }

int32 vcf_Sequence::atoms() const {
  int32 n = 0;
  for (int32 i = 0; i < size(); ++i) n += member(i).atoms();
  return n;
}

int32 vcf_Sequence::stages() const {
  int32 n = 0;
  for (int32 i = 0; i < size(); ++i) n += member(i).stages();
  return n;
}

int32 vcf_Sequence::activeStages() const {
  int32 n = activeSizeE == -1 ? size() : running();
  int32 sum = 0;
  for (int32 i = 0; i < n; ++i) sum += member(i).activeStages();
  return sum;
}

const vcf_Specs& vcf_Sequence::specs() const {
  if (size() == 0) throw ert_Error("%s:\nsequence is empty", "const vcf_Specs& vcf_Sequence::specs() const");
  return member(size() - 1).specs();
}

void vcf_Sequence::specs(const vcf_Specs& specsA) {
  if (size() == 0) throw ert_Error("%s:\nsequence is empty", "void vcf_Sequence::specs( const vcf_Specs& specsA )");
  for (int32 i = 0; i < size(); ++i) member(i).specs(specsA);
}

void vcf_Sequence::activeStages(int32 stagesA) {
  if (stagesA <= 0) throw ert_Error("%s:\nstagesA <= 0", "void vcf_Sequence::activeStages( int32 stagesA )");
  activeSizeE = 0;
  int32 total = 0;
  for (int32 i = 0; i < size(); ++i) {
    int32 s = member(i).stages();
    total += s;
    if (total <= stagesA) {
      member(i).resetActiveStages();
      ++activeSizeE;
      if (total == stagesA) return;
    } else {
      member(i).activeStages(stagesA - (total - s));
      ++activeSizeE;
      return;
    }
  }
}

void vcf_Sequence::resetActiveStages() {
  for (int32 i = 0; i < size(); ++i) member(i).resetActiveStages();
  activeSizeE = size();
}

void vcf_Sequence::checkIntegrity() const {
  for (int32 i = 0; i < size(); ++i) member(i).checkIntegrity();
}

float vcf_Sequence::activity(const vcf_Patch& patchA) const {
  float a = 0.0f;
  for (int32 i = 0, n = running(); i < n; ++i) a += member(i).activity(patchA);
  return a;
}

template <class Eval>
int32 vcf_Sequence::cascade(vcf_Opinion& opinionA, Eval evalA) const {
  for (int32 i = 0, n = running(); i < n; ++i) {
    if (evalA(member(i), opinionA) != 0) break;
  }
  return opinionA.statusE;
}

int32 vcf_Sequence::evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA) const {
  return cascade(opinionA, [&](const vcf_Feature& fA, vcf_Opinion& oA) { return fA.evaluate(patchA, oA); });
}

int32 vcf_Sequence::evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA, float normA) const {
  return cascade(opinionA, [&](const vcf_Feature& fA, vcf_Opinion& oA) { return fA.evaluate(patchA, oA, normA); });
}

int32 vcf_Sequence::evaluate(const vcf_Patch& patchA) const {
  opinionE = vcf_Opinion();
  opinionE.statusE = -1;
  if (activeSizeE <= 0) return -1;
  return evaluate(patchA, opinionE);
}

int32 vcf_Sequence::evaluate(const vcf_Patch& patchA, float normA) const {
  opinionE = vcf_Opinion();
  opinionE.statusE = -1;
  if (activeSizeE <= 0) return -1;
  return evaluate(patchA, opinionE, normA);
}

void vcf_Sequence::roll(float angleA) {
  for (int32 i = 0; i < size(); ++i) member(i).roll(angleA);
}

void vcf_Sequence::mirror(float angleA) {
  for (int32 i = 0; i < size(); ++i) member(i).mirror(angleA);
}

esm_OutStream& vcf_Sequence::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "arr = ", 0, [&] { arrE.write(outA); });
  writeField(outA, "active size = ", 0, [&] { outA.write(activeSizeE); });
  return outA;
}

esm_InStream& vcf_Sequence::read(esm_InStream& inA) {
  return vcf_internal::readWhole(*this, inA, &vcf_Sequence::readInPlace);
}

esm_InStream& vcf_Sequence::readInPlace(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "arr =");
  arrE.read(inA);
  expectKey(inA, "active size =");
  inA.read(activeSizeE);
  // The active size is taken as stored: activeStages() reads -1 as every
  // member and larger values as the member count, and the evaluations run
  // only the members that exist (none for a negative size).
  for (int32 i = 0; i < size(); ++i) checkMember(arrE[i].get(), i, kReadSignature);
  return inA;
}
