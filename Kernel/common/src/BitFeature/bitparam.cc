/*
 * Assigns, compares and streams a pair of int32 radii. Assignment from a plain object has its
 * class checked before the cast and the call of the typed overload. Reading takes the fields under
 * the keys and in the order that writing gives them, so the two change together.
 */
#include "Kernel/common/src/BitFeature/bitparam.h"

#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kBitParamVersion = 101;

}  // namespace

ebs_Object& vbf_BitParam::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_BitParam);
  return operator=(static_cast<const vbf_BitParam&>(objectA));
}

vbf_BitParam& vbf_BitParam::operator=(const vbf_BitParam& paramA) {
  if (&paramA == this) return *this;
  outerRadiusE = paramA.outerRadiusE;
  innerRadiusE = paramA.innerRadiusE;
  return *this;
}

bool vbf_BitParam::operator==(const ebs_Object& objectA) const {
  // A failed class test makes the objects unequal, where assignment calls checkAssignable instead;
  // it has to come before the cast.
  if (!objectA.isA(classId())) return false;
  const vbf_BitParam& other = static_cast<const vbf_BitParam&>(objectA);
  return outerRadiusE == other.outerRadiusE && innerRadiusE == other.innerRadiusE;
}

const ebs_ClassId& vbf_BitParam::classId() const { return vbf_classIdOf(vbf_CID_BitParam); }

esm_OutStream& vbf_BitParam::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kBitParamVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("outer radius =", 15, outerRadiusE);
  fields.value("inner radius =", 15, innerRadiusE);
  return outA;
}

esm_InStream& vbf_BitParam::read(esm_InStream& inA) {
  int32 version = vbf_internal::readHead(*this, inA, kBitParamVersion);
  vbf_internal::FieldReader fields(inA);
  // A version 100 form ends after its one radius, so a default object read from it has inner
  // radius 0.
  if (version < 101) {
    // The old form knew one radius; the inner one keeps its value.
    fields.value("radius =", outerRadiusE);
    return inA;
  }
  fields.value("outer radius =", outerRadiusE);
  fields.value("inner radius =", innerRadiusE);
  return inA;
}
