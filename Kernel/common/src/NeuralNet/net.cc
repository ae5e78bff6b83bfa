/*
 * Supplies the behaviour that trainable nets, nodes and layers fall back on, and the weighted
 * misclassification sum. Operations a derived class does not override raise ert_Error, while the
 * shorter batchLearn forms build equal weights and pass on to the weighted virtual forms. activity
 * runs on the virtual recall, so overriding recall is enough to make it work. Of the three bases
 * only the net stores a version of its own, and its reader must consume exactly what either
 * version wrote, as further data may follow in the same stream.
 */
#include "Kernel/common/src/NeuralNet/net.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

// 1.00 still carried the net's tag string, which is read and dropped.
const int32 kNetVersion = 101;

}  // namespace

// Only checks that the object's class may be assigned to an enn_Net and refuses it otherwise.
// There is nothing to copy at this level, so a derived class has to copy its own fields.
ebs_Object& enn_Net::operator=(const ebs_Object& objectA) {
  enn_internal::checkAssignable(objectA, enn_CID_Net);
  return *this;
}

// Compares class numbers, not contents: two nets of one class are equal here whatever they have
// learnt.
bool enn_Net::operator==(const ebs_Object& objectA) const {
  return classId().number == objectA.classId().number;
}

const ebs_ClassId& enn_Net::classId() const { return enn_classIdOf(enn_CID_Net); }

esm_OutStream& enn_Net::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, enn_classIdOf(enn_CID_Net), kNetVersion, true);
  return outA;
}

esm_InStream& enn_Net::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, enn_classIdOf(enn_CID_Net), kNetVersion, true);
  // The former tag must be consumed although its value is dropped, or the next reader would start
  // in the middle of the record. Only the text form has the label in front of the string.
  if (version == 100) {
    if (inA.ioType() == esm_IO_ASCII) inA.expect("tag =");
    ebs_String formerTag;
    inA >> formerTag;
  }
  return inA;
}

void enn_Net::paint(const egr_Graphics&, int32, int32) {
  throw ert_Error("enn_Net::paint( const egr_Graphics&, int32, int32 ): not implemented");
}

void enn_Net::paint(const egr_Graphics&, int32, int32, int32, int32) {
  throw ert_Error("enn_Net::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented");
}

const ebs_FloatArr& enn_Net::recall(const ebs_Object&) const {
  throw ert_Error("const ebs_FloatArr& enn_NetPtr::recall( const ebs_Object& inObjA ) const:\nThis function is not "
                  "available in %s",
                  classId().name);
}

// A net without outputs has no element 0 to answer: refused rather than read.
float enn_Net::activity(const ebs_Object& inObjA) const {
  const ebs_FloatArr& out = recall(inObjA);
  if (out.size() == 0) {
    throw ert_Error("float enn_Net::activity( const ebs_Object& inObjA ) const: network has no output nodes");
  }
  return out[0];
}

const ebs_FloatArr& enn_Net::learn(const ebs_Object&, const ebs_FloatArr&, const enn_LearnParam&) {
  throw ert_Error("const ebs_FloatArr& enn_Net::learn( ... ) const:\nThis function is not available in %s",
                  classId().name);
}

// Uses the array form's message, so the text alone does not tell which of the two learn forms was
// called.
float enn_Net::learn(const ebs_Object&, float, const enn_LearnParam&) {
  throw ert_Error("const ebs_FloatArr& enn_Net::learn( ... ) const:\nThis function is not available in %s",
                  classId().name);
}

namespace {

// (float)(1.0 / n) each, the division in double; n = 0 gives no weights.
ebs_FloatArr equalWeights(int32 countA) {
  ebs_FloatArr weights;
  weights.size(countA);
  // For n = 3 the double 1.0 / 3 is rounded once to 0.33333334f. Because of the rounding the
  // weights need not add up to exactly 1.
  float w = countA > 0 ? static_cast<float>(1.0 / countA) : 0.0f;
  for (int32 i = 0; i < countA; ++i) weights[i] = w;
  return weights;
}

}  // namespace

// The weight count follows the references, not the samples in inObjA. The inner call is virtual,
// so a derived class only has to override the weighted form.
float enn_Net::batchLearn(const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA,
                          const enn_LearnParam& learnParamA) {
  return batchLearn(inObjA, refArrArrA, equalWeights(refArrArrA.size()), learnParamA);
}

float enn_Net::batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                          const enn_LearnParam& learnParamA) {
  return batchLearn(inObjA, refActivityArrA, equalWeights(refActivityArrA.size()), learnParamA);
}

float enn_Net::batchLearn(const ebs_Object&, const ebs_FloatArrArr&, const ebs_FloatArr&, const enn_LearnParam&) {
  throw ert_Error("float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, const "
                  "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not available in %s",
                  classId().name);
}

float enn_Net::batchLearn(const ebs_Object&, const ebs_FloatArr&, const ebs_FloatArr&, const enn_LearnParam&) {
  throw ert_Error("float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const "
                  "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not available in %s",
                  classId().name);
}

// Narrower than the net's check: a plain enn_Net is refused here, while a node passes the check of
// enn_Net.
ebs_Object& enn_Node::operator=(const ebs_Object& objectA) {
  enn_internal::checkAssignable(objectA, enn_CID_Node);
  return *this;
}

bool enn_Node::operator==(const ebs_Object& objectA) const {
  return classId().number == objectA.classId().number;
}

const ebs_ClassId& enn_Node::classId() const { return enn_classIdOf(enn_CID_Node); }

// Nodes and layers store only their class tag here; the derived classes
// write their own version after it.
esm_OutStream& enn_Node::write(esm_OutStream& outA) const { return ebs_Object::write(outA); }
esm_InStream& enn_Node::read(esm_InStream& inA) { return ebs_Object::read(inA); }

void enn_Node::paint(const egr_Graphics&, int32, int32) {
  throw ert_Error("enn_Node::paint( const egr_Graphics&, int32, int32 ): not implemented");
}

void enn_Node::paint(const egr_Graphics&, int32, int32, int32, int32) {
  throw ert_Error("enn_Node::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented");
}

ebs_Object& enn_Layer::operator=(const ebs_Object& objectA) {
  enn_internal::checkAssignable(objectA, enn_CID_Layer);
  return *this;
}

bool enn_Layer::operator==(const ebs_Object& objectA) const {
  return classId().number == objectA.classId().number;
}

const ebs_ClassId& enn_Layer::classId() const { return enn_classIdOf(enn_CID_Layer); }

esm_OutStream& enn_Layer::write(esm_OutStream& outA) const { return ebs_Object::write(outA); }
esm_InStream& enn_Layer::read(esm_InStream& inA) { return ebs_Object::read(inA); }

void enn_Layer::paint(const egr_Graphics&, int32, int32) {
  throw ert_Error("enn_Layer::paint( const egr_Graphics&, int32, int32 ): not implemented");
}

void enn_Layer::paint(const egr_Graphics&, int32, int32, int32, int32) {
  throw ert_Error("enn_Layer::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented");
}

// Runs netA once for each reference through activity, whose errors pass on to the caller. Without
// references the answer is 0 and the net is not run.
float enn_weightedError(const enn_Net& netA, const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                        const ebs_FloatArr& weightArrA, float thresholdA) {
  int32 n = refActivityArrA.size();
  int32 samples = enn_elementCount(inObjA);
  // A weight and a sample per reference: fewer would be read past their
  // end; more are never read.
  if (weightArrA.size() < n || samples < n) {
    throw ert_Error("float enn_weightedError( const enn_Net& netA, const ebs_Object& inObjA, const ebs_FloatArr& "
                    "refActivityArrA, const ebs_FloatArr& weightArrA, float thresholdA ):\n%i references but %i "
                    "weights and %i samples",
                    n, weightArrA.size(), samples);
  }
  float e = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    float a = netA.activity(enn_getElement(inObjA, i));
    // A value equal to the threshold, or NaN, is not greater and so counts as negative, for the
    // net and the reference alike.
    bool refPositive = refActivityArrA[i] > thresholdA;
    bool netPositive = a > thresholdA;
    float wrong = refPositive != netPositive ? 1.0f : 0.0f;
    // With threshold 0.5, activity 0.7 against reference 0 adds its weight, and 0.3 against 0 adds
    // 0. A correct sample is still multiplied, so a NaN weight makes the sum NaN even there.
    float p = wrong * weightArrA[i];
    e = e + p;
  }
  return e;
}
