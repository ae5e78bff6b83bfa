// est_SVM, the trained two-class support vector machine: a scalar map whose
// value is sum_i c_i K( x, v_i ) - thr over its support vectors v_i (the
// plain dot product when it holds no kernel); the sign tells the class.
// Machines come from training (svmtrain.h), streams or assignment. A stored
// machine is checked on reading: a coefficient for every support vector,
// finite coefficients and threshold, support vectors without NaN, a kernel
// that is a scalar relation or none (extract makes no other machine); a failed read keeps the
// fields read before it, the vectors and coefficients only together. Each term
// of map runs over the input's elements: an input longer than a support vector
// is refused. Copies clone the kernel. Not locked: read from several threads,
// write from one.
#ifndef KERNEL_COMMON_SRC_STATISTICS_SVM_H_
#define KERNEL_COMMON_SRC_STATISTICS_SVM_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class est_SVMTrainData;
class est_SVMTrainParam;

class est_SVM : public ets_ScalarMap {
 public:
  est_SVM() {}
  est_SVM(const est_SVM& svmA);
  explicit est_SVM(const ebs_Object& objectA);
  ~est_SVM() override {}

  void init() { thrE = 0.0f; }
  virtual est_SVM& operator=(const est_SVM& svmA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_ScalarMap& operator=(const ets_ScalarMap& mapA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  float map(const ets_FloatVec& vecA) const override;
  // The smallest label times decision value (FLT_MAX for an empty set);
  // clsArrA needs a label per vector.
  float margin(const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA) const;
  // The fraction classified wrongly; a decision value of 0 or NaN counts as
  // wrong, and an empty set gives NaN.
  float errorRate(const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA) const;

  // Replaces the machine by one trained on the labelled vectors; on a
  // failure before the final extraction the machine is unchanged.
  void train(const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA, const ets_ScalarRelation& kernelA,
             const est_SVMTrainParam& paramA);
  // The machine of a training state: the samples with a positive multiplier
  // (folded into one weight vector when the kernel is linear).
  void extract(const est_SVMTrainData& trainDataA);

  const ets_FloatVecArr& vecArr() const { return vecArrE; }
  const ebs_FloatArr& cffArr() const { return cffArrE; }
  float thr() const { return thrE; }
  // The kernel, or nullptr for the plain dot product.
  const ets_ScalarRelation* kernel() const;

 private:
  ets_FloatVecArr vecArrE;
  ebs_FloatArr cffArrE;
  float thrE = 0.0f;
  ebs_ObjectRef kernelRefE;
};

#endif  // KERNEL_COMMON_SRC_STATISTICS_SVM_H_
