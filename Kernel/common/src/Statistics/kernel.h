// The kernels of the support vector machine and its training: relations of
// two float vectors through the ets_ScalarRelation interface. The Gaussian
// kernel reads exp( -|a - b|^2 / sigma^2 ) from a fixed 80-entry table with
// linear interpolation and gives 0 from 9.875 sigma^2 on; the Fermi kernel
// is the logistic function of the dot product; the identity kernel is the
// dot product itself, the only linear one. Sums run over the FIRST vector's
// size; a second vector shorter than that raises a size error rather than
// being read past. Steps that leave the float range (sums, sigma^2, the
// Fermi argument) are taken again in double. Any two kernels compare equal
// (classes only). Objects
// are not locked: read from several threads, write from one.
#ifndef KERNEL_COMMON_SRC_STATISTICS_KERNEL_H_
#define KERNEL_COMMON_SRC_STATISTICS_KERNEL_H_

#include "Kernel/common/src/Tensor/scalarmap.h"

class est_GaussianKernel : public ets_ScalarRelation {
 public:
  est_GaussianKernel() {}
  est_GaussianKernel(const est_GaussianKernel& kernelA);
  explicit est_GaussianKernel(const ebs_Object& objectA);
  ~est_GaussianKernel() override {}

  void init();
  virtual est_GaussianKernel& operator=(const est_GaussianKernel& kernelA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_ScalarRelation& operator=(const ets_ScalarRelation& relA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A stored sigma of 0 is taken as it is (1 for equal vectors, else 0); one
  // that is no number is refused.
  esm_InStream& read(esm_InStream& inA) override;

  bool isLinear() const override { return false; }
  float relation(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A) const override;
  float relation(const ets_FloatVec&) const override { return 1.0f; }

  // 0 is refused and keeps the old width; a negative width acts as its
  // absolute value.
  void sigma(float sigmaA);
  float sigma() const { return sigmaE; }

  // The value at a squared distance already scaled by 1 / sigma^2: the
  // table lookup itself (NaN stays NaN, +inf gives 0).
  static float tableValue(float scaledSqrDistA);

 private:
  float sigmaE = 1.0f;
  float invSqrSigmaE = 1.0f;
};

class est_FermiKernel : public ets_ScalarRelation {
 public:
  est_FermiKernel() {}
  est_FermiKernel(const est_FermiKernel& kernelA);
  explicit est_FermiKernel(const ebs_Object& objectA);
  ~est_FermiKernel() override {}

  void init();
  virtual est_FermiKernel& operator=(const est_FermiKernel& kernelA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_ScalarRelation& operator=(const ets_ScalarRelation& relA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  bool isLinear() const override { return false; }
  float relation(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A) const override;
  // A constant: the value models were trained with, not the two-vector value.
  float relation(const ets_FloatVec&) const override { return 1.0f; }

  float threshold() const { return thresholdE; }
  float factor() const { return factorE; }

 private:
  float thresholdE = 0.0f;
  float factorE = 1.0f;
};

class est_IdentityKernel : public ets_ScalarRelation {
 public:
  est_IdentityKernel() {}
  est_IdentityKernel(const est_IdentityKernel& kernelA);
  explicit est_IdentityKernel(const ebs_Object& objectA);
  ~est_IdentityKernel() override {}

  void init() {}
  virtual est_IdentityKernel& operator=(const est_IdentityKernel& kernelA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_ScalarRelation& operator=(const ets_ScalarRelation& relA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  bool isLinear() const override { return true; }
  float relation(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A) const override;
  float relation(const ets_FloatVec& vecA) const override;
};

#endif  // KERNEL_COMMON_SRC_STATISTICS_KERNEL_H_
