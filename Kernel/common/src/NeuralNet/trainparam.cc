#include "Kernel/common/src/NeuralNet/trainparam.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

const int32 kTrainParamVersion = 101;

}  // namespace

ebs_Object& enn_TrainParam::operator=(const ebs_Object& objectA) {
  enn_internal::checkAssignable(objectA, enn_CID_TrainParam);
  return operator=(static_cast<const enn_TrainParam&>(objectA));
}

enn_TrainParam& enn_TrainParam::operator=(const enn_TrainParam& paramA) {
  noImproveEpochsE = paramA.noImproveEpochsE;
  maxEpochsE = paramA.maxEpochsE;
  minErrorE = paramA.minErrorE;
  testFractionE = paramA.testFractionE;
  shuffleE = paramA.shuffleE;
  return *this;
}

bool enn_TrainParam::operator==(const ebs_Object& objectA) const {
  if (classId().number != objectA.classId().number) return false;
  const enn_TrainParam& other = static_cast<const enn_TrainParam&>(objectA);
  return noImproveEpochsE == other.noImproveEpochsE && maxEpochsE == other.maxEpochsE &&
         minErrorE == other.minErrorE && testFractionE == other.testFractionE && shuffleE == other.shuffleE;
}

const ebs_ClassId& enn_TrainParam::classId() const { return enn_classIdOf(enn_CID_TrainParam); }

void enn_TrainParam::reset() {
  noImproveEpochsE = 50;
  maxEpochsE = 100;
  minErrorE = 0.0f;
  testFractionE = 0.25f;
  shuffleE = true;
}

void enn_TrainParam::set(int32 noImproveEpochsA, int32 maxEpochsA, float minErrorA) {
  noImproveEpochsE = noImproveEpochsA;
  maxEpochsE = maxEpochsA;
  minErrorE = minErrorA;
}

bool enn_TrainParam::stop(int32 epochA, int32 noImproveCountA, float errorA) const {
  if (maxEpochsE >= 0 && epochA > maxEpochsE) return true;
  if (errorA < minErrorE || std::isnan(errorA) || std::isnan(minErrorE)) return true;
  return noImproveEpochsE >= 0 && noImproveCountA > noImproveEpochsE;
}

esm_OutStream& enn_TrainParam::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kTrainParamVersion, false);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("no improve epochs = ");
    outA.write(noImproveEpochsE);
    outA.newLine();
    outA.write("max epochs =        ");
    outA.write(maxEpochsE);
    outA.newLine();
    outA.write("min error =         ");
    outA.write(minErrorE);
    outA.newLine();
    outA.write("test fraction =     ");
    outA.write(testFractionE);
    outA.newLine();
    outA.write("shuffle =           ");
    outA.write(shuffleE);
    outA.newLine();
  } else {
    outA.write(noImproveEpochsE);
    outA.write(maxEpochsE);
    outA.write(minErrorE);
    outA.write(testFractionE);
    outA.write(shuffleE);
  }
  return outA;
}

esm_InStream& enn_TrainParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kTrainParamVersion, false);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("no improve epochs =");
  inA.read(noImproveEpochsE);
  if (text) inA.expect("max epochs =");
  inA.read(maxEpochsE);
  if (text) inA.expect("min error =");
  inA.read(minErrorE);
  if (version > 100) {
    if (text) inA.expect("test fraction =");
    inA.read(testFractionE);
    if (text) inA.expect("shuffle =");
    inA >> shuffleE;
  }
  return inA;
}

enn_ActivatorType enn_activatorType(ebs_String stringA) {
  // The whole text counts: a name followed by a blank or a zero is refused.
  const char* text = stringA.data;
  if (stringA.length == 15 && std::strcmp(text, "enn_S_ACTIVATOR") == 0) return enn_S_ACTIVATOR;
  if (stringA.length == 15 && std::strcmp(text, "enn_Z_ACTIVATOR") == 0) return enn_Z_ACTIVATOR;
  throw ert_Error("enn_activatorType( ebs_String stringA ): invalid string '%s'", text);
}

ebs_String enn_string(enn_ActivatorType typeA) {
  if (typeA == enn_S_ACTIVATOR) return ebs_String("enn_S_ACTIVATOR");
  if (typeA == enn_Z_ACTIVATOR) return ebs_String("enn_Z_ACTIVATOR");
  throw ert_Error("enn_string( enn_ActivatorType ): invalid type number '%i'", static_cast<int32>(typeA));
}

esm_InStream& operator>>(esm_InStream& inA, enn_ActivatorType& typeA) {
  ert_String token;
  inA >> token;
  // A zero byte inside the token is part of it: cut there, a damaged name
  // such as "enn_S_ACTIVATOR\0x" read as a valid one.
  typeA = enn_activatorType(ebs_String(ert_wholeToken(token).cStr()));
  return inA;
}

esm_OutStream& operator<<(esm_OutStream& outA, enn_ActivatorType typeA) {
  outA.write(enn_string(typeA).data);
  return outA;
}
