/*
 * Copies, converts and calculates with double vectors whose elements and count, data and sizeE,
 * live in the array base. The converting constructors start from an empty vector and hand over to
 * the matching assignment, so constructing and assigning follow the same conversion rules. Binary
 * plus and minus copy the left operand and apply the compound operators to that copy. Negation,
 * scaling by a new result, the range copy and normalizing go to helpers in ets_internal.
 */
#include "Kernel/common/src/Tensor/doublevec.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vecarith_internal.h"

ets_DoubleVec::ets_DoubleVec(const ets_DoubleVec& vecA) : ert_RefCounted(), ebs_DoubleArr() { operator=(vecA); }
// The delegated constructor has finished when the assignment runs, so an exception thrown for a
// refused class still runs the destructor.
ets_DoubleVec::ets_DoubleVec(const ebs_Object& objectA) : ets_DoubleVec() { operator=(objectA); }
ets_DoubleVec::ets_DoubleVec(const ebs_AbsPhaseArr& arrA) : ets_DoubleVec() { operator=(arrA); }
ets_DoubleVec::ets_DoubleVec(const ebs_ComplexArr& arrA) : ets_DoubleVec() { operator=(arrA); }

ets_DoubleVec::ets_DoubleVec(const ets_DoubleVec& srcA, int32 countA, int32 startA) : ets_DoubleVec() {
  ets_internal::copyRun(*this, srcA, countA, startA);
}

ets_DoubleVec& ets_DoubleVec::operator=(const ets_DoubleVec& vecA) {
  // The qualified name picks the array base's assignment; an unqualified call would pick this
  // function again and recurse without end.
  ebs_DoubleArr::operator=(vecA);
  return *this;
}

ets_DoubleVec& ets_DoubleVec::operator=(const ebs_AbsPhaseArr& arrA) {
  absPart(arrA);
  return *this;
}

ets_DoubleVec& ets_DoubleVec::operator=(const ebs_ComplexArr& arrA) {
  // Phases are lost here: the element 3+4i is stored as 5.
  absPart(arrA);
  return *this;
}

ebs_Object& ets_DoubleVec::operator=(const ebs_Object& objectA) {
  // Each accepted class is also checked for the array base the conversion
  // reads: the double vector arrays and matrices are filed under the double
  // vector without being double arrays.
  if (objectA.isA(ets_classIdOf(ets_CID_DoubleVec))) {
    if (const ebs_DoubleArr* arr = dynamic_cast<const ebs_DoubleArr*>(&objectA)) {
      ebs_DoubleArr::operator=(*arr);
      return *this;
    }
  } else if (objectA.isA(ets_classIdOf(ets_CID_FloatVec))) {
    if (const ebs_FloatArr* arr = dynamic_cast<const ebs_FloatArr*>(&objectA)) {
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
  }
  // Reached by a class that matched no branch and also by one that matched but failed its cast,
  // since a matched branch never goes on to the later ones.
  throw ert_Error(
      "ets_DoubleVec& ets_DoubleVec::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
      objectA.classId().name, "ets_DoubleVec");
}

const ebs_ClassId& ets_DoubleVec::classId() const { return ets_classIdOf(ets_CID_DoubleVec); }

ets_DoubleVec& ets_DoubleVec::operator+=(const ets_DoubleVec& doubleVecA) {
  return ets_internal::accumulate(*this, doubleVecA, false, "%s:\ndoubleVecA.sizeE (%i) != sizeE (%i)",
                                  "ets_DoubleVec& ets_DoubleVec::operator+=( const ets_DoubleVec& doubleVecA )");
}

ets_DoubleVec& ets_DoubleVec::operator-=(const ets_DoubleVec& doubleVecA) {
  // The flag true turns the helper shared with operator+= to subtraction.
  return ets_internal::accumulate(*this, doubleVecA, true, "%s:\ndoubleVecA.sizeE (%i) != sizeE (%i)",
                                  "ets_DoubleVec& ets_DoubleVec::operator-=( const ets_DoubleVec& doubleVecA )");
}

ets_DoubleVec& ets_DoubleVec::operator*=(double factorA) {
  // factorA is a copy, so passing one of this vector's own elements works: {2, 3} times its first
  // element becomes {4, 6}.
  for (int32 i = 0; i < sizeE; ++i) data[i] *= factorA;
  return *this;
}

ets_DoubleVec ets_DoubleVec::operator+(const ets_DoubleVec& vecA) const {
  ets_DoubleVec result(*this);
  return result += vecA;
}

ets_DoubleVec ets_DoubleVec::operator-(const ets_DoubleVec& vecA) const {
  ets_DoubleVec result(*this);
  return result -= vecA;
}

ets_DoubleVec ets_DoubleVec::operator-() const { return ets_internal::negated(*this); }

ets_DoubleVec ets_DoubleVec::operator*(double factorA) const { return ets_internal::scaled(*this, factorA); }

ets_DoubleVec operator*(double factorA, const ets_DoubleVec& vecA) { return vecA * factorA; }

void ets_DoubleVec::normalize() { ets_internal::normalize(*this); }

ets_DoubleVec ets_DoubleVec::normalized() const {
  ets_DoubleVec result(*this);
  // A zero vector comes back as an unchanged copy, so callers can't rely on length 1.
  result.normalize();
  return result;
}
