// Training of the support vector machine: the parameters est_SVMTrainParam
// and the training state est_SVMTrainData, which improves the Lagrange
// multipliers two at a time (sequential minimal optimisation) with an
// error cache and its extreme indices steering the choice of pairs. The
// state is a stored object and continues where its writer stopped; a stored
// state whose arrays disagree in size, whose indices lie outside them, whose
// kernel matrix does not match "cache matrix", or whose kernel is no scalar
// relation is refused on reading (the state is then unchanged); one without
// a kernel reads, and is refused by training when no matrix is cached. Labels
// are meant to be +1 or -1 and enter as floats. Not locked: one thread per
// object.
#ifndef KERNEL_COMMON_SRC_STATISTICS_SVMTRAIN_H_
#define KERNEL_COMMON_SRC_STATISTICS_SVMTRAIN_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class est_SVMTrainParam : public ebs_Object {
 public:
  est_SVMTrainParam() {}
  est_SVMTrainParam(const est_SVMTrainParam& paramA);
  explicit est_SVMTrainParam(const ebs_Object& objectA);
  ~est_SVMTrainParam() override {}

  void init();
  virtual est_SVMTrainParam& operator=(const est_SVMTrainParam& paramA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float smb() const { return smbE; }
  float tol() const { return tolE; }
  float eps() const { return epsE; }
  bool cacheMatrix() const { return cacheMatrixE; }
  int32 maxIterations() const { return maxIterationsE; }

 private:
  float smbE = 3.40282347e+38f;
  float tolE = 0.001f;
  float epsE = 1e-6f;
  bool cacheMatrixE = false;
  int32 maxIterationsE = -1;  // -1: no limit; 0 and other negatives: no iteration
};

class est_SVMTrainData : public ebs_Object {
 public:
  est_SVMTrainData() {}
  est_SVMTrainData(const est_SVMTrainData& dataA);
  explicit est_SVMTrainData(const ebs_Object& objectA);
  ~est_SVMTrainData() override {}

  void init();
  virtual est_SVMTrainData& operator=(const est_SVMTrainData& dataA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  // Starts over on copies of the vectors, kernel and parameters (with the
  // kernel matrix when "cache matrix" is set).
  void setVectors(const ets_FloatVecArr& vecArrA, const ets_ScalarRelation& kernelA, const est_SVMTrainParam& paramA);
  // One label per vector; multipliers 0 and the error cache -y.
  void setClass(const ebs_IntArr& clsArrA);
  // Iterations until a full sweep changes nothing or the limit is reached;
  // without a limit or with a larger one, at most 100,000, ending with a
  // no-convergence warning.
  int32 train();
  // One iteration; the fraction of samples whose examination changed a pair.
  float trainPass();
  bool examine(int32 indA);
  bool optimizePair(int32 ind1A, int32 ind2A);

  const ebs_ObjectRef& kernelRef() const { return kernelRefE; }
  const est_SVMTrainParam& trainParam() const { return trainParamE; }
  const ets_FloatVecArr& vecArr() const { return vecArrE; }
  const ebs_IntArr& clsArr() const { return clsArrE; }
  const ebs_FloatArr& alpArr() const { return alpArrE; }
  const ebs_FloatArr& errArr() const { return errArrE; }
  int32 maxErrInd() const { return maxErrIndE; }
  int32 minErrInd() const { return minErrIndE; }
  float rndSeed() const { return rndSeedE; }
  const ets_FloatVecArr& kernelMatrix() const { return kernelMatrixE; }
  float thr() const { return thrE; }

 private:
  float label(int32 indA) const { return static_cast<float>(clsArrE[indA]); }
  const ets_ScalarRelation& kernel() const;
  // K( x_i, x_j ), the two-vector value also on the diagonal.
  float kernelValue(int32 iA, int32 jA) const;
  // The curvature's diagonal: the one-vector value unless cached.
  float diagonalValue(int32 iA) const;
  // Throws unless the arrays, indices, kernel and kernel matrix fit.
  void checkConsistent(const char* signatureA) const;

  ebs_ObjectRef kernelRefE;
  est_SVMTrainParam trainParamE;
  ets_FloatVecArr vecArrE;
  ebs_IntArr clsArrE;
  ebs_FloatArr alpArrE;
  ebs_FloatArr errArrE;
  int32 maxErrIndE = 0;
  int32 minErrIndE = 0;
  float rndSeedE = 0.0f;
  ets_FloatVecArr kernelMatrixE;
  float thrE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_STATISTICS_SVMTRAIN_H_
