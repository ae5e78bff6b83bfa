/*
 * Copies, compares and streams a record of training data settings. Both constructors go through
 * the assignment operators, and the one taking a general object checks the class before it hands
 * over to the typed one. write and read mirror each other field by field, with two local templates
 * handling the enum fields and the Gabor parameters streaming themselves last.
 */
#include "Kernel/common/src/GaborCue/traindataparam.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

// Shared by write and read; 100 shows in text as 1.00.
const int32 kTrainDataParamVersion = 100;

// A type field: its name in text, its 32-bit number in binary.
template <class Type>
void writeType(esm_OutStream& outA, const char* keyA, Type valueA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write(keyA);
    outA << valueA;
    outA.newLine();
  } else {
    outA.write(static_cast<int32>(valueA));
  }
}

// In binary the number goes through an int32, so the stream holds 32 bits whatever size the enum
// has.
template <class Type>
void readType(esm_InStream& inA, const char* keyA, Type& valueA) {
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect(keyA);
    inA >> valueA;
  } else {
    int32 number = 0;
    inA.read(number);
    valueA = static_cast<Type>(number);
  }
}

}  // namespace

// The bases start fresh, the reference count included; only the record's own fields are copied.
egc_TrainDataParam::egc_TrainDataParam(const egc_TrainDataParam& paramA) : ert_RefCounted(), ebs_Object() {
  operator=(paramA);
}

egc_TrainDataParam::egc_TrainDataParam(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() {
  operator=(objectA);
}

ebs_Object& egc_TrainDataParam::operator=(const ebs_Object& objectA) {
  // Must come before the cast, which checks nothing itself.
  egc_internal::checkAssignable(objectA, egc_CID_TrainDataParam);
  return operator=(static_cast<const egc_TrainDataParam&>(objectA));
}

egc_TrainDataParam& egc_TrainDataParam::operator=(const egc_TrainDataParam& paramA) {
  if (&paramA == this) return *this;
  imageWidthE = paramA.imageWidthE;
  imageHeightE = paramA.imageHeightE;
  gtAltTypeE = paramA.gtAltTypeE;
  pgAltTypeE = paramA.pgAltTypeE;
  pgRbfTypeE = paramA.pgRbfTypeE;
  scaleFactorE = paramA.scaleFactorE;
  gaborParamE = paramA.gaborParamE;
  return *this;
}

// The class test guards the cast. Floats compare exactly, so a NaN scale factor makes a record
// unequal even to itself.
bool egc_TrainDataParam::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(classId())) return false;
  const egc_TrainDataParam& other = static_cast<const egc_TrainDataParam&>(objectA);
  return imageWidthE == other.imageWidthE && imageHeightE == other.imageHeightE && gtAltTypeE == other.gtAltTypeE &&
         pgAltTypeE == other.pgAltTypeE && pgRbfTypeE == other.pgRbfTypeE && scaleFactorE == other.scaleFactorE &&
         gaborParamE == other.gaborParamE;
}

const ebs_ClassId& egc_TrainDataParam::classId() const { return egc_classIdOf(egc_CID_TrainDataParam); }

// These values repeat the member initialisers in the header; change both together.
void egc_TrainDataParam::init() {
  imageWidthE = 128;
  imageHeightE = 128;
  gtAltTypeE = ets_RIGID_MIRROR;
  pgAltTypeE = ets_RIGID_MIRROR;
  pgRbfTypeE = ege_RBF_LINEAR;
  scaleFactorE = 1.0f;
}

// Binary type fields carry no key, so order alone identifies them: a field moved here must move in
// read too. The padding brings each text key to 15 characters, lining up the values.
esm_OutStream& egc_TrainDataParam::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kTrainDataParamVersion, false);
  evc_internal::writeField(outA, "image width =  ", imageWidthE);
  evc_internal::writeField(outA, "image height = ", imageHeightE);
  writeType(outA, "gt alt type =  ", gtAltTypeE);
  writeType(outA, "pg alt type =  ", pgAltTypeE);
  writeType(outA, "pg rbf type =  ", pgRbfTypeE);
  evc_internal::writeField(outA, "scale factor = ", scaleFactorE);
  egc_internal::writeKey(outA, "gabor param =  ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

// Fields are filled in place: if reading throws part way, the earlier ones already hold new
// values.
esm_InStream& egc_TrainDataParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kTrainDataParamVersion, false);
  evc_internal::readField(inA, "image width =", imageWidthE);
  evc_internal::readField(inA, "image height =", imageHeightE);
  readType(inA, "gt alt type =", gtAltTypeE);
  readType(inA, "pg alt type =", pgAltTypeE);
  readType(inA, "pg rbf type =", pgRbfTypeE);
  evc_internal::readField(inA, "scale factor =", scaleFactorE);
  egc_internal::expectKey(inA, "gabor param =");
  gaborParamE.read(inA);
  return inA;
}
