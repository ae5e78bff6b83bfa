// est_Kalman, the abstract base of the library's Kalman filters (est_KalmanReg,
// est_KalmanSeq, est_KalmanSRIF in kalmanfilters.h). It owns what the filters
// share: the dimensions n (state), m (measurements per update) and l
// (control), the state and its covariance, the measurement noise R, the
// control input, the measurement store, and three tables of polynomial
// coefficients in the time step from which the discrete transition Phi, the
// discrete process noise Q and a state prediction are evaluated. The
// continuous-to-discrete conversions fill those tables from a continuous
// model with the caller's divisors (factorials, binomial rows): with i! the
// transition series is the sum of A^k dt^k / (k + 1)!, as older model files
// expect, not e^(A dt).
//
// Stored form: the class tag, "est_Kalman version = 1.00", the model (system
// class, P0, R, B, both coefficient tables, time step, orders); everything a
// filter computes is rebuilt on reading. A stored model whose covariances
// are not square, whose control matrix has not n rows or whose coefficient
// vectors are shorter than their orders is refused, and the filter is then
// unchanged. Element setters refuse indices outside their member
// (ert_RangeError). Single precision throughout. Not locked: one thread per
// filter.
#ifndef KERNEL_COMMON_SRC_STATISTICS_KALMAN_H_
#define KERNEL_COMMON_SRC_STATISTICS_KALMAN_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/tmpllist.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"

// Entry (i, j) of row i holds the coefficients of one matrix entry, element
// k the coefficient of the k-th power of the time step.
typedef ert_TmplArr<ert_TmplArr<ets_FloatVec>> est_CoeffTable;

int32 est_coeffTableHeight(const est_CoeffTable& tableA);
int32 est_coeffTableWidth(const est_CoeffTable& tableA);
// heightA rows of widthA empty vectors.
void est_sizeCoeffTable(est_CoeffTable& tableA, int32 widthA, int32 heightA);

class est_Kalman : public ebs_Object {
 public:
  est_Kalman();
  est_Kalman(const est_Kalman& kalmanA);
  ~est_Kalman() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // Every member except lastMexCountE, contTransE and transJacobianE.
  virtual est_Kalman& operator=(const est_Kalman& kalmanA);
  virtual void timeUpdate(float dTA) = 0;
  virtual bool mexsUpdate() = 0;
  // Run by every init once state and covariance are set.
  virtual void reinit() = 0;
  virtual void setAbsMex(float absA, ets_FloatVec cA) = 0;
  virtual void setAbsMex(const ets_FloatVec& absA, const ets_FloatMat& cA) = 0;
  // R[rowA][colA] = valueA (the body the filters call); indices below m.
  virtual void setR(int32 rowA, int32 colA, float valueA) = 0;

  void clear();
  void size(int32 nA, int32 mA, int32 lA, int32 transOrderA, int32 procOrderA, int32 predOrderA);
  void size(int32 nA, int32 mA, int32 lA) { size(nA, mA, lA, nA, nA, nA); }

  // false (nothing changed) when a size does not match.
  bool init(const ets_FloatVec& stateA);
  bool init(const ets_FloatVec& stateA, const ets_FloatMat& covA);
  // The filters' callers know these steps under other names as well: the
  // sizing, the initial state with its covariance, and the filter's own
  // rebuild (reinit, which the initial state runs).
  void init(int32 stateDimA, int32 mexDimA, int32 controlDimA, int32 transCoeffOrderA, int32 procNoiseCoeffOrderA,
            int32 statePredCoeffOrderA) {
    size(stateDimA, mexDimA, controlDimA, transCoeffOrderA, procNoiseCoeffOrderA, statePredCoeffOrderA);
  }
  bool setInitState(const ets_FloatVec& stateA, const ets_FloatMat& covA) { return init(stateA, covA); }
  void initFilter() { reinit(); }
  // Full initialisations; false when a size did not match (what came
  // before the failed check has happened).
  bool init(int32 systemClassA, const ets_FloatVec& stateA, const ets_FloatMat& covA,
            const est_CoeffTable& transCoeffA, const est_CoeffTable& procNoiseCoeffA, double dTA,
            int32 transOrderA, int32 procOrderA, int32 predOrderA, const ets_FloatMat& mexNoiseCovA,
            const ets_FloatMat& controlInputA);
  bool init(int32 systemClassA, const ets_FloatVec& stateA, const ets_FloatMat& covA,
            const est_CoeffTable& transCoeffA, const est_CoeffTable& procNoiseCoeffA, double dTA,
            int32 transOrderA, int32 procOrderA, int32 predOrderA, int32 mA, int32 lA);

  void setState(int32 iA, float vA);
  void setTrans(int32 iA, int32 jA, float vA);
  void setControlInput(int32 iA, int32 jA, float vA);
  void setProcNoiseCov(int32 iA, int32 jA, float vA);
  void setInitStateCov(int32 iA, int32 jA, float vA);
  void setTransCoeff(int32 iA, int32 jA, int32 kA, float vA);
  void setProcNoiseCovCoeff(int32 iA, int32 jA, int32 kA, float vA);
  void setControl(const ets_FloatVec& uA) { controlE = uA; }
  // The state derivative the state-prediction conversion needs (n entries).
  void setStateDeriv(const ets_FloatVec& derivA) { stateDerivE = derivA; }
  void resetStateCov() { stateCovE = initStateCovE; }
  // Coefficient kA of every entry; false on a size mismatch or at the first
  // entry too short for kA (earlier entries keep their new value).
  bool setTransCoeff(int32 kA, const ets_FloatMat& coeffA);
  bool setProcNoiseCovCoeff(int32 kA, const ets_FloatMat& coeffA);
  bool setStatePredCoeff(int32 kA, const ets_FloatVec& coeffA);

  void cmpDiscreteModel();
  void predictState();
  void predictStateCov();
  void predictStateFromCoeff(float dtA);
  // R becomes its leading sizeA x sizeA block (the rest stays in storage).
  void resizeMexNoiseCov(int32 sizeA);
  // Symmetry and cross-correlation defects of P and Q (mode 0 summary,
  // mode 2 each defect) to esm_stdOut or outA; changes nothing.
  void checkConsistency(int32 modeA, float factorA) const;
  void checkConsistency(int32 modeA, float factorA, esm_OutStream& outA) const;

  // Continuous-to-discrete conversions: coefficient k of the transition is
  // A^k / factorialsA[k + 1] (identity for k = 0), of the process noise the
  // symmetrised sum of b(p, i) A^i Qc (A^T)^(p - i) / factorialsA[p + 1],
  // of the state prediction A^(k - 1) w / factorialsA[k] (the state for
  // k = 0). Orders must lie in [0, table order]; each binomial row p needs
  // p + 1 values and the state derivative n entries.
  void discreteTransFromContinuousTrans(const ets_FloatMat& aA, int32 orderA, const ebs_FloatArr& factorialsA);
  void discreteStatePredFromContinuousTrans(const ets_FloatMat& aA, int32 orderA, const ebs_FloatArr& factorialsA);
  void discreteProcNoiseFromContinuousProcNoise(const ets_FloatMat& procNoiseA, const ets_FloatMat& aA,
                                                int32 orderA, const ert_TmplList<ets_FloatVec>& binomialRowsA,
                                                const ebs_FloatArr& factorialsA);

  int32 systemClassE = 0;
  int32 stateDimE = 0;
  int32 mexDimE = 0;
  int32 controlDimE = 0;
  float dTE = 0.0f;
  ets_FloatMat controlInputE;
  ets_FloatMat mexNoiseCovE;
  ets_FloatMat initStateCovE;
  est_CoeffTable transCoeffE;
  int32 transCoeffOrderE = 0;
  est_CoeffTable procNoiseCovCoeffE;
  int32 procNoiseCoeffOrderE = 0;
  ert_TmplArr<ets_FloatVec> statePredCoeffE;
  int32 statePredCoeffOrderE = 0;
  int32 mexCountE = 0;
  int32 lastMexCountE = 0;
  ets_FloatVec stateE;
  ets_FloatVec controlE;
  ets_FloatVec mexE;
  ets_FloatVec mexResidualE;
  ets_FloatMat stateCovE;
  ets_FloatMat gainE;
  ets_FloatMat transE;
  ets_FloatMat procNoiseCovE;
  ets_FloatMat mexJacobianE;
  ets_FloatVec stateDerivE;
  ets_FloatVec infoVecE;
  int32 updatePhaseE = 0;
  bool modelOutdatedE = true;
  bool mexNoiseCovChangedE = true;
  bool initStateCovChangedE = true;
  ets_FloatMat contTransE;
  ets_FloatMat transJacobianE;

 protected:
  // The stored model, read whole and checked before the filter takes it.
  struct StoredModel {
    int32 systemClass = 0;
    ets_FloatMat initStateCov, mexNoiseCov, controlInput;
    est_CoeffTable transCoeff, procNoiseCovCoeff;
    float dT = 0.0f;
    int32 transOrder = 0, procOrder = 0, predOrder = 0;
  };
  // The class tag and the base's form; a derived filter checks its own
  // version before taking the model, so a refused form changes nothing.
  StoredModel readModel(esm_InStream& inA);
  void takeModel(const StoredModel& modelA);

  // The filters' shared steps. The time update of the covariance-form
  // filters: the model for a new step (or when outdated), then x and P.
  void predict(float dTA);
  // Entries of valuesA with the rows of cA through storeA, at most m of
  // them (a warning after signatureA names m when there are more); cA needs
  // a row for each.
  template <class Store>
  void storeEach(const ets_FloatVec& valuesA, const ets_FloatMat& cA, const char* signatureA, Store storeA) {
    // Given the filter's own measurements or Jacobian (mexE, mexResidualE,
    // mexJacobianE), each store wrote over an entry still to be read: both
    // are taken first.
    const ets_FloatVec values(valuesA);
    const ets_FloatMat c(cA);
    int32 count = values.size();
    if (count > mexDimE) {
      ert_warning("%s : ignoring all measurements that exceed the max number %d", signatureA, mexDimE);
      count = mexDimE;
    }
    if (c.height() < count) {
      throw ert_RangeError("%s :\n%i measurements but %i jacobian rows", signatureA, count, c.height());
    }
    for (int32 i = 0; i < count; ++i) storeA(values[i], c[i]);
  }
  // Row kA of the Jacobian store = cA, the store grown to kA + 1 rows (of n)
  // when shorter; rows stored before stay.
  void storeJacobian(int32 kA, const ets_FloatVec& cA);
  // vA lengthened to sizeA entries when shorter, its values kept.
  static void ensureLength(ets_FloatVec& vA, int32 sizeA);
  // Every stored Jacobian row must hold n entries before an update reads it.
  void checkJacobians(int32 countA, const char* signatureA) const;
  void checkIndex(int32 iA, int32 limitA, const char* signatureA) const;

 private:
  // Sizes every member a filter computes and sets it to 0.
  void sizeWorkingMembers(int32 nA, int32 mA, int32 lA, int32 predCountA);
  // The full initialisations up to the coefficient tables.
  bool initModel(int32 systemClassA, const ets_FloatVec& stateA, const ets_FloatMat& covA,
                 const est_CoeffTable& transCoeffA, const est_CoeffTable& procNoiseCoeffA, int32 transOrderA,
                 int32 procOrderA, int32 predOrderA, int32 mA, int32 lA);
};

#endif  // KERNEL_COMMON_SRC_STATISTICS_KALMAN_H_
