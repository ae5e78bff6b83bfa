// ets_FloatVec, the variable-size float vector: an ebs_FloatArr with vector
// arithmetic, stored exactly as the array under its own class tag. In sums
// and differences an empty vector stands for the zero vector of the other
// operand's size; other size mismatches raise ert_Error before any change.
// The assignment from an object converts double, complex and amplitude-
// phase vectors through their array bases, expands a bit-quantised vector,
// and refuses every other class
// (the double vector arrays and matrices included) with the target unchanged.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOATVEC_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOATVEC_H_

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ets_FloatVec : public ebs_FloatArr {
 public:
  ets_FloatVec() {}
  ets_FloatVec(const ets_FloatVec& vecA);
  explicit ets_FloatVec(const ebs_Object& objectA);
  explicit ets_FloatVec(const ebs_AbsPhaseArr& arrA);
  explicit ets_FloatVec(const ebs_ComplexArr& arrA);
  explicit ets_FloatVec(const ets_Float3DVec& vecA);
  // countA elements from startA on, both clipped into the source.
  ets_FloatVec(const ets_FloatVec& srcA, int32 countA, int32 startA);
  ~ets_FloatVec() override {}

  ets_FloatVec& operator=(const ets_FloatVec& vecA);
  ets_FloatVec& operator=(const ebs_AbsPhaseArr& arrA);
  ets_FloatVec& operator=(const ebs_ComplexArr& arrA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;

  ets_FloatVec& operator+=(const ets_FloatVec& floatVecA);
  ets_FloatVec& operator-=(const ets_FloatVec& floatVecA);
  ets_FloatVec& operator*=(float factorA);
  ets_FloatVec operator+(const ets_FloatVec& vecA) const;
  ets_FloatVec operator-(const ets_FloatVec& vecA) const;
  ets_FloatVec operator-() const;
  ets_FloatVec operator*(float factorA) const;

  // Scales to Euclidean length 1; a zero (or NaN) length leaves it.
  void normalize();
  [[nodiscard]] ets_FloatVec normalized() const;
};

ets_FloatVec operator*(float factorA, const ets_FloatVec& vecA);

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOATVEC_H_
