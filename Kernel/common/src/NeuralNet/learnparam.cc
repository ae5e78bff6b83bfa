/*
 * Gives the learning parameters their checked assignment, equality and stored form. Writing and
 * reading both go from the base class outwards: the class tag, the base version, the derived
 * version, then the three factors, so the two directions must be changed together. Text carries a
 * label before each value, binary only the values. Assignment through an ebs_Object reference
 * checks the class first and then hands over to the typed operator.
 */
#include "Kernel/common/src/NeuralNet/learnparam.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

// Hundredths, so 100 appears as 1.00 in text. Each class has its own number and can change its
// part of the form alone.
const int32 kLearnParamVersion = 100;
const int32 kMlpLearnParamVersion = 100;

// "<class> version = 1.00 " and a line end in text, the int32 in binary.
void writeNamedVersion(esm_OutStream& outA, const char* labelA, int32 versionA) {
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write(labelA);
  ebs_Version(versionA).write(outA);
  if (text) outA.newLine();
}

void readNamedVersion(esm_InStream& inA, const char* labelA, int32 versionA, const ebs_ClassId& classA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(labelA);
  // The constructor does the reading and throws on a version it does not accept; the object is
  // dropped because there is only one layout to read.
  ebs_Version(inA, ebs_Version(versionA), classA);
}

}  // namespace

ebs_Object& enn_LearnParam::operator=(const ebs_Object& objectA) {
  enn_internal::checkAssignable(objectA, enn_CID_LearnParam);
  return *this;
}

bool enn_LearnParam::operator==(const ebs_Object& objectA) const {
  // Exact class numbers, not isA: a base object and a derived one are unequal whichever side is
  // asked.
  return classId().number == objectA.classId().number;
}

const ebs_ClassId& enn_LearnParam::classId() const { return enn_classIdOf(enn_CID_LearnParam); }

esm_OutStream& enn_LearnParam::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  writeNamedVersion(outA, "enn_LearnParam version = ", kLearnParamVersion);
  return outA;
}

esm_InStream& enn_LearnParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  readNamedVersion(inA, "enn_LearnParam version =", kLearnParamVersion, enn_classIdOf(enn_CID_LearnParam));
  return inA;
}

ebs_Object& enn_MlpLearnParam::operator=(const ebs_Object& objectA) {
  // Must come before the cast, which checks nothing itself.
  enn_internal::checkAssignable(objectA, enn_CID_MlpLearnParam);
  return operator=(static_cast<const enn_MlpLearnParam&>(objectA));
}

enn_MlpLearnParam& enn_MlpLearnParam::operator=(const enn_MlpLearnParam& paramA) {
  enn_LearnParam::operator=(static_cast<const enn_LearnParam&>(paramA));
  set(paramA.learnFactorE, paramA.decayFactorE, paramA.momentumFactorE);
  return *this;
}

bool enn_MlpLearnParam::operator==(const ebs_Object& objectA) const {
  // Equal class numbers are what make the cast below valid. The factors are then compared as
  // floats, so settings holding a NaN are not even equal to themselves.
  if (!enn_LearnParam::operator==(objectA)) return false;
  const enn_MlpLearnParam& other = static_cast<const enn_MlpLearnParam&>(objectA);
  return learnFactorE == other.learnFactorE && decayFactorE == other.decayFactorE &&
         momentumFactorE == other.momentumFactorE;
}

const ebs_ClassId& enn_MlpLearnParam::classId() const { return enn_classIdOf(enn_CID_MlpLearnParam); }

esm_OutStream& enn_MlpLearnParam::write(esm_OutStream& outA) const {
  enn_LearnParam::write(outA);
  writeNamedVersion(outA, "enn_MlpLearnParam version = ", kMlpLearnParamVersion);
  if (outA.ioType() == esm_IO_ASCII) {
    // The padding after the labels is part of the stored text, which the tests compare character
    // by character; the reader's keys end at the equals sign.
    outA.write("learn factor =     ");
    outA.write(learnFactorE);
    outA.newLine();
    outA.write("decay factor =    ");
    outA.write(decayFactorE);
    outA.newLine();
    outA.write("momentum factor = ");
    outA.write(momentumFactorE);
    outA.newLine();
  } else {
    outA.write(learnFactorE);
    outA.write(decayFactorE);
    outA.write(momentumFactorE);
  }
  return outA;
}

esm_InStream& enn_MlpLearnParam::read(esm_InStream& inA) {
  enn_LearnParam::read(inA);
  readNamedVersion(inA, "enn_MlpLearnParam version =", kMlpLearnParamVersion, classId());
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("learn factor =");
  // Binary has no keys to catch a mix-up: these three reads in another order than the writes would
  // swap factors without an error.
  inA.read(learnFactorE);
  if (text) inA.expect("decay factor =");
  inA.read(decayFactorE);
  if (text) inA.expect("momentum factor =");
  inA.read(momentumFactorE);
  return inA;
}
