/*
 * Gives the float array copying, conversion from other numeric arrays and vector arithmetic,
 * mostly by forwarding to the array base or to the shared helpers in ets_internal. The converting
 * constructors start from an empty vector and hand over to the matching assignment, so a
 * conversion rule is kept in one place. The binary plus and minus copy the left operand and run
 * the in-place form on the copy, so their size check and empty-operand rule are those of
 * operator+= and operator-=. Conversion from an object goes by class id first and by C++ type
 * second, and raises when either does not fit.
 */
#include "Kernel/common/src/Tensor/floatvec.h"

#include <cmath>

#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vecarith_internal.h"

// The counted base is default-constructed, so the new vector does not take over the source's
// reference count; only the array contents are assigned.
ets_FloatVec::ets_FloatVec(const ets_FloatVec& vecA) : ert_RefCounted(), ebs_FloatArr() { operator=(vecA); }
ets_FloatVec::ets_FloatVec(const ebs_Object& objectA) : ets_FloatVec() { operator=(objectA); }
ets_FloatVec::ets_FloatVec(const ebs_AbsPhaseArr& arrA) : ets_FloatVec() { operator=(arrA); }
ets_FloatVec::ets_FloatVec(const ebs_ComplexArr& arrA) : ets_FloatVec() { operator=(arrA); }

ets_FloatVec::ets_FloatVec(const ets_Float3DVec& vecA) : ets_FloatVec() {
  size(3);
  data[0] = vecA.x;
  data[1] = vecA.y;
  data[2] = vecA.z;
}

ets_FloatVec::ets_FloatVec(const ets_FloatVec& srcA, int32 countA, int32 startA) : ets_FloatVec() {
  ets_internal::copyRun(*this, srcA, countA, startA);
}

ets_FloatVec& ets_FloatVec::operator=(const ets_FloatVec& vecA) {
  ebs_FloatArr::operator=(vecA);
  return *this;
}

ets_FloatVec& ets_FloatVec::operator=(const ebs_AbsPhaseArr& arrA) {
  absPart(arrA);
  return *this;
}

ets_FloatVec& ets_FloatVec::operator=(const ebs_ComplexArr& arrA) {
  absPart(arrA);
  return *this;
}

ebs_Object& ets_FloatVec::operator=(const ebs_Object& objectA) {
  // Each accepted class is also checked for the array base the conversion
  // reads: the double vector arrays and matrices register the double vector
  // as their base without being double arrays.
  if (objectA.isA(ets_classIdOf(ets_CID_FloatVec))) {
    if (const ebs_FloatArr* arr = dynamic_cast<const ebs_FloatArr*>(&objectA)) {
      ebs_FloatArr::operator=(*arr);
      return *this;
    }
  } else if (objectA.isA(ets_classIdOf(ets_CID_DoubleVec))) {
    if (const ebs_DoubleArr* arr = dynamic_cast<const ebs_DoubleArr*>(&objectA)) {
      import(*arr);
      return *this;
    }
  } else if (objectA.isA(ets_classIdOf(ets_CID_ComplexVec))) {
    if (const ebs_ComplexArr* arr = dynamic_cast<const ebs_ComplexArr*>(&objectA)) {
      absPart(*arr);
      return *this;
    }
  } else if (objectA.isA(ets_classIdOf(ets_CID_AbsPhaseVec))) {
    if (const ebs_AbsPhaseArr* arr = dynamic_cast<const ebs_AbsPhaseArr*>(&objectA)) {
      absPart(*arr);
      return *this;
    }
  } else if (objectA.isA(ets_classIdOf(ets_CID_CompactVec))) {
    if (const ets_CompactVec* vec = dynamic_cast<const ets_CompactVec*>(&objectA)) {
      vec->decode(*this);
      return *this;
    }
  }
  // Also reached when a class id matched but the cast gave null: the first matching id decides,
  // and later branches are not tried. No branch has written to this vector by then.
  throw ert_Error("ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_FloatVec");
}

const ebs_ClassId& ets_FloatVec::classId() const { return ets_classIdOf(ets_CID_FloatVec); }

// The flag tells the shared helper to add (false) or subtract (true); the format and the signature
// are passed along for its size error.
ets_FloatVec& ets_FloatVec::operator+=(const ets_FloatVec& floatVecA) {
  return ets_internal::accumulate(*this, floatVecA, false, "%s:\nfloatVecA.sizeE (%i) != sizeE (%i)",
                                  "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA )");
}

// An empty left side takes the size of the operand: {} minus {3, 4} becomes {-3, -4}.
ets_FloatVec& ets_FloatVec::operator-=(const ets_FloatVec& floatVecA) {
  return ets_internal::accumulate(*this, floatVecA, true, "%s:\nfloatVecA.sizeE (%i) != sizeE (%i)",
                                  "ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA )");
}

ets_FloatVec& ets_FloatVec::operator*=(float factorA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] *= factorA;
  return *this;
}

ets_FloatVec ets_FloatVec::operator+(const ets_FloatVec& vecA) const {
  ets_FloatVec result(*this);
  return result += vecA;
}

ets_FloatVec ets_FloatVec::operator-(const ets_FloatVec& vecA) const {
  ets_FloatVec result(*this);
  return result -= vecA;
}

ets_FloatVec ets_FloatVec::operator-() const { return ets_internal::negated(*this); }

ets_FloatVec ets_FloatVec::operator*(float factorA) const { return ets_internal::scaled(*this, factorA); }

ets_FloatVec operator*(float factorA, const ets_FloatVec& vecA) { return vecA * factorA; }

void ets_FloatVec::normalize() { ets_internal::normalize(*this); }

ets_FloatVec ets_FloatVec::normalized() const {
  ets_FloatVec result(*this);
  result.normalize();
  return result;
}
