// ets_DoubleVec, the variable-size double vector: an ebs_DoubleArr with
// vector arithmetic, stored exactly as the array under its own class tag. In
// sums and differences an empty vector stands for the zero vector of the
// other operand's size; other size mismatches raise ert_Error before any
// change. The assignment from an object converts float, complex and
// amplitude-phase vectors through their array bases and refuses every other
// class (the double vector arrays and matrices included, which the class
// table files under the double vector) with the target unchanged.
#ifndef KERNEL_COMMON_SRC_TENSOR_DOUBLEVEC_H_
#define KERNEL_COMMON_SRC_TENSOR_DOUBLEVEC_H_

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/doublearr.h"

class ets_DoubleVec : public ebs_DoubleArr {
 public:
  ets_DoubleVec() {}
  ets_DoubleVec(const ets_DoubleVec& vecA);
  explicit ets_DoubleVec(const ebs_Object& objectA);
  // Amplitudes, widened.
  explicit ets_DoubleVec(const ebs_AbsPhaseArr& arrA);
  // Magnitudes in float precision, widened.
  explicit ets_DoubleVec(const ebs_ComplexArr& arrA);
  // countA elements from startA on, both clipped into the source.
  ets_DoubleVec(const ets_DoubleVec& srcA, int32 countA, int32 startA);
  ~ets_DoubleVec() override {}

  ets_DoubleVec& operator=(const ets_DoubleVec& vecA);
  ets_DoubleVec& operator=(const ebs_AbsPhaseArr& arrA);
  ets_DoubleVec& operator=(const ebs_ComplexArr& arrA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;

  ets_DoubleVec& operator+=(const ets_DoubleVec& doubleVecA);
  ets_DoubleVec& operator-=(const ets_DoubleVec& doubleVecA);
  ets_DoubleVec& operator*=(double factorA);
  ets_DoubleVec operator+(const ets_DoubleVec& vecA) const;
  ets_DoubleVec operator-(const ets_DoubleVec& vecA) const;
  ets_DoubleVec operator-() const;
  ets_DoubleVec operator*(double factorA) const;

  // Scales to Euclidean length 1; a zero (or NaN) length leaves it.
  void normalize();
  [[nodiscard]] ets_DoubleVec normalized() const;
};

ets_DoubleVec operator*(double factorA, const ets_DoubleVec& vecA);

#endif  // KERNEL_COMMON_SRC_TENSOR_DOUBLEVEC_H_
