// ets_ComplexVec, the complex vector: an ebs_ComplexArr with vector
// arithmetic, stored exactly as the array under its own class tag. Element
// arithmetic is in float; sums, differences and the dot product (no
// conjugation) need operands of one size and raise ert_Error before any
// change otherwise. The assignment from an object is the array's: complex
// arrays only.
#ifndef KERNEL_COMMON_SRC_TENSOR_COMPLEXVEC_H_
#define KERNEL_COMMON_SRC_TENSOR_COMPLEXVEC_H_

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/floatarr.h"

class ets_ComplexVec : public ebs_ComplexArr {
 public:
  ets_ComplexVec() {}
  // A negative count raises ert_RangeError.
  explicit ets_ComplexVec(int32 sizeA) : ebs_ComplexArr(sizeA) {}
  ets_ComplexVec(const ets_ComplexVec& vecA) : ert_RefCounted(), ebs_ComplexArr(vecA) {}
  explicit ets_ComplexVec(const ebs_ComplexArr& arrA) : ebs_ComplexArr(arrA) {}
  explicit ets_ComplexVec(const ebs_AbsPhaseArr& arrA) : ebs_ComplexArr(arrA) {}
  // (value, 0) per float.
  explicit ets_ComplexVec(const ebs_FloatArr& arrA);
  ~ets_ComplexVec() override {}

  using ebs_ComplexArr::operator=;
  ets_ComplexVec& operator=(const ets_ComplexVec& vecA);
  ets_ComplexVec& operator=(const ebs_AbsPhaseArr& arrA);
  const ebs_ClassId& classId() const override;

  ets_ComplexVec& operator+=(const ets_ComplexVec& vecA);
  ets_ComplexVec& operator-=(const ets_ComplexVec& vecA);
  ets_ComplexVec& operator*=(const ebs_Complex& factorA);
  ets_ComplexVec& operator*=(float factorA);
  ets_ComplexVec operator+(const ets_ComplexVec& vecA) const;
  ets_ComplexVec operator-(const ets_ComplexVec& vecA) const;
  ets_ComplexVec operator-() const;
  ets_ComplexVec operator*(float factorA) const;
  ets_ComplexVec operator*(const ebs_Complex& factorA) const;
  // Sum of a[i] * b[i] in float, index order.
  ebs_Complex operator*(const ets_ComplexVec& vecA) const;

  // Float terms re^2 + im^2 summed in double.
  double sqrNorm() const;
  // To norm 1; a zero norm (an empty vector too) leaves it.
  void normalize();
};

ets_ComplexVec operator*(const ebs_Complex& factorA, const ets_ComplexVec& vecA);

#endif  // KERNEL_COMMON_SRC_TENSOR_COMPLEXVEC_H_
