#include "Kernel/common/src/Statistics/kalman.h"

#include <cmath>
#include <cstdint>

#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Statistics/stat_internal.h"

using est_internal::checkedSource;
using est_internal::expectLabel;
using est_internal::isText;

namespace {

const int32 kVersion = 100;
const char kReadSig[] = "esm_InStream& est_Kalman::read( esm_InStream& inA )";

// Vectors of a table sized by size(): order + 1 coefficients (none for a
// negative order below -1).
int32 coefficientCount(int32 orderA) { return orderA + 1 > 0 ? orderA + 1 : 0; }

// Whether a filter of nA states takes a prediction order of orderA: at most
// 1023, or n (the order size( n, m, l ) gives, whose table is as large as
// P0). The order is the highest power of a polynomial in the time step
// summed in float: a step other than 1 takes its powers out of the float
// range within a few hundred terms, and the conversion that fills the
// series divides term k by k!, infinite in float from 35! on. Nothing
// stored holds the coefficients it sizes (zeros until set), so a stored
// order was bounded by 2^24 coefficients only: 8.4 million sized 64 MiB of
// zeros for a two-state filter.
bool usablePredOrder(int32 nA, int32 orderA) { return orderA < INT32_MAX && (orderA <= 1023 || orderA <= nA); }

void fillTable(est_CoeffTable& tableA, int32 nA, int32 countA) {
  est_sizeCoeffTable(tableA, nA, nA);
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) {
      tableA[i][j].size(countA);
      tableA[i][j].fill(0.0f);
    }
  }
}

// The polynomial with coefficientsA at tA: termsA terms (at most the stored
// ones), powers from 1 on, in single precision.
float polynomial(const ets_FloatVec& coefficientsA, int64 termsA, float tA) {
  int32 terms = termsA < coefficientsA.size() ? static_cast<int32>(termsA) : coefficientsA.size();
  float sum = 0.0f;
  float power = 1.0f;
  bool finite = std::isfinite(tA);
  for (int32 k = 0; k < terms; ++k) {
    sum += coefficientsA[k] * power;
    power *= tA;
    finite = finite && std::isfinite(coefficientsA[k]);
  }
  if (std::isfinite(sum) || !finite) return sum;
  // A large finite step took a power past the float range, where a zero
  // coefficient's term is 0 * inf: finite coefficients and step gave NaN.
  // Such a sum is formed again by Horner's rule in double, which forms no
  // power; a value beyond the float range then rounds to an infinity.
  double horner = 0.0;
  for (int32 k = terms - 1; k >= 0; --k) horner = horner * tA + coefficientsA[k];
  return static_cast<float>(horner);
}

void evaluateTable(const est_CoeffTable& tableA, int32 orderA, float tA, ets_FloatMat& outA) {
  for (int32 i = 0; i < tableA.size() && i < outA.height(); ++i) {
    for (int32 j = 0; j < tableA[i].size() && j < outA[i].size(); ++j) {
      outA[i][j] = polynomial(tableA[i][j], orderA, tA);
    }
  }
}

bool tableIsSquare(const est_CoeffTable& tableA, int32 nA) {
  if (tableA.size() != nA) return false;
  for (int32 i = 0; i < nA; ++i) {
    if (tableA[i].size() != nA) return false;
  }
  return true;
}

// Coefficient kA of every entry from tA; a matrix of other dimensions or a
// vector too short for kA ends the store without an error.
void storeCoefficient(est_CoeffTable& tableA, int32 kA, const ets_FloatMat& tA) {
  if (tA.width() != est_coeffTableWidth(tableA) || tA.height() != est_coeffTableHeight(tableA)) return;
  for (int32 i = 0; i < tableA.size(); ++i) {
    for (int32 j = 0; j < tableA[i].size(); ++j) {
      if (tableA[i][j].size() <= kA || j >= tA[i].size()) return;
      tableA[i][j][kA] = tA[i][j];
    }
  }
}

bool setCoefficient(est_CoeffTable& tableA, int32 kA, const ets_FloatMat& coeffA) {
  if (coeffA.width() != est_coeffTableWidth(tableA) || coeffA.height() != est_coeffTableHeight(tableA)) return false;
  for (int32 i = 0; i < tableA.size(); ++i) {
    for (int32 j = 0; j < tableA[i].size(); ++j) {
      if (kA < 0 || kA >= tableA[i][j].size() || j >= coeffA[i].size()) return false;
      tableA[i][j][kA] = coeffA[i][j];
    }
  }
  return true;
}

bool copyTable(est_CoeffTable& targetA, const est_CoeffTable& sourceA, int32 orderA) {
  for (int32 i = 0; i < sourceA.size(); ++i) {
    for (int32 j = 0; j < sourceA[i].size(); ++j) {
      if (sourceA[i][j].size() != orderA) return false;
      targetA[i][j] = sourceA[i][j];
    }
  }
  return true;
}

ets_FloatMat identity(int32 nA) {
  ets_FloatMat m;
  m.setIdentity(nA);
  return m;
}

// R at the filter's full m x m. A block update leaves R at its leading
// k x k block, the outer values still in storage for setR to grow back
// over; stored or copied at k x k, a filter came back with m = k (every
// later cycle cut to k measurements) or grew over undefined values. A
// value outside the storage is 0.
ets_FloatMat fullNoiseCov(const ets_FloatMat& rA, int32 mA) {
  if ((rA.height() == mA && rA.width() == mA) || rA.height() > mA || rA.width() > mA) return rA;
  ets_FloatMat full(mA, mA);
  full.fill(0.0f);
  for (int32 i = 0; i < mA && i < rA.allocatedSize; ++i) {
    const ets_FloatVec& row = rA.data[i];
    for (int32 j = 0; j < mA && j < row.allocatedSize; ++j) full[i][j] = row.data[j];
  }
  return full;
}

void writeTable(esm_OutStream& outA, const est_CoeffTable& tableA, int32 nA, const char* nameA) {
  // The form holds n x n vectors for the n of P0; a table of another shape
  // (fields are public) would be read past or mis-stored.
  if (!tableIsSquare(tableA, nA)) {
    throw ert_Error("esm_OutStream& est_Kalman::write( esm_OutStream& outA ) const:\n%s is not %i x %i", nameA, nA,
                    nA);
  }
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) {
      if (isText(outA)) outA.write(ebs_String("%s[%i][%i] = ", nameA, i, j).cStr());
      tableA[i][j].write(outA);
      if (isText(outA)) outA.newLine();
    }
  }
}

void readTable(esm_InStream& inA, est_CoeffTable& tableA, int32 nA, const char* nameA) {
  est_sizeCoeffTable(tableA, nA, nA);
  for (int32 i = 0; i < nA; ++i) {
    for (int32 j = 0; j < nA; ++j) {
      if (isText(inA)) inA.expect(ebs_String("%s[%i][%i] = ", nameA, i, j).cStr());
      tableA[i][j].read(inA);
    }
  }
}

// A stored table whose vectors cannot serve orderA terms would be read past
// its end by the evaluation.
void checkStoredTable(const est_CoeffTable& tableA, int32 orderA, const char* nameA) {
  for (int32 i = 0; i < tableA.size(); ++i) {
    for (int32 j = 0; j < tableA[i].size(); ++j) {
      if (tableA[i][j].size() < orderA) {
        throw ert_Error("%s:\n%s[%i][%i] holds %i coefficients, its order is %i", kReadSig, nameA, i, j,
                        tableA[i][j].size(), orderA);
      }
    }
  }
}

}  // namespace

int32 est_coeffTableHeight(const est_CoeffTable& tableA) { return tableA.size(); }

int32 est_coeffTableWidth(const est_CoeffTable& tableA) { return tableA.size() > 0 ? tableA[0].size() : 0; }

void est_sizeCoeffTable(est_CoeffTable& tableA, int32 widthA, int32 heightA) {
  tableA.free();
  tableA.size(heightA);
  for (int32 i = 0; i < heightA; ++i) {
    tableA[i].free();
    tableA[i].size(widthA);
  }
}

est_Kalman::est_Kalman() { clear(); }

est_Kalman::est_Kalman(const est_Kalman& kalmanA) : ert_RefCounted(), ebs_Object(kalmanA) {
  clear();
  est_Kalman::operator=(kalmanA);
}

ebs_Object& est_Kalman::operator=(const ebs_Object& objectA) {
  return operator=(
      checkedSource<est_Kalman>(objectA, est_CID_Kalman, "ebs_Object& est_Kalman::operator=( const ebs_Object& objectA )",
                                ": "));
}

bool est_Kalman::operator==(const ebs_Object& objectA) const {
  return objectA.classId().number == classId().number;
}

const ebs_ClassId& est_Kalman::classId() const { return est_classIdOf(est_CID_Kalman); }

est_Kalman& est_Kalman::operator=(const est_Kalman& kalmanA) {
  if (this == &kalmanA) return *this;
  systemClassE = kalmanA.systemClassE;
  stateDimE = kalmanA.stateDimE;
  mexDimE = kalmanA.mexDimE;
  controlDimE = kalmanA.controlDimE;
  dTE = kalmanA.dTE;
  controlInputE = kalmanA.controlInputE;
  mexNoiseCovE = fullNoiseCov(kalmanA.mexNoiseCovE, kalmanA.mexDimE);
  mexNoiseCovE.size(kalmanA.mexNoiseCovE.width(), kalmanA.mexNoiseCovE.height());
  initStateCovE = kalmanA.initStateCovE;
  transCoeffE = kalmanA.transCoeffE;
  transCoeffOrderE = kalmanA.transCoeffOrderE;
  procNoiseCovCoeffE = kalmanA.procNoiseCovCoeffE;
  procNoiseCoeffOrderE = kalmanA.procNoiseCoeffOrderE;
  statePredCoeffE = kalmanA.statePredCoeffE;
  statePredCoeffOrderE = kalmanA.statePredCoeffOrderE;
  mexCountE = kalmanA.mexCountE;
  stateE = kalmanA.stateE;
  controlE = kalmanA.controlE;
  mexE = kalmanA.mexE;
  mexResidualE = kalmanA.mexResidualE;
  stateCovE = kalmanA.stateCovE;
  gainE = kalmanA.gainE;
  transE = kalmanA.transE;
  procNoiseCovE = kalmanA.procNoiseCovE;
  mexJacobianE = kalmanA.mexJacobianE;
  stateDerivE = kalmanA.stateDerivE;
  infoVecE = kalmanA.infoVecE;
  updatePhaseE = kalmanA.updatePhaseE;
  modelOutdatedE = kalmanA.modelOutdatedE;
  mexNoiseCovChangedE = kalmanA.mexNoiseCovChangedE;
  initStateCovChangedE = kalmanA.initStateCovChangedE;
  return *this;
}

void est_Kalman::clear() {
  size(0, 0, 0, 0, 0, 0);
  lastMexCountE = 0;
  mexCountE = 0;
  dTE = 0.0f;
  updatePhaseE = 0;
  modelOutdatedE = true;
  mexNoiseCovChangedE = true;
  initStateCovChangedE = true;
}

void est_Kalman::size(int32 nA, int32 mA, int32 lA, int32 transOrderA, int32 procOrderA, int32 predOrderA) {
  if (nA < 0 || mA < 0 || lA < 0) {
    throw ert_RangeError("void est_Kalman::size( int32, int32, int32, int32, int32, int32 ):\nnegative dimension "
                         "(%i, %i, %i)",
                         nA, mA, lA);
  }
  // Each table vector holds order + 1 coefficients, which an order of
  // INT32_MAX overflows; the prediction order, which sizes its table
  // alone, has its own bound too.
  if (transOrderA == INT32_MAX || procOrderA == INT32_MAX || !usablePredOrder(nA, predOrderA)) {
    throw ert_RangeError("void est_Kalman::size( int32, int32, int32, int32, int32, int32 ):\norder %i, %i or %i out "
                         "of range",
                         transOrderA, procOrderA, predOrderA);
  }
  stateDimE = nA;
  mexDimE = mA;
  controlDimE = lA;
  transCoeffOrderE = transOrderA;
  procNoiseCoeffOrderE = procOrderA;
  statePredCoeffOrderE = predOrderA;
  sizeWorkingMembers(nA, mA, lA, coefficientCount(predOrderA));
  controlInputE.size(lA, nA);
  mexNoiseCovE.size(mA, mA);
  initStateCovE.size(nA, nA);
  fillTable(transCoeffE, nA, coefficientCount(transOrderA));
  fillTable(procNoiseCovCoeffE, nA, coefficientCount(procOrderA));
  controlInputE.fill(0.0f);
  mexNoiseCovE.fill(0.0f);
  initStateCovChangedE = true;
  mexNoiseCovChangedE = true;
}

void est_Kalman::sizeWorkingMembers(int32 nA, int32 mA, int32 lA, int32 predCountA) {
  stateE.size(nA);
  controlE.size(lA);
  mexE.size(mA);
  mexResidualE.size(mA);
  stateCovE.size(nA, nA);
  gainE.size(nA, mA);
  transE.size(nA, nA);
  procNoiseCovE.size(nA, nA);
  mexJacobianE.size(nA, mA);
  statePredCoeffE.free();
  statePredCoeffE.size(nA);
  for (int32 i = 0; i < nA; ++i) {
    statePredCoeffE[i].size(predCountA);
    statePredCoeffE[i].fill(0.0f);
  }
  stateE.fill(0.0f);
  controlE.fill(0.0f);
  mexE.fill(0.0f);
  mexResidualE.fill(0.0f);
  stateCovE.fill(0.0f);
  gainE.fill(0.0f);
  transE.fill(0.0f);
  procNoiseCovE.fill(0.0f);
  mexJacobianE.fill(0.0f);
}

bool est_Kalman::init(const ets_FloatVec& stateA) {
  int32 n = stateA.size();
  if (n != stateE.size() || n != initStateCovE.height() || n != initStateCovE.width()) return false;
  stateE = stateA;
  stateCovE = initStateCovE;
  reinit();
  return true;
}

bool est_Kalman::init(const ets_FloatVec& stateA, const ets_FloatMat& covA) {
  if (stateA.size() != stateE.size() || covA.height() != initStateCovE.height() ||
      covA.width() != initStateCovE.width()) {
    return false;
  }
  stateE = stateA;
  initStateCovE = covA;
  initStateCovChangedE = true;
  stateCovE = initStateCovE;
  reinit();
  return true;
}

bool est_Kalman::initModel(int32 systemClassA, const ets_FloatVec& stateA, const ets_FloatMat& covA,
                           const est_CoeffTable& transCoeffA, const est_CoeffTable& procNoiseCoeffA,
                           int32 transOrderA, int32 procOrderA, int32 predOrderA, int32 mA, int32 lA) {
  // The arguments may be the filter's own members or rows of them (a restart
  // from the present estimate and model), which the sizing below clears or
  // moves: they were read back as zeros, refused, or read after being freed.
  // The model is taken from copies made before the sizing.
  const ets_FloatVec state(stateA);
  const ets_FloatMat cov(covA);
  const est_CoeffTable transCoeff(transCoeffA);
  const est_CoeffTable procNoiseCoeff(procNoiseCoeffA);
  systemClassE = systemClassA;
  int32 n = state.size();
  size(n, mA, lA, transOrderA, procOrderA, predOrderA);
  if (cov.height() != n || cov.width() != n) return false;
  stateE = state;
  initStateCovE = cov;
  initStateCovChangedE = true;
  stateCovE = initStateCovE;
  if (!tableIsSquare(transCoeff, n) || !tableIsSquare(procNoiseCoeff, n)) return false;
  return copyTable(transCoeffE, transCoeff, transOrderA) && copyTable(procNoiseCovCoeffE, procNoiseCoeff, procOrderA);
}

bool est_Kalman::init(int32 systemClassA, const ets_FloatVec& stateA, const ets_FloatMat& covA,
                      const est_CoeffTable& transCoeffA, const est_CoeffTable& procNoiseCoeffA, double dTA,
                      int32 transOrderA, int32 procOrderA, int32 predOrderA, const ets_FloatMat& mexNoiseCovA,
                      const ets_FloatMat& controlInputA) {
  // Copied before the sizing for the same reason as the model (initModel).
  const ets_FloatMat mexNoiseCov(mexNoiseCovA);
  const ets_FloatMat controlInput(controlInputA);
  int32 m = mexNoiseCov.width();
  if (!initModel(systemClassA, stateA, covA, transCoeffA, procNoiseCoeffA, transOrderA, procOrderA, predOrderA, m,
                 controlInput.width())) {
    return false;
  }
  // R and B are taken over before reinit: a filter that factors R there
  // (the square-root information filter) would otherwise meet a zero R.
  if (mexNoiseCov.height() != m || controlInput.height() != stateDimE) return false;
  mexNoiseCovE = mexNoiseCov;
  mexNoiseCovChangedE = true;
  controlInputE = controlInput;
  reinit();
  dTE = static_cast<float>(dTA);
  return true;
}

bool est_Kalman::init(int32 systemClassA, const ets_FloatVec& stateA, const ets_FloatMat& covA,
                      const est_CoeffTable& transCoeffA, const est_CoeffTable& procNoiseCoeffA, double dTA,
                      int32 transOrderA, int32 procOrderA, int32 predOrderA, int32 mA, int32 lA) {
  if (!initModel(systemClassA, stateA, covA, transCoeffA, procNoiseCoeffA, transOrderA, procOrderA, predOrderA, mA,
                 lA)) {
    return false;
  }
  reinit();
  updatePhaseE = 0;
  dTE = static_cast<float>(dTA);
  return true;
}

void est_Kalman::checkIndex(int32 iA, int32 limitA, const char* signatureA) const {
  if (iA < 0 || iA >= limitA) throw ert_RangeError("%s:\nindex %i outside [0, %i)", signatureA, iA, limitA);
}

void est_Kalman::setState(int32 iA, float vA) {
  checkIndex(iA, stateE.size(), "void est_Kalman::setState( int32 iA, float vA )");
  stateE[iA] = vA;
}

void est_Kalman::setTrans(int32 iA, int32 jA, float vA) {
  static const char kSig[] = "void est_Kalman::setTrans( int32 iA, int32 jA, float vA )";
  checkIndex(iA, transE.height(), kSig);
  checkIndex(jA, transE[iA].size(), kSig);
  transE[iA][jA] = vA;
}

void est_Kalman::setControlInput(int32 iA, int32 jA, float vA) {
  static const char kSig[] = "void est_Kalman::setControlInput( int32 iA, int32 jA, float vA )";
  checkIndex(iA, controlInputE.height(), kSig);
  checkIndex(jA, controlInputE[iA].size(), kSig);
  controlInputE[iA][jA] = vA;
}

void est_Kalman::setProcNoiseCov(int32 iA, int32 jA, float vA) {
  static const char kSig[] = "void est_Kalman::setProcNoiseCov( int32 iA, int32 jA, float vA )";
  checkIndex(iA, procNoiseCovE.height(), kSig);
  checkIndex(jA, procNoiseCovE[iA].size(), kSig);
  procNoiseCovE[iA][jA] = vA;
}

void est_Kalman::setInitStateCov(int32 iA, int32 jA, float vA) {
  static const char kSig[] = "void est_Kalman::setInitStateCov( int32 iA, int32 jA, float vA )";
  checkIndex(iA, initStateCovE.height(), kSig);
  checkIndex(jA, initStateCovE[iA].size(), kSig);
  initStateCovE[iA][jA] = vA;
  initStateCovChangedE = true;
}

void est_Kalman::setR(int32 rowA, int32 colA, float valueA) {
  static const char kSig[] = "void est_Kalman::setR( int32 rowA, int32 colA, float valueA )";
  checkIndex(rowA, mexDimE, kSig);
  checkIndex(colA, mexDimE, kSig);
  // A block update may have shrunk R to its leading block; the outer
  // values are still in storage and come back with the full size.
  if (mexNoiseCovE.height() != mexDimE || mexNoiseCovE.width() != mexDimE) resizeMexNoiseCov(mexDimE);
  mexNoiseCovE[rowA][colA] = valueA;
  mexNoiseCovChangedE = true;
}

void est_Kalman::setTransCoeff(int32 iA, int32 jA, int32 kA, float vA) {
  static const char kSig[] = "void est_Kalman::setTransCoeff( int32 iA, int32 jA, int32 kA, float vA )";
  checkIndex(iA, transCoeffE.size(), kSig);
  checkIndex(jA, transCoeffE[iA].size(), kSig);
  checkIndex(kA, transCoeffE[iA][jA].size(), kSig);
  transCoeffE[iA][jA][kA] = vA;
}

void est_Kalman::setProcNoiseCovCoeff(int32 iA, int32 jA, int32 kA, float vA) {
  static const char kSig[] = "void est_Kalman::setProcNoiseCovCoeff( int32 iA, int32 jA, int32 kA, float vA )";
  checkIndex(iA, procNoiseCovCoeffE.size(), kSig);
  checkIndex(jA, procNoiseCovCoeffE[iA].size(), kSig);
  checkIndex(kA, procNoiseCovCoeffE[iA][jA].size(), kSig);
  procNoiseCovCoeffE[iA][jA][kA] = vA;
}

bool est_Kalman::setTransCoeff(int32 kA, const ets_FloatMat& coeffA) {
  return setCoefficient(transCoeffE, kA, coeffA);
}

bool est_Kalman::setProcNoiseCovCoeff(int32 kA, const ets_FloatMat& coeffA) {
  return setCoefficient(procNoiseCovCoeffE, kA, coeffA);
}

bool est_Kalman::setStatePredCoeff(int32 kA, const ets_FloatVec& coeffA) {
  if (coeffA.size() != statePredCoeffE.size()) return false;
  // Given one of the table's own vectors, the first entries written into it
  // were read back as the later coefficients: it is taken first.
  const ets_FloatVec coeff(coeffA);
  for (int32 i = 0; i < statePredCoeffE.size(); ++i) {
    if (kA < 0 || kA >= statePredCoeffE[i].size()) return false;
    statePredCoeffE[i][kA] = coeff[i];
  }
  return true;
}

void est_Kalman::cmpDiscreteModel() {
  evaluateTable(transCoeffE, transCoeffOrderE, dTE, transE);
  evaluateTable(procNoiseCovCoeffE, procNoiseCoeffOrderE, dTE, procNoiseCovE);
  modelOutdatedE = false;
}

void est_Kalman::predictState() {
  if (systemClassE == 0 || systemClassE == 2) stateE = transE * stateE;
  stateE = stateE + controlInputE * controlE;
}

void est_Kalman::predictStateCov() {
  const ets_FloatMat& phi = systemClassE == 0 || systemClassE == 2 ? transE : transJacobianE;
  stateCovE = (phi * stateCovE) * phi.transposed() + procNoiseCovE;
}

void est_Kalman::predictStateFromCoeff(float dtA) {
  if (systemClassE != 1 && systemClassE != 3) return;
  for (int32 i = 0; i < stateE.size() && i < statePredCoeffE.size(); ++i) {
    stateE[i] = polynomial(statePredCoeffE[i], int64{statePredCoeffOrderE} + 1, dtA);
  }
}

void est_Kalman::resizeMexNoiseCov(int32 sizeA) {
  if (mexDimE < sizeA) {
    throw ert_Error("void est_Kalman::resizeMexNoiseCov( int32 ) : can't blow up the measurement matrix to a size "
                    "greater than the intial size.");
  }
  if (sizeA < 0) throw ert_RangeError("void est_Kalman::resizeMexNoiseCov( int32 ) : negative size %i", sizeA);
  mexNoiseCovE.size(sizeA, sizeA);
  mexNoiseCovChangedE = true;
}

void est_Kalman::checkConsistency(int32 modeA, float factorA) const { checkConsistency(modeA, factorA, esm_stdOut); }

void est_Kalman::checkConsistency(int32 modeA, float factorA, esm_OutStream& outA) const {
  int32 n = stateDimE;
  if (n <= 0 || (modeA != 0 && modeA != 2)) return;
  struct Subject {
    const ets_FloatMat* matrix;
    const char* symmetryLine;
    const char* correlationLine;
    const char* symmetrySummary;
    const char* correlationSummary;
  };
  const Subject subjects[2] = {
      {&stateCovE, "symmetry defect, state cov matrix (", "suspicious value, state cov matrix (",
       "symmetry defect, state cov matrix", "statistical defect, state cov matrix"},
      {&procNoiseCovE, "symmetry defect in proc cov matrix (", "suspicious value in proc cov matrix (",
       "symmetry defect, proc noise matrix", "statistical defect, proc noise matrix"},
  };
  for (const Subject& subject : subjects) {
    const ets_FloatMat& m = *subject.matrix;
    // Every row is looked at, not the first alone: a later row shorter than
    // n (rows are the caller's to assign) was read past.
    bool covers = m.height() >= n;
    for (int32 i = 0; covers && i < n; ++i) covers = m[i].size() >= n;
    if (!covers) continue;
    float smallest = m[0][0];
    float largest = m[0][0];
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = 0; j < n; ++j) {
        if (m[i][j] < smallest) smallest = m[i][j];
        if (m[i][j] > largest) largest = m[i][j];
      }
    }
    float tol = (largest - smallest) * (factorA * 3e-8f);
    auto pair = [&](const char* startA, int32 iA, int32 jA) {
      outA.write("Kalman: ");
      outA.write(startA);
      outA.write(iA);
      outA.write(",");
      outA.write(jA);
      outA.write(") ");
    };
    bool defect = false;
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = 0; j < n; ++j) {
        float d = std::fabs(m[i][j] - m[j][i]);
        if (!(d <= tol)) {
          defect = true;
          if (modeA == 2) {
            pair(subject.symmetryLine, i, j);
            outA.write(m[i][j]);
            outA.write(" != ");
            outA.write(m[j][i]);
            outA.newLine();
          }
        }
      }
    }
    if (defect && modeA == 0) {
      outA.write("Kalman: ");
      outA.write(subject.symmetrySummary);
      outA.newLine();
    }
    defect = false;
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = 0; j < n; ++j) {
        if (i == j) continue;
        double bound = std::sqrt(static_cast<double>(m[i][i]) * static_cast<double>(m[j][j])) + tol;
        if (std::fabs(static_cast<double>(m[i][j])) >= bound) {
          defect = true;
          if (modeA == 2) {
            pair(subject.correlationLine, i, j);
            outA.write("cross-corr larger than square root of their vars ");
            outA.write(m[i][j]);
            outA.write(" >= ");
            outA.write(std::sqrt(static_cast<double>(m[i][i])));
            outA.write(" * ");
            outA.write(std::sqrt(static_cast<double>(m[j][j])));
            outA.newLine();
          }
        }
      }
    }
    if (defect && modeA == 0) {
      outA.write("Kalman: ");
      outA.write(subject.correlationSummary);
      outA.newLine();
    }
  }
}

void est_Kalman::predict(float dTA) {
  if (std::fabs(static_cast<double>(dTE - dTA)) > 1e-6 || modelOutdatedE) {
    dTE = dTA;
    cmpDiscreteModel();
  }
  predictState();
  predictStateCov();
}

void est_Kalman::checkJacobians(int32 countA, const char* signatureA) const {
  for (int32 i = 0; i < countA; ++i) {
    if (i >= mexJacobianE.height() || mexJacobianE[i].size() != stateDimE) {
      throw ert_RangeError("%s :\njacobian of measurement %i has %i elements, the state has %i", signatureA, i,
                           i < mexJacobianE.height() ? mexJacobianE[i].size() : 0, stateDimE);
    }
  }
}

void est_Kalman::storeJacobian(int32 kA, const ets_FloatVec& cA) {
  if (mexJacobianE.height() <= kA) {
    ets_FloatMat kept(mexJacobianE);
    mexJacobianE.size(stateDimE, kA + 1);
    for (int32 i = 0; i < kept.height(); ++i) mexJacobianE[i] = kept[i];
  }
  mexJacobianE[kA] = cA;
}

void est_Kalman::ensureLength(ets_FloatVec& vA, int32 sizeA) {
  if (vA.size() < sizeA) vA.size(sizeA, true);
}

// ---- continuous-to-discrete conversions ----

void est_Kalman::discreteTransFromContinuousTrans(const ets_FloatMat& aA, int32 orderA,
                                                  const ebs_FloatArr& factorialsA) {
  static const char kSig[] = "void est_Kalman::discreteTransFromContinuousTrans( * ) :";
  if (transCoeffOrderE < orderA) throw ert_Error("%s expansion order too high", kSig);
  // Compared without order + 1, which an order of INT32_MAX overflows.
  if (orderA >= factorialsA.size() - 1) throw ert_Error("%s factorial vector too short", kSig);
  if (orderA < 0) throw ert_Error("%s negative expansion order", kSig);
  contTransE = aA;
  ets_FloatMat m = identity(stateDimE);
  storeCoefficient(transCoeffE, 0, m);
  for (int32 k = 1; k <= orderA; ++k) {
    m = m * aA;
    storeCoefficient(transCoeffE, k, m * (1.0f / factorialsA[k + 1]));
  }
  modelOutdatedE = true;
}

void est_Kalman::discreteProcNoiseFromContinuousProcNoise(const ets_FloatMat& procNoiseA, const ets_FloatMat& aA,
                                                          int32 orderA,
                                                          const ert_TmplList<ets_FloatVec>& binomialRowsA,
                                                          const ebs_FloatArr& factorialsA) {
  static const char kSig[] = "void est_Kalman::discreteProcNoiseFromContinuousProcNoise( * ) :";
  if (procNoiseCoeffOrderE < orderA) throw ert_Error("%s expansion order too high", kSig);
  // Compared without order + 1, which an order of INT32_MAX overflows.
  if (orderA >= factorialsA.size() - 1) throw ert_Error("%s factorial vector too short", kSig);
  if (orderA < 0) throw ert_Error("%s negative expansion order", kSig);
  if (binomialRowsA.size() <= orderA) {
    throw ert_Error("%s %i binomial rows for order %i", kSig, binomialRowsA.size(), orderA);
  }
  for (int32 p = 0; p <= orderA; ++p) {
    if (binomialRowsA.element(p).size() < p + 1) {
      throw ert_Error("%s binomial row %i holds %i values", kSig, p, binomialRowsA.element(p).size());
    }
  }
  // A continuous process noise given as contTransE itself was overwritten by
  // A below before it was used: it is taken first.
  const ets_FloatMat qc(procNoiseA);
  contTransE = aA;
  int32 n = stateDimE;
  ets_FloatMat aT = aA.transposed();
  ert_TmplArr<ets_FloatMat> lower, upper;
  lower.size(orderA + 1);
  upper.size(orderA + 1);
  lower[0] = identity(n);
  upper[0] = identity(n);
  for (int32 k = 1; k <= orderA; ++k) {
    lower[k] = lower[k - 1] * aA;
    upper[k] = upper[k - 1] * aT;
  }
  for (int32 p = 0; p <= orderA; ++p) {
    const ets_FloatVec& b = binomialRowsA.element(p);
    ets_FloatMat s(n, n);
    s.fill(0.0f);
    for (int32 i = 0; i <= p; ++i) s = s + ((lower[i] * qc) * upper[p - i]) * (b[i] / factorialsA[p + 1]);
    s = (s + s.transposed()) * 0.5f;
    storeCoefficient(procNoiseCovCoeffE, p, s);
  }
  modelOutdatedE = true;
}

void est_Kalman::discreteStatePredFromContinuousTrans(const ets_FloatMat& aA, int32 orderA,
                                                      const ebs_FloatArr& factorialsA) {
  static const char kSig[] = "void est_Kalman::discreteStatePredFromContinuousTrans( * ) :";
  if (statePredCoeffOrderE < orderA) throw ert_Error("%s expansion order too high", kSig);
  if (orderA >= factorialsA.size()) throw ert_Error("%s factorial vector too short", kSig);
  if (orderA < 0) throw ert_Error("%s negative expansion order", kSig);
  if (orderA > 0 && stateDerivE.size() != stateDimE) {
    throw ert_Error("%s the state derivative has %i entries, the state %i", kSig, stateDerivE.size(), stateDimE);
  }
  ets_FloatMat m = identity(stateDimE);
  ets_FloatVec v(stateE);
  int32 entries = statePredCoeffE.size();
  if (v.size() == entries) {
    for (int32 i = 0; i < entries && statePredCoeffE[i].size() > 0; ++i) statePredCoeffE[i][0] = v[i];
  }
  for (int32 k = 1; k <= orderA; ++k) {
    v = (m * stateDerivE) * (1.0f / factorialsA[k]);
    m = m * aA;
    if (v.size() != entries) continue;
    for (int32 i = 0; i < entries && statePredCoeffE[i].size() > k; ++i) statePredCoeffE[i][k] = v[i];
  }
}

// ---- stored form ----

esm_OutStream& est_Kalman::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, est_classIdOf(est_CID_Kalman), kVersion, false);
  int32 n = initStateCovE.width();
  bool text = isText(outA);
  if (text) outA.write("system class =");
  outA.write(systemClassE);
  if (text) {
    outA.newLine();
    outA.write("init state cov =");
  }
  initStateCovE.write(outA);
  if (text) {
    outA.newLine();
    outA.write("mex noise cov =");
  }
  fullNoiseCov(mexNoiseCovE, mexDimE).write(outA);
  if (text) {
    outA.newLine();
    outA.write("control input =");
  }
  controlInputE.write(outA);
  if (text) outA.newLine();
  writeTable(outA, transCoeffE, n, "transCoeff");
  writeTable(outA, procNoiseCovCoeffE, n, "procNoiseCovCoeff");
  auto field = [&](const char* labelA, auto valueA) {
    if (text) outA.write(labelA);
    outA.write(valueA);
    if (text) outA.newLine();
  };
  field("dTE =                    ", dTE);
  field("trans coeff order =      ", transCoeffOrderE);
  field("proc noise coeff order = ", procNoiseCoeffOrderE);
  field("state pred coeff order = ", statePredCoeffOrderE);
  return outA;
}

esm_InStream& est_Kalman::read(esm_InStream& inA) {
  takeModel(readModel(inA));
  return inA;
}

est_Kalman::StoredModel est_Kalman::readModel(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, est_classIdOf(est_CID_Kalman), kVersion, false);
  StoredModel s;
  expectLabel(inA, "system class =");
  inA.read(s.systemClass);
  expectLabel(inA, "init state cov =");
  s.initStateCov.read(inA);
  expectLabel(inA, "mex noise cov =");
  s.mexNoiseCov.read(inA);
  expectLabel(inA, "control input =");
  s.controlInput.read(inA);
  int32 n = s.initStateCov.width();
  if (s.initStateCov.height() != n) {
    throw ert_Error("%s:\ninit state cov is %i x %i, not square", kReadSig, s.initStateCov.height(), n);
  }
  if (s.mexNoiseCov.height() != s.mexNoiseCov.width()) {
    throw ert_Error("%s:\nmex noise cov is %i x %i, not square", kReadSig, s.mexNoiseCov.height(),
                    s.mexNoiseCov.width());
  }
  readTable(inA, s.transCoeff, n, "transCoeff");
  readTable(inA, s.procNoiseCovCoeff, n, "procNoiseCovCoeff");
  expectLabel(inA, "dTE =");
  inA.read(s.dT);
  expectLabel(inA, "trans coeff order =");
  inA.read(s.transOrder);
  expectLabel(inA, "proc noise coeff order =");
  inA.read(s.procOrder);
  expectLabel(inA, "state pred coeff order =");
  inA.read(s.predOrder);
  checkStoredTable(s.transCoeff, s.transOrder, "transCoeff");
  checkStoredTable(s.procNoiseCovCoeff, s.procOrder, "procNoiseCovCoeff");
  // Nothing stored bounds the prediction order, yet it sizes n vectors of
  // order + 1 coefficients: the order has the bound size() gives it, alone
  // too, since a filter without states would keep it and count its
  // coefficients later. An order below -1 sizes no coefficients, as size()
  // does, which writes it.
  const int64 kMaxCoefficients = int64{1} << 24;
  const int64 count = s.predOrder < 0 ? 0 : static_cast<int64>(s.predOrder) + 1;
  if (!usablePredOrder(n, s.predOrder) || static_cast<int64>(n) * count > kMaxCoefficients) {
    throw ert_Error("%s:\nstate pred coeff order %i out of range", kReadSig, s.predOrder);
  }
  return s;
}

void est_Kalman::takeModel(const StoredModel& modelA) {
  systemClassE = modelA.systemClass;
  initStateCovE = modelA.initStateCov;
  mexNoiseCovE = modelA.mexNoiseCov;
  controlInputE = modelA.controlInput;
  transCoeffE = modelA.transCoeff;
  procNoiseCovCoeffE = modelA.procNoiseCovCoeff;
  dTE = modelA.dT;
  transCoeffOrderE = modelA.transOrder;
  procNoiseCoeffOrderE = modelA.procOrder;
  statePredCoeffOrderE = modelA.predOrder;
  stateDimE = initStateCovE.width();
  mexDimE = mexNoiseCovE.width();
  controlDimE = controlInputE.width();
  sizeWorkingMembers(stateDimE, mexDimE, controlDimE, coefficientCount(statePredCoeffOrderE));
  stateCovE = initStateCovE;
  initStateCovChangedE = true;
  mexNoiseCovChangedE = true;
}
