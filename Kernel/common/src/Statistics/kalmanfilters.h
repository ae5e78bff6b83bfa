// The library's three Kalman filters on the est_Kalman base:
//  - est_KalmanReg collects up to m scalar measurements (absolute values or
//    residuals the caller formed) and folds them in by one block update;
//  - est_KalmanSeq folds them in one at a time as scalar updates with the
//    Joseph-form covariance (only the diagonal of R is used), leaving out
//    with a warning a measurement whose innovation variance has no finite
//    reciprocal (0);
//  - est_KalmanSRIF carries the square-root information form Ri x = z and
//    triangularises stacked data equations by Householder reflections; time
//    and measurement updates alternate (a missing measurement update is run
//    with a warning). Its transition is transJacobianE (the identity for
//    system classes 1 and 3); classes 2 and 3 need predMexE filled.
// All three drop measurements beyond m per cycle and refuse, before any
// change, an update whose stored Jacobian rows do not hold n entries. Not
// locked: one thread per filter.
#ifndef KERNEL_COMMON_SRC_STATISTICS_KALMANFILTERS_H_
#define KERNEL_COMMON_SRC_STATISTICS_KALMANFILTERS_H_

#include "Kernel/common/src/Statistics/kalman.h"

class est_KalmanReg : public est_Kalman {
 public:
  est_KalmanReg() {}
  est_KalmanReg(const est_KalmanReg& filterA);
  explicit est_KalmanReg(const ebs_Object& objectA);
  ~est_KalmanReg() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Through the class check.
  est_Kalman& operator=(const est_Kalman& kalmanA) override;
  virtual est_KalmanReg& operator=(const est_KalmanReg& filterA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void timeUpdate(float dTA) override;
  bool mexsUpdate() override;
  void reinit() override {}
  void setAbsMex(float absA, ets_FloatVec cA) override;
  void setAbsMex(const ets_FloatVec& absA, const ets_FloatMat& cA) override;
  void setR(int32 rowA, int32 colA, float valueA) override { est_Kalman::setR(rowA, colA, valueA); }
  // A residual the caller formed (e.g. around a linearisation point).
  void setResMex(float resA, ets_FloatVec cA);
};

class est_KalmanSeq : public est_Kalman {
 public:
  est_KalmanSeq() {}
  est_KalmanSeq(const est_KalmanSeq& filterA);
  explicit est_KalmanSeq(const ebs_Object& objectA);
  ~est_KalmanSeq() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  est_Kalman& operator=(const est_Kalman& kalmanA) override;
  virtual est_KalmanSeq& operator=(const est_KalmanSeq& filterA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void timeUpdate(float dTA) override;
  bool mexsUpdate() override;
  void reinit() override {}
  void setAbsMex(float absA, ets_FloatVec cA) override;
  void setAbsMex(const ets_FloatVec& absA, const ets_FloatMat& cA) override;
  // Diagonal elements only; others are refused with a warning.
  void setR(int32 rowA, int32 colA, float valueA) override;
};

class est_KalmanSRIF : public est_Kalman {
 public:
  est_KalmanSRIF() {}
  est_KalmanSRIF(const est_KalmanSRIF& filterA);
  explicit est_KalmanSRIF(const ebs_Object& objectA);
  ~est_KalmanSRIF() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  est_Kalman& operator=(const est_Kalman& kalmanA) override;
  virtual est_KalmanSRIF& operator=(const est_KalmanSRIF& filterA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // The base's model, then the data equation rebuilt from it.
  esm_InStream& read(esm_InStream& inA) override;

  void timeUpdate(float dTA) override;
  bool mexsUpdate() override;
  // The data equation from the state and P0, and the whitener of R.
  void reinit() override;
  void setAbsMex(float absA, ets_FloatVec cA) override;
  void setAbsMex(const ets_FloatVec& absA, const ets_FloatMat& cA) override;
  void setR(int32 rowA, int32 colA, float valueA) override { est_Kalman::setR(rowA, colA, valueA); }
  // The update reads absolute values only: residual measurements are
  // refused ("not supported") rather than lost.
  void setResMex(float resA, ets_FloatVec cA);
  void setResMex(const ets_FloatVec& resA, const ets_FloatMat& cA);

  void convertMexNoiseCov();
  void convertInitStateNoiseCov();
  void invertTrans();
  void cmpDataEquationFromState();
  // stateCovE = Ri^-1 Ri^-T, on request only.
  void cmpStateCovFromDataEquation();

  ets_FloatMat sqrtInfoE;
  ets_FloatMat procNoiseDataE;
  ets_FloatMat mexArrayE;
  ets_FloatMat timeArrayE;
  ets_FloatVec whiteMexE;
  ets_FloatMat whiteJacobianE;
  ets_FloatVec procNoiseRhsE;
  ets_FloatMat mexWhitenerE;
  ets_FloatMat invTransE;
  // Predicted measurement values for system classes 2 and 3 (the caller's).
  ets_FloatVec predMexE;

 private:
  // The updates need the data equation (and the process-noise right-hand
  // side) of the present state size, which the initial state builds.
  void checkDataEquation(const char* signatureA) const;
};

#endif  // KERNEL_COMMON_SRC_STATISTICS_KALMANFILTERS_H_
