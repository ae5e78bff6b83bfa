/*
 * Compares, converts and streams arrays of polar values. Equality first compares the sizes, then
 * stops at the first element whose magnitude or phase is out of tolerance. The stream methods
 * handle the object base first and then pass an element operator to the shared array helpers, so
 * read() has to keep the order of write().
 */
#include "Kernel/common/src/Basic/abspharr.h"

#include <cmath>

#include "Kernel/common/src/Basic/arrbody_internal.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/complexarr.h"

namespace {

// The relative abs tolerance: only an ordered "above" differs, so an
// infinity (inf > inf * f is false) and a NaN match whatever they are paired
// with, as in the float arrays' comparison.
bool absClose(float aA, float bA) {
  // The limit follows the larger magnitude: 1000 and 1000.05 match, since 0.05 is below 0.1. Two
  // zeros give limit 0 and still match, as 0 > 0 is false.
  double limit = static_cast<double>(0.0001f) * std::fmax(std::fabs(aA), std::fabs(bA));
  return !(std::fabs(static_cast<double>(aA - bA)) > limit);
}

bool phaseClose(ebs_Phase aA, ebs_Phase bA) {
  // Phase codes wrap at 65536, and the signed 16-bit difference takes the short way round: codes 3
  // and 65533 differ by 6, not by 65530.
  int16 difference = static_cast<int16>(static_cast<uint16>(aA.code - bA.code));
  return difference >= -9 && difference <= 9;
}

}  // namespace

ebs_Object& ebs_AbsPhaseArr::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_AbsPhaseArr, "ebs_Object& ebs_AbsPhaseArr::operator=( const ebs_Object& objectA ) ");
  Arr::operator=(static_cast<const ebs_AbsPhaseArr&>(objectA));
  return *this;
}

bool ebs_AbsPhaseArr::operator==(const ebs_AbsPhaseArr& arrA) const {
  if (sizeE != arrA.sizeE) return false;
  for (int32 i = 0; i < sizeE; ++i) {
    if (!absClose(data[i].abs, arrA.data[i].abs) || !phaseClose(data[i].phase, arrA.data[i].phase)) return false;
  }
  return true;
}

ebs_AbsPhaseArr& ebs_AbsPhaseArr::import(const ebs_ComplexArr& arrA) {
  Arr::size(arrA.size());
  for (int32 i = 0; i < sizeE; ++i) {
    data[i] = ebs_AbsPhase(ebs_magnitude(arrA[i]), ebs_Phase(arrA[i]));
  }
  return *this;
}

void ebs_AbsPhaseArr::fill(const ebs_AbsPhase& valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = valueA;
}

const ebs_ClassId& ebs_AbsPhaseArr::classId() const { return ebs_basicClassId(ebs_CID_AbsPhaseArr); }

esm_OutStream& ebs_AbsPhaseArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  return ebs_writeArrBody(outA, *this, [](esm_OutStream& out, const ebs_AbsPhase& value) { out << value; });
}

esm_InStream& ebs_AbsPhaseArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  return ebs_readArrBody(inA, *this, 6, "esm_InStream& ebs_AbsPhaseArr::read( esm_InStream& inA )",
                         [](esm_InStream& in, ebs_AbsPhase& value) { in >> value; });
}
