#include "Kernel/common/src/Statistics/kalmanfilters.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Statistics/stat_internal.h"
#include "Kernel/common/src/Tensor/factorization.h"

using est_internal::checkedSource;

namespace {

const int32 kVersion = 100;

// c . x over the Jacobian's length, never past the state (a Jacobian of
// another length is refused by the update that would use it).
float predicted(const ets_FloatVec& cA, const ets_FloatVec& xA) {
  int32 count = cA.size() < xA.size() ? cA.size() : xA.size();
  return ebs_dot(cA.data, xA.data, count);
}

void warnSize(const ets_FloatVec& cA, int32 nA, const char* signatureA) {
  if (cA.size() != nA) ert_warning("%s: jacobian of measurement equation has wrong size", signatureA);
}

bool isDiagonalClass(int32 systemClassA) { return systemClassA == 0 || systemClassA == 2; }

// The leading rowsA x colsA block of mA.
ets_FloatMat block(const ets_FloatMat& mA, int32 rowsA, int32 colsA) { return ets_FloatMat(mA, rowsA, colsA, 0, 0); }

}  // namespace

// ---- est_KalmanReg ----

est_KalmanReg::est_KalmanReg(const est_KalmanReg& filterA) : ert_RefCounted(), est_Kalman() { operator=(filterA); }

est_KalmanReg::est_KalmanReg(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& est_KalmanReg::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_KalmanReg>(
      objectA, est_CID_KalmanReg, "ebs_Object& est_KalmanReg::operator=( const ebs_Object& objectA )", ": "));
}

est_Kalman& est_KalmanReg::operator=(const est_Kalman& kalmanA) {
  operator=(static_cast<const ebs_Object&>(kalmanA));
  return *this;
}

est_KalmanReg& est_KalmanReg::operator=(const est_KalmanReg& filterA) {
  if (this != &filterA) est_Kalman::operator=(filterA);
  return *this;
}

const ebs_ClassId& est_KalmanReg::classId() const { return est_classIdOf(est_CID_KalmanReg); }

esm_OutStream& est_KalmanReg::write(esm_OutStream& outA) const {
  est_Kalman::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, false);
  return outA;
}

esm_InStream& est_KalmanReg::read(esm_InStream& inA) {
  StoredModel model = readModel(inA);
  ebs_version(inA, classId(), kVersion, false);
  takeModel(model);
  return inA;
}

void est_KalmanReg::timeUpdate(float dTA) { predict(dTA); }

void est_KalmanReg::setAbsMex(float absA, ets_FloatVec cA) {
  int32 k = mexCountE;
  // A negative count (the field set by hand) would store at a negative index:
  // the measurement is dropped as beyond the store.
  if (k >= mexDimE || k < 0) return;
  warnSize(cA, stateDimE, "void est_KalmanReg::setAbsMex( float absA, ets_FloatVec cA )");
  ensureLength(mexResidualE, k + 1);
  mexResidualE[k] = absA - predicted(cA, stateE);
  storeJacobian(k, cA);
  mexCountE = k + 1;
}

void est_KalmanReg::setResMex(float resA, ets_FloatVec cA) {
  int32 k = mexCountE;
  if (k >= mexDimE || k < 0) return;
  warnSize(cA, stateDimE, "void est_KalmanReg::setResMex( float resA, ets_FloatVec cA )");
  ensureLength(mexResidualE, k + 1);
  mexResidualE[k] = resA;
  storeJacobian(k, cA);
  mexCountE = k + 1;
}

void est_KalmanReg::setAbsMex(const ets_FloatVec& absA, const ets_FloatMat& cA) {
  storeEach(absA, cA, "void est_KalmanReg::setAbsMex( const ets_FloatVec& absA, const ets_FloatMat& cA )",
            [this](float valueA, const ets_FloatVec& rowA) { setAbsMex(valueA, rowA); });
}

bool est_KalmanReg::mexsUpdate() {
  int32 k = mexCountE;
  if (k <= 0) {
    mexCountE = 0;
    return true;
  }
  checkJacobians(k, "bool est_KalmanReg::mexsUpdate()");
  resizeMexNoiseCov(k);
  mexResidualE.size(k, true);
  mexJacobianE.size(stateDimE, k);
  const ets_FloatMat& h = mexJacobianE;
  ets_FloatMat hT = h.transposed();
  ets_FloatMat s = (h * stateCovE) * hT + mexNoiseCovE;
  bool ok = false;
  if (s.height() == 1 && s.width() == 1) {
    float d = s[0][0];
    if (std::fabs(static_cast<double>(d)) > 1e-20) {
      s[0][0] = 1.0f / d;
      ok = true;
    } else {
      ert_warning("est_KalmanReg::mexsUpdate() : the denominator of the kalman gain is poorly conditioned");
    }
  } else {
    s = s.inverse(&ok);
  }
  if (!ok) throw ert_Error("Kalman: mexsUpdate: gain comp.: non-invertible!");
  gainE = stateCovE * (hT * s);
  stateE = stateE + gainE * mexResidualE;
  stateCovE = stateCovE - (gainE * h) * stateCovE;
  mexCountE = 0;
  return true;
}

// ---- est_KalmanSeq ----

est_KalmanSeq::est_KalmanSeq(const est_KalmanSeq& filterA) : ert_RefCounted(), est_Kalman() { operator=(filterA); }

est_KalmanSeq::est_KalmanSeq(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& est_KalmanSeq::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_KalmanSeq>(
      objectA, est_CID_KalmanSeq, "ebs_Object& est_KalmanSeq::operator=( const ebs_Object& objectA )", ": "));
}

est_Kalman& est_KalmanSeq::operator=(const est_Kalman& kalmanA) {
  operator=(static_cast<const ebs_Object&>(kalmanA));
  return *this;
}

est_KalmanSeq& est_KalmanSeq::operator=(const est_KalmanSeq& filterA) {
  if (this != &filterA) est_Kalman::operator=(filterA);
  return *this;
}

const ebs_ClassId& est_KalmanSeq::classId() const { return est_classIdOf(est_CID_KalmanSeq); }

esm_OutStream& est_KalmanSeq::write(esm_OutStream& outA) const {
  est_Kalman::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, false);
  return outA;
}

esm_InStream& est_KalmanSeq::read(esm_InStream& inA) {
  StoredModel model = readModel(inA);
  ebs_version(inA, classId(), kVersion, false);
  takeModel(model);
  return inA;
}

void est_KalmanSeq::timeUpdate(float dTA) { predict(dTA); }

void est_KalmanSeq::setAbsMex(float absA, ets_FloatVec cA) {
  int32 k = mexCountE;
  if (k >= mexDimE || k < 0) return;
  warnSize(cA, stateDimE, "void est_KalmanSeq::setAbsMex( float absA, ets_FloatVec cA )");
  ensureLength(mexE, k + 1);
  mexE[k] = absA;
  storeJacobian(k, cA);
  mexCountE = k + 1;
}

void est_KalmanSeq::setAbsMex(const ets_FloatVec& absA, const ets_FloatMat& cA) {
  storeEach(absA, cA, "void est_KalmanReg::setAbsMex( const ets_FloatVec& absA, const ets_FloatMat& cA )",
            [this](float valueA, const ets_FloatVec& rowA) { setAbsMex(valueA, rowA); });
}

void est_KalmanSeq::setR(int32 rowA, int32 colA, float valueA) {
  if (rowA != colA) {
    ert_warning("est_KalmanSeq::setR( * ) : addressing an off-diagonal element in the measurement covariance matrix");
    return;
  }
  est_Kalman::setR(rowA, rowA, valueA);
}

bool est_KalmanSeq::mexsUpdate() {
  int32 k = mexCountE;
  if (k <= 0) {
    mexCountE = 0;
    return true;
  }
  static const char kSig[] = "bool est_KalmanSeq::mexsUpdate()";
  checkJacobians(k, kSig);
  if (mexNoiseCovE.height() < k) resizeMexNoiseCov(mexDimE);
  ensureLength(mexResidualE, k);
  int32 n = stateDimE;
  for (int32 i = 0; i < k; ++i) {
    const ets_FloatVec& c = mexJacobianE[i];
    float r = mexNoiseCovE[i][i];
    ets_FloatVec g = stateCovE * c;
    float s = ebs_dot(c.data, g.data, n) + r;
    float e = mexE[i] - ebs_dot(c.data, stateE.data, n);
    mexResidualE[i] = e;
    // An exact measurement (r = 0, or below 3e-39) of an exactly known
    // combination (c^T P c = 0) has an innovation variance without a finite
    // reciprocal: its gain turned the state and covariance into infinities
    // and NaN, reported as an update. No finite gain exists, and where P c = 0
    // the limit is no change, so the measurement is left out with a warning
    // (its innovation kept); the others of the cycle still go in.
    if (std::isinf(1.0f / s)) {
      ert_warning("%s : measurement %i skipped, its innovation variance %g has no finite reciprocal", kSig, i,
                  static_cast<double>(s));
      continue;
    }
    ets_FloatVec gain = g * (1.0f / s);
    stateE = stateE + gain * e;
    ets_FloatMat m(stateCovE);
    for (int32 a = 0; a < n; ++a) {
      for (int32 b = 0; b < n; ++b) m[a][b] = stateCovE[a][b] - gain[a] * g[b];
    }
    ets_FloatVec mc = m * c;
    for (int32 a = 0; a < n; ++a) {
      for (int32 b = 0; b < n; ++b) stateCovE[a][b] = (m[a][b] - mc[a] * gain[b]) + (r * gain[a]) * gain[b];
    }
  }
  mexCountE = 0;
  return true;
}

// ---- est_KalmanSRIF ----

est_KalmanSRIF::est_KalmanSRIF(const est_KalmanSRIF& filterA) : ert_RefCounted(), est_Kalman() {
  operator=(filterA);
}

est_KalmanSRIF::est_KalmanSRIF(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& est_KalmanSRIF::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_KalmanSRIF>(
      objectA, est_CID_KalmanSRIF, "ebs_Object& est_KalmanSRIF::operator=( const ebs_Object& objectA )"));
}

est_Kalman& est_KalmanSRIF::operator=(const est_Kalman& kalmanA) {
  operator=(static_cast<const ebs_Object&>(kalmanA));
  return *this;
}

est_KalmanSRIF& est_KalmanSRIF::operator=(const est_KalmanSRIF& filterA) {
  if (this == &filterA) return *this;
  est_Kalman::operator=(filterA);
  sqrtInfoE = filterA.sqrtInfoE;
  procNoiseDataE = filterA.procNoiseDataE;
  mexArrayE = filterA.mexArrayE;
  timeArrayE = filterA.timeArrayE;
  procNoiseRhsE = filterA.procNoiseRhsE;
  mexWhitenerE = filterA.mexWhitenerE;
  predMexE = filterA.predMexE;
  return *this;
}

const ebs_ClassId& est_KalmanSRIF::classId() const { return est_classIdOf(est_CID_KalmanSRIF); }

esm_OutStream& est_KalmanSRIF::write(esm_OutStream& outA) const {
  est_Kalman::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, false);
  return outA;
}

esm_InStream& est_KalmanSRIF::read(esm_InStream& inA) {
  StoredModel model = readModel(inA);
  ebs_version(inA, classId(), kVersion, false);
  // A stored initial covariance the factorisation refuses (not finite, not
  // positive) was taken before it was refused: the filter kept the refused
  // model. It is factored in a filter of its own first.
  est_KalmanSRIF trial;
  trial.takeModel(model);
  trial.reinit();
  takeModel(model);
  reinit();
  return inA;
}

void est_KalmanSRIF::setAbsMex(float absA, ets_FloatVec cA) {
  int32 k = mexCountE;
  if (k >= mexDimE || k < 0) return;
  warnSize(cA, stateDimE, "void est_KalmanReg::setAbsMex( float absA, ets_FloatVec cA )");
  ensureLength(mexResidualE, k + 1);
  ensureLength(mexE, k + 1);
  mexResidualE[k] = absA - predicted(cA, stateE);
  mexE[k] = absA;
  storeJacobian(k, cA);
  mexCountE = k + 1;
}

void est_KalmanSRIF::setAbsMex(const ets_FloatVec& absA, const ets_FloatMat& cA) {
  storeEach(absA, cA, "void est_KalmanReg::setAbsMex( const ets_FloatVec& absA, const ets_FloatMat& cA )",
            [this](float valueA, const ets_FloatVec& rowA) { setAbsMex(valueA, rowA); });
}

void est_KalmanSRIF::setResMex(float, ets_FloatVec) {
  throw ert_Error("void est_KalmanSRIF::setResMex( float resA, ets_FloatVec cA ):\nFunction is not supported");
}

void est_KalmanSRIF::setResMex(const ets_FloatVec&, const ets_FloatMat&) {
  throw ert_Error(
      "void est_KalmanSRIF::setResMex( const ets_FloatVec& resA, const ets_FloatMat& cA ):\nFunction is not "
      "supported");
}

void est_KalmanSRIF::convertInitStateNoiseCov() {
  bool ok = true;
  sqrtInfoE = ets_choleskyDecompose(initStateCovE, &ok);
  // A refused initial covariance left the failed factor (NaN) as the data
  // equation, and the updates after it ran on it as if done: without one
  // they refuse until an initial state is set.
  if (!ok) sqrtInfoE.free();
  if (!ok) {
    throw ert_Error("void est_KalmanSRIF::convertInitStateNoiseCov() : initial state covariance matrix is not "
                    "decomposable");
  }
  sqrtInfoE = ets_lowerTriangularInverse(sqrtInfoE, &ok);
  if (!ok) sqrtInfoE.free();
  if (!ok) {
    throw ert_Error("void est_KalmanSRIF::convertInitStateNoiseCov() : decomposed initial state covariance matrix "
                    "is not invertible");
  }
  initStateCovChangedE = false;
}

void est_KalmanSRIF::convertMexNoiseCov() {
  bool ok = true;
  mexWhitenerE = ets_choleskyDecompose(mexNoiseCovE, &ok);
  if (!ok) {
    throw ert_Error("void est_KalmanSRIF::convertMexNoiseCov() : measurement covariance matrix is not decomposable");
  }
  mexWhitenerE = ets_lowerTriangularInverse(mexWhitenerE, &ok);
  if (!ok) {
    throw ert_Error("void est_KalmanSRIF::convertMexNoiseCov() : decomposed measurement covariance matrix is not "
                    "invertible");
  }
  mexNoiseCovChangedE = false;
}

void est_KalmanSRIF::invertTrans() {
  bool ok = true;
  if (isDiagonalClass(systemClassE)) {
    invTransE = ets_upperTriangularInverse(transJacobianE, &ok);
  } else {
    invTransE = transJacobianE.inverse(&ok);
  }
  if (!ok) {
    throw ert_Error("void est_KalmanSRIF::invertTrans() : something went wrong inverting the transition function");
  }
}

void est_KalmanSRIF::cmpDataEquationFromState() {
  invertTrans();
  if (isDiagonalClass(systemClassE)) {
    infoVecE = sqrtInfoE * stateE;
  } else {
    infoVecE = (sqrtInfoE * invTransE) * stateE;
  }
}

void est_KalmanSRIF::reinit() {
  convertInitStateNoiseCov();
  convertMexNoiseCov();
  if (!isDiagonalClass(systemClassE)) transJacobianE.setIdentity(stateDimE);
  cmpDataEquationFromState();
  procNoiseRhsE.size(stateDimE);
  procNoiseRhsE.fill(0.0f);
}

void est_KalmanSRIF::checkDataEquation(const char* signatureA) const {
  // A filter resized (or first sized) without a new initial state kept the
  // data equation of the old size: the updates read past its rows.
  int32 n = stateDimE;
  if (sqrtInfoE.height() != n || sqrtInfoE.width() != n || infoVecE.size() != n || procNoiseRhsE.size() != n) {
    throw ert_Error("%s :\nthe data equation is %i x %i, the state has %i entries: the initial state is not set",
                    signatureA, sqrtInfoE.height(), sqrtInfoE.width(), n);
  }
}

void est_KalmanSRIF::timeUpdate(float dTA) {
  checkDataEquation("void est_KalmanSRIF::timeUpdate( float )");
  if (updatePhaseE == 2) {
    ert_warning("void est_KalmanSRIF::timeUpdate( float ) : time/mex updates must alternate, trying automatic repair "
                "by running the skipped operation now!");
    mexsUpdate();
  }
  // The process-noise data equation belongs to the state size it was made
  // for: after a resize or a read of another size with the same step it was
  // read past its rows, so it is made again for the present model.
  int32 n = stateDimE;
  bool sized = procNoiseDataE.height() == n && procNoiseDataE.width() == n;
  if (std::fabs(static_cast<double>(dTE - dTA)) > 1e-6 || modelOutdatedE || !sized) {
    dTE = dTA;
    cmpDiscreteModel();
    bool ok = true;
    ets_FloatMat factor = ets_choleskyDecompose(procNoiseCovE, &ok);
    if (ok) procNoiseDataE = ets_lowerTriangularInverse(factor, &ok);
    if (!ok) {
      // The step is taken by now: a second update with it went on with the
      // noise equation of the step before, reported as done. It is made
      // again (and refused again) next time.
      modelOutdatedE = true;
      throw ert_Error("void est_KalmanSRIF::timeUpdate( float ) : something went wrong computing the process noise "
                      "data equation");
    }
  }
  cmpDataEquationFromState();
  ets_FloatMat rd = sqrtInfoE * invTransE;
  timeArrayE.size(2 * n + 1, 2 * n);
  timeArrayE.fill(0.0f);
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = 0; j < n; ++j) {
      timeArrayE[i][j] = procNoiseDataE[i][j];
      timeArrayE[n + i][j] = -rd[i][j];
      timeArrayE[n + i][n + j] = rd[i][j];
    }
    timeArrayE[i][2 * n] = procNoiseRhsE[i];
    timeArrayE[n + i][2 * n] = infoVecE[i];
  }
  // Reflections from the left: they recombine whole equations and so keep
  // the data equation's solution; reflecting from the right would change
  // the variables instead.
  for (int32 c = 0; c < n; ++c) ets_householderZeroColumnBelow(timeArrayE, c, c);
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = 0; j < n; ++j) sqrtInfoE[i][j] = timeArrayE[n + i][n + j];
    infoVecE[i] = timeArrayE[n + i][2 * n];
  }
  updatePhaseE = 2;
}

bool est_KalmanSRIF::mexsUpdate() {
  static const char kSig[] = "bool est_KalmanSRIF::mexsUpdate()";
  checkDataEquation(kSig);
  if (mexNoiseCovChangedE) convertMexNoiseCov();
  int32 k = mexCountE;
  int32 n = stateDimE;
  checkJacobians(k, kSig);
  // W is lower triangular: its leading k x k block whitens the first k
  // measurements alone.
  ets_FloatMat w = block(mexWhitenerE, k, k);
  ets_FloatMat h = block(mexJacobianE, k, n);
  ets_FloatVec z(mexE, k, 0);
  // Classes 2 and 3 (every class but 0 and 1) linearise around a predicted
  // measurement.
  if (systemClassE != 0 && systemClassE != 1) {
    if (predMexE.size() < k) {
      throw ert_Error("%s :\n%i predicted measurement values for %i measurements", kSig, predMexE.size(), k);
    }
    z = (z - ets_FloatVec(predMexE, k, 0)) + h * stateE;
  }
  if (k > 0) {
    whiteMexE = w * z;
    whiteJacobianE = w * h;
  } else {
    whiteMexE.size(0);
    whiteJacobianE.size(n, 0);
  }
  mexArrayE.size(n + 1, n + k);
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = 0; j < n; ++j) mexArrayE[i][j] = sqrtInfoE[i][j];
    mexArrayE[i][n] = infoVecE[i];
  }
  for (int32 i = 0; i < k; ++i) {
    for (int32 j = 0; j < n; ++j) mexArrayE[n + i][j] = whiteJacobianE[i][j];
    mexArrayE[n + i][n] = whiteMexE[i];
  }
  // From the left, as in the time update.
  for (int32 c = 0; c < n; ++c) ets_householderZeroColumnBelow(mexArrayE, c, c);
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = 0; j < n; ++j) sqrtInfoE[i][j] = mexArrayE[i][j];
    infoVecE[i] = mexArrayE[i][n];
  }
  stateE = ets_backSubstitution(sqrtInfoE, infoVecE);
  lastMexCountE = k;
  mexCountE = 0;
  updatePhaseE = 1;
  return true;
}

void est_KalmanSRIF::cmpStateCovFromDataEquation() {
  bool ok = false;
  ets_FloatMat inverse = sqrtInfoE.inverse(&ok);
  if (!ok) {
    throw ert_Error("void est_KalmanSRIF::cmpStateCovFromDataEquation() : the data equation was not invertible");
  }
  stateCovE = inverse * inverse.transposed();
}
