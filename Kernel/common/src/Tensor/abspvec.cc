#include "Kernel/common/src/Tensor/abspvec.h"

#include <cmath>

#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

inline uint16 turned(uint16 aA, uint16 bA) { return static_cast<uint16>(aA + bA); }

const uint16 kHalfTurn = 0x8000;

}  // namespace

float ebs_absDot(const ebs_AbsPhase* aA, const ebs_AbsPhase* bA, int32 sizeA) {
  float sum = 0;
  int32 i = 0;
  for (; i + 4 <= sizeA; i += 4) {
    sum += ((aA[i].abs * bA[i].abs + aA[i + 1].abs * bA[i + 1].abs) + aA[i + 2].abs * bA[i + 2].abs) +
           aA[i + 3].abs * bA[i + 3].abs;
  }
  for (; i < sizeA; ++i) sum += aA[i].abs * bA[i].abs;
  return sum;
}

ets_AbsPhaseVec& ets_AbsPhaseVec::operator=(const ets_AbsPhaseVec& vecA) {
  ebs_AbsPhaseArr::operator=(vecA);
  return *this;
}

ets_AbsPhaseVec& ets_AbsPhaseVec::operator=(const ebs_ComplexArr& arrA) {
  import(arrA);
  return *this;
}

ets_AbsPhaseVec& ets_AbsPhaseVec::operator=(const ebs_FloatArr& arrA) {
  size(arrA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = ebs_AbsPhase(arrA.data[i], ebs_Phase());
  return *this;
}

const ebs_ClassId& ets_AbsPhaseVec::classId() const { return ets_classIdOf(ets_CID_AbsPhaseVec); }

ets_AbsPhaseVec& ets_AbsPhaseVec::operator*=(const ebs_AbsPhase& valueA) {
  // A copy: valueA may be one of this vector's elements, which the loop
  // changes before the elements after it are multiplied.
  const ebs_AbsPhase value(valueA);
  for (int32 i = 0; i < sizeE; ++i) {
    data[i].abs *= value.abs;
    data[i].phase.code = turned(data[i].phase.code, value.phase.code);
  }
  return *this;
}

ets_AbsPhaseVec& ets_AbsPhaseVec::operator*=(float factorA) {
  // In place only the magnitudes scale, by |f|: the phases stay also for a
  // negative factor. Callers that want the half turn use the by-value product.
  float magnitude = std::fabs(factorA);
  for (int32 i = 0; i < sizeE; ++i) data[i].abs *= magnitude;
  return *this;
}

ets_AbsPhaseVec ets_AbsPhaseVec::operator*(const ebs_AbsPhase& valueA) const {
  ets_AbsPhaseVec result(*this);
  return result *= valueA;
}

ets_AbsPhaseVec operator*(const ebs_AbsPhase& valueA, const ets_AbsPhaseVec& vecA) { return vecA * valueA; }

ets_AbsPhaseVec ets_AbsPhaseVec::operator*(float factorA) const {
  // A negative factor is a half turn here (-0 is not negative).
  ets_AbsPhaseVec result(*this);
  result *= factorA;
  if (factorA < 0) {
    for (int32 i = 0; i < result.sizeE; ++i) result.data[i].phase.code = turned(data[i].phase.code, kHalfTurn);
  }
  return result;
}

ets_AbsPhaseVec ets_AbsPhaseVec::operator-() const {
  ets_AbsPhaseVec result(*this);
  for (int32 i = 0; i < result.sizeE; ++i) result.data[i].phase.code = turned(data[i].phase.code, kHalfTurn);
  return result;
}

void ets_AbsPhaseVec::normalize() {
  float dot = ebs_absDot(data, data, sizeE);
  if (sizeE > 0 && !std::isnormal(dot) && !std::isnan(dot)) {
    // Finite magnitudes whose squares sum to 0, a subnormal or infinity:
    // (3e20, 4e20) came out zero and (3e-25, 4e-25) unchanged. The float
    // vector scales such magnitudes by the largest before it normalises.
    ets_FloatVec magnitudes(*this);
    magnitudes.normalize();
    for (int32 i = 0; i < sizeE; ++i) data[i].abs = magnitudes[i];
    return;
  }
  float length = std::sqrt(dot);
  if (length == 0 || std::isnan(length)) return;
  float factor = 1.0f / length;
  for (int32 i = 0; i < sizeE; ++i) data[i].abs *= factor;
}
