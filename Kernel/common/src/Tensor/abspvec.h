// ets_AbsPhaseVec, the vector of complex values in polar form: an
// ebs_AbsPhaseArr (float magnitude, 16-bit phase, 0x10000 a full turn) with
// polar arithmetic, normalisation and conversions, stored exactly as the
// array under its own class tag. Phases add modulo 0x10000; a negative real
// factor turns every phase by a half turn and scales by its magnitude, in
// place and by value alike. Equality through ebs_Object compares class
// numbers only.
#ifndef KERNEL_COMMON_SRC_TENSOR_ABSPVEC_H_
#define KERNEL_COMMON_SRC_TENSOR_ABSPVEC_H_

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/floatarr.h"

// Sum of the magnitude products (phases ignored) in float: groups of four
// as ((p0 + p1) + p2) + p3 added to the sum, then the rest one by one.
float ebs_absDot(const ebs_AbsPhase* aA, const ebs_AbsPhase* bA, int32 sizeA);

class ets_AbsPhaseVec : public ebs_AbsPhaseArr {
 public:
  ets_AbsPhaseVec() {}
  explicit ets_AbsPhaseVec(int32 sizeA) : ebs_AbsPhaseArr(sizeA) {}
  ets_AbsPhaseVec(const ets_AbsPhaseVec& vecA) : ert_RefCounted(), ebs_AbsPhaseArr(vecA) {}
  explicit ets_AbsPhaseVec(const ebs_AbsPhaseArr& arrA) : ebs_AbsPhaseArr(arrA) {}
  explicit ets_AbsPhaseVec(const ebs_ComplexArr& arrA) : ebs_AbsPhaseArr(arrA) {}
  // (value, phase 0) per float; negative values keep their sign.
  explicit ets_AbsPhaseVec(const ebs_FloatArr& arrA) { operator=(arrA); }
  ~ets_AbsPhaseVec() override {}

  using ebs_AbsPhaseArr::operator=;
  ets_AbsPhaseVec& operator=(const ets_AbsPhaseVec& vecA);
  ets_AbsPhaseVec& operator=(const ebs_ComplexArr& arrA);
  ets_AbsPhaseVec& operator=(const ebs_FloatArr& arrA);
  const ebs_ClassId& classId() const override;

  ets_AbsPhaseVec& operator*=(const ebs_AbsPhase& valueA);
  ets_AbsPhaseVec& operator*=(float factorA);
  ets_AbsPhaseVec operator*(const ebs_AbsPhase& valueA) const;
  ets_AbsPhaseVec operator*(float factorA) const;
  ets_AbsPhaseVec operator-() const;
  // Magnitudes to Euclidean length 1; a zero or NaN length leaves them.
  void normalize();
};

ets_AbsPhaseVec operator*(const ebs_AbsPhase& valueA, const ets_AbsPhaseVec& vecA);

#endif  // KERNEL_COMMON_SRC_TENSOR_ABSPVEC_H_
