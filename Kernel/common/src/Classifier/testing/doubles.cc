#include "Kernel/common/src/Classifier/testing/doubles.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Classifier/classifierlib.h"

namespace {

constinit ebs_ClassId g_classes[4] = {
    {0x40d000, "vct_NoClass", "vct_NoClass"},
    {0x40d001, "vct_FixedBinClassifier", "vcl_BinClassifier"},
    {0x40d002, "vct_FixedSwitch", "vcl_Switch"},
    {0x40d003, "vct_FixedMultiClassifier", "vcl_MultiClassifier"},
};

ebs_Object* create(uint32 classIdA) {
  if (classIdA == vct_CID_FixedBinClassifier) return new vct_FixedBinClassifier();
  if (classIdA == vct_CID_FixedSwitch) return new vct_FixedSwitch();
  if (classIdA == vct_CID_FixedMultiClassifier) return new vct_FixedMultiClassifier();
  throw ert_Error("vct_create: class %u is not creatable", classIdA);
}

template <class Type>
const Type& source(const ebs_Object& objectA, uint32 idA) {
  const Type* typed = dynamic_cast<const Type*>(&objectA);
  if (!objectA.isA(vct_classIdOf(idA)) || typed == nullptr) {
    throw ert_Error("vct: cannot convert class '%s&' into '%s&'", objectA.classId().name, vct_classIdOf(idA).name);
  }
  return *typed;
}

void head(const ebs_Object& objectA, esm_OutStream& outA) {
  objectA.ebs_Object::write(outA);
  ebs_writeVersion(outA, objectA.classId(), 100, true);
}

void readHead(ebs_Object& objectA, esm_InStream& inA) {
  objectA.ebs_Object::read(inA);
  ebs_version(inA, objectA.classId(), 100, true);
}

bool text(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
bool text(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

}  // namespace

const ebs_ClassId& vct_classIdOf(uint32 classIdA) { return g_classes[(classIdA & 0xfff) < 4 ? classIdA & 0xfff : 0]; }

void vct_init() {
  static bool done = false;
  if (done) return;
  done = true;
  vcl_init();
  vbs_registerLib(0x40d, g_classes, 4, create);
}

ebs_Object& vct_FixedBinClassifier::operator=(const ebs_Object& objectA) {
  return operator=(static_cast<const vcl_BinClassifier&>(source<vct_FixedBinClassifier>(objectA, vct_CID_FixedBinClassifier)));
}

const ebs_ClassId& vct_FixedBinClassifier::classId() const { return vct_classIdOf(vct_CID_FixedBinClassifier); }

vcl_BinClassifier& vct_FixedBinClassifier::operator=(const vcl_BinClassifier& otherA) {
  const vct_FixedBinClassifier& other = source<vct_FixedBinClassifier>(otherA, vct_CID_FixedBinClassifier);
  scoreE = other.scoreE;
  tagE = other.tagE;
  return *this;
}

esm_OutStream& vct_FixedBinClassifier::write(esm_OutStream& outA) const {
  head(*this, outA);
  if (text(outA)) outA.write("score = ");
  outA.write(scoreE);
  if (text(outA)) outA.newLine().write("tag = ");
  outA << tagE;
  if (text(outA)) outA.newLine();
  return outA;
}

esm_InStream& vct_FixedBinClassifier::read(esm_InStream& inA) {
  readHead(*this, inA);
  if (text(inA)) inA.expect("score =");
  inA.read(scoreE);
  if (text(inA)) inA.expect("tag =");
  inA >> tagE;
  return inA;
}

float vct_FixedBinClassifier::process(eim_Image&, const egp_SpatialGraph&) const {
  ++calls;
  return scoreE;
}

ebs_Object& vct_FixedSwitch::operator=(const ebs_Object& objectA) {
  return operator=(static_cast<const vcl_Switch&>(source<vct_FixedSwitch>(objectA, vct_CID_FixedSwitch)));
}

const ebs_ClassId& vct_FixedSwitch::classId() const { return vct_classIdOf(vct_CID_FixedSwitch); }

vcl_Switch& vct_FixedSwitch::operator=(const vcl_Switch& otherA) {
  caseE = source<vct_FixedSwitch>(otherA, vct_CID_FixedSwitch).caseE;
  return *this;
}

esm_OutStream& vct_FixedSwitch::write(esm_OutStream& outA) const {
  head(*this, outA);
  if (text(outA)) outA.write("case = ");
  outA.write(caseE);
  if (text(outA)) outA.newLine();
  return outA;
}

esm_InStream& vct_FixedSwitch::read(esm_InStream& inA) {
  readHead(*this, inA);
  if (text(inA)) inA.expect("case =");
  inA.read(caseE);
  return inA;
}

int32 vct_FixedSwitch::process(const egp_SpatialGraph&) const { return caseE; }

ebs_Object& vct_FixedMultiClassifier::operator=(const ebs_Object& objectA) {
  return operator=(
      static_cast<const vcl_MultiClassifier&>(source<vct_FixedMultiClassifier>(objectA, vct_CID_FixedMultiClassifier)));
}

const ebs_ClassId& vct_FixedMultiClassifier::classId() const { return vct_classIdOf(vct_CID_FixedMultiClassifier); }

vcl_MultiClassifier& vct_FixedMultiClassifier::operator=(const vcl_MultiClassifier& otherA) {
  const vct_FixedMultiClassifier& other = source<vct_FixedMultiClassifier>(otherA, vct_CID_FixedMultiClassifier);
  tags = other.tags;
  scores = other.scores;
  bestIndex = other.bestIndex;
  bestScore = other.bestScore;
  confidence = other.confidence;
  return *this;
}

float vct_FixedMultiClassifier::process(const eim_Image&, const egp_SpatialGraph&, ebs_FloatArr& scoreArrA,
                                        int32* classIdxPtrA, float* scorePtrA) const {
  scoreArrA.size(static_cast<int32>(scores.size()));
  for (size_t i = 0; i < scores.size(); ++i) scoreArrA[static_cast<int32>(i)] = scores[i];
  if (bestIndex != -2) {
    if (classIdxPtrA != nullptr) *classIdxPtrA = bestIndex;
    if (scorePtrA != nullptr) *scorePtrA = bestScore;
  }
  return confidence;
}
