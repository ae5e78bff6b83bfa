// Test driver for the statistics cross-checks: reads one request a line from
// standard input and answers one line each (floats in "%.9g", which float32
// values survive exactly; "error <message>" when the library raises).
//   lu n a...            -> the permutation, then the LU matrix row by row
//   tri n a...           -> the band matrix row by row, then Q row by row
//   qr n t...            -> the QR eigenvalues of the band of t (unsorted)
//   sym n a...           -> eigenvalues, then eigenvector rows (indefinite)
//   semi n zeros a...    -> the same by the semi-definite driver
//   svd m n a...         -> d, then U row by row, then V row by row
//   solve m n tol a... b... -> the least-squares solution
//   pinv m n tol a...    -> the pseudo-inverse row by row
//   lda c d n_0 .. n_c-1 x... -> eigenvalues, then the direction rows
//   linest n in out center tol rank x... y... -> rank, in offset, out offset,
//                           matrix rows (tol < 0: normal equations)
//   svm kernel p q n d cff... thr v... k x... -> the k decision values
//                           (kernel 0 none, 1 identity, 2 Gaussian of sigma
//                           p, 3 Fermi of threshold p and factor q)
//   kalman f cls n m order dt steps P0 R x0 trans proc H z...
//                        -> after each cycle (time update, the m values z
//                           with the rows of H, measurement update) x and P
//                           (f 0 regression, 1 sequential, 2 square-root
//                           information; trans and proc hold order
//                           coefficients per entry, row by row)
//   c2d n order A Qc x w -> the transition, process-noise and state-
//                           prediction coefficients (order + 1 each, entry
//                           by entry) with factorials and binomial rows
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Statistics/eigenspace.h"
#include "Kernel/common/src/Statistics/kalmanfilters.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Statistics/lda.h"
#include "Kernel/common/src/Statistics/linest.h"
#include "Kernel/common/src/Statistics/leastsquares.h"
#include "Kernel/common/src/Statistics/statisticslib.h"
#include "Kernel/common/src/Statistics/svm.h"

namespace {

ets_FloatMat readMat(std::istringstream& inA, int32 rowsA, int32 colsA) {
  ets_FloatMat m(colsA, rowsA);
  for (int32 r = 0; r < rowsA; ++r) {
    for (int32 c = 0; c < colsA; ++c) inA >> m[r][c];
  }
  return m;
}

void printArr(const ebs_FloatArr& arrA) {
  for (int32 i = 0; i < arrA.size(); ++i) printf(" %.9g", arrA[i]);
}

void printMat(const ets_FloatMat& mA) {
  for (int32 r = 0; r < mA.height(); ++r) printArr(mA[r]);
}

ets_FloatVec readVec(std::istringstream& inA, int32 sizeA) {
  ets_FloatVec v;
  v.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) inA >> v[i];
  return v;
}

void answerLda(std::istringstream& inA) {
  int32 c = 0, d = 0;
  inA >> c >> d;
  ebs_IntArr counts;
  counts.size(c);
  for (int32 k = 0; k < c; ++k) inA >> counts[k];
  ebs_ObjectArr classes;
  classes.size(c);
  for (int32 k = 0; k < c; ++k) {
    ets_FloatVecArr x(counts[k]);
    for (int32 i = 0; i < counts[k]; ++i) x[i] = readVec(inA, d);
    classes.set(k, x);
  }
  est_LDA lda;
  lda.analyze(classes);
  printArr(lda.eigenValueArrE);
  printMat(lda.eigenVectorMatE);
}

void answerLinest(std::istringstream& inA) {
  int32 n = 0, inDim = 0, outDim = 0, center = 0, rank = 0;
  float tolerance = 0;
  inA >> n >> inDim >> outDim >> center >> tolerance >> rank;
  ets_FloatVecArr in(n), out(n);
  for (int32 k = 0; k < n; ++k) in[k] = readVec(inA, inDim);
  for (int32 k = 0; k < n; ++k) out[k] = readVec(inA, outDim);
  bool success = true;
  est_FloatLinEstResult r = tolerance < 0 ? est_LinearEstimator().analyze(in, out, center != 0, &success)
                                          : est_LinearEstimator().analyze(in, out, center != 0, tolerance, rank);
  printf(" %.9g", static_cast<double>(success ? r.rankE : -1.0f));
  printArr(r.inOffsetVecE);
  printArr(r.outOffsetVecE);
  printMat(r.matE);
}

// The machine is read from its text form, as stored models are.
void answerSvm(std::istringstream& inA) {
  int32 kind = 0, n = 0, d = 0, k = 0;
  float p = 0, q = 0, thr = 0;
  inA >> kind >> p >> q >> n >> d;
  ets_FloatVec cffs = readVec(inA, n);
  inA >> thr;
  std::string text = "est_SVM 1.00 vec arr = ets_FloatVecArr ets_FloatVecArr version = 1.00 size = " +
                     std::to_string(n) + " (";
  char number[32];
  for (int32 i = 0; i < n; ++i) {
    text += (i > 0 ? ", ets_FloatVec size = " : " ets_FloatVec size = ") + std::to_string(d) + " (";
    for (int32 j = 0; j < d; ++j) {
      float x = 0;
      inA >> x;
      snprintf(number, sizeof(number), j > 0 ? ", %.9g" : " %.9g", static_cast<double>(x));
      text += number;
    }
    text += " )";
  }
  text += " ) cff arr = ebs_FloatArr size = " + std::to_string(n) + " (";
  for (int32 i = 0; i < n; ++i) {
    snprintf(number, sizeof(number), i > 0 ? ", %.9g" : " %.9g", static_cast<double>(cffs[i]));
    text += number;
  }
  snprintf(number, sizeof(number), "%.9g", static_cast<double>(thr));
  text += std::string(" ) thr = ") + number + " kernel ref = ebs_ObjectRef to ";
  if (kind == 0) text += "NULL";
  if (kind == 1) text += "est_IdentityKernel 1.00";
  if (kind == 2) text += "est_GaussianKernel 1.00 sigma = " + std::to_string(p);
  if (kind == 3) text += "est_FermiKernel 1.00 threshold = " + std::to_string(p) + " factor = " + std::to_string(q);
  est_SVM svm;
  svm.readFromString(ebs_String(text.c_str()));
  inA >> k;
  for (int32 i = 0; i < k; ++i) printf(" %.9g", static_cast<double>(svm.map(readVec(inA, d))));
}

void answerKalman(std::istringstream& inA) {
  int32 kind = 0, cls = 0, n = 0, m = 0, order = 0, steps = 0;
  float dt = 0;
  inA >> kind >> cls >> n >> m >> order >> dt >> steps;
  est_KalmanReg reg;
  est_KalmanSeq seq;
  est_KalmanSRIF srif;
  est_Kalman& f = kind == 0 ? static_cast<est_Kalman&>(reg)
                            : kind == 1 ? static_cast<est_Kalman&>(seq) : static_cast<est_Kalman&>(srif);
  f.systemClassE = cls;
  f.size(n, m, 0, order, order, 0);
  ets_FloatMat p0 = readMat(inA, n, n);
  ets_FloatMat r = readMat(inA, m, m);
  ets_FloatVec x0 = readVec(inA, n);
  for (int32 i = 0; i < m; ++i) {
    for (int32 j = 0; j < m; ++j) f.setR(i, j, r[i][j]);
  }
  for (est_CoeffTable* table : {&f.transCoeffE, &f.procNoiseCovCoeffE}) {
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = 0; j < n; ++j) {
        for (int32 k = 0; k < order; ++k) inA >> (*table)[i][j][k];
      }
    }
  }
  ets_FloatMat h = readMat(inA, m, n);
  f.init(x0, p0);
  for (int32 t = 0; t < steps; ++t) {
    f.timeUpdate(dt);
    f.setAbsMex(readVec(inA, m), h);
    f.mexsUpdate();
    if (kind == 2) srif.cmpStateCovFromDataEquation();
    printArr(f.stateE);
    printMat(f.stateCovE);
  }
}

void answerConversion(std::istringstream& inA) {
  int32 n = 0, order = 0;
  inA >> n >> order;
  ets_FloatMat a = readMat(inA, n, n);
  ets_FloatMat qc = readMat(inA, n, n);
  est_KalmanReg f;
  f.size(n, 1, 0, order, order, order);
  f.stateE = readVec(inA, n);
  f.setStateDeriv(readVec(inA, n));
  ebs_FloatArr factorials;
  factorials.size(order + 2);
  ert_TmplList<ets_FloatVec> binomials;
  for (int32 i = 0; i < order + 2; ++i) {
    factorials[i] = i == 0 ? 1.0f : factorials[i - 1] * static_cast<float>(i);
    ets_FloatVec& row = binomials.append();
    row.size(i + 1);
    for (int32 k = 0; k <= i; ++k) {
      row[k] = k == 0 || k == i ? 1.0f : binomials.element(i - 1)[k - 1] + binomials.element(i - 1)[k];
    }
  }
  f.discreteTransFromContinuousTrans(a, order, factorials);
  f.discreteProcNoiseFromContinuousProcNoise(qc, a, order, binomials, factorials);
  f.discreteStatePredFromContinuousTrans(a, order, factorials);
  for (const est_CoeffTable* table : {&f.transCoeffE, &f.procNoiseCovCoeffE}) {
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = 0; j < n; ++j) printArr((*table)[i][j]);
    }
  }
  for (int32 i = 0; i < n; ++i) printArr(f.statePredCoeffE[i]);
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string command;
  in >> command;
  if (command == "lda" || command == "svm" || command == "linest" || command == "kalman" || command == "c2d") {
    if (command == "kalman") answerKalman(in);
    if (command == "c2d") answerConversion(in);
    if (command == "lda") answerLda(in);
    if (command == "linest") answerLinest(in);
    if (command == "svm") answerSvm(in);
    printf("\n");
    return;
  }
  int32 m = 0, n = 0;
  if (command == "svd" || command == "solve" || command == "pinv") in >> m;
  in >> n;
  if (m == 0) m = n;
  float tolerance = 0;
  int32 zeros = 0;
  if (command == "solve" || command == "pinv") in >> tolerance;
  if (command == "semi") in >> zeros;
  ets_FloatMat a = readMat(in, m, n);
  if (command == "lu") {
    ets_FloatMat lu;
    ebs_IntArr perm;
    est_luDecomposition(a, lu, perm);
    for (int32 i = 0; i < perm.size(); ++i) printf(i == 0 ? "%i" : " %i", perm[i]);
    printMat(lu);
  } else if (command == "tri") {
    ets_FloatMat q;
    est_tridiagonalize(a, &q);
    printMat(a);
    printMat(q);
  } else if (command == "qr") {
    ebs_FloatArr values;
    est_tridiagonalEigenvalues(a, values);
    printArr(values);
  } else if (command == "sym" || command == "semi") {
    ebs_FloatArr values;
    ets_FloatMat vectors;
    if (command == "sym") {
      est_symmetricEigenspace(a, values, vectors, 0, -1);
    } else {
      est_semiDefiniteEigenspace(a, values, vectors, 0, -1, zeros);
    }
    printArr(values);
    printMat(vectors);
  } else if (command == "svd") {
    ets_FloatMat u, v;
    ebs_FloatArr d;
    est_svd(a, u, d, v);
    printArr(d);
    printMat(u);
    printMat(v);
  } else if (command == "solve") {
    ets_FloatVec b;
    b.size(m);
    for (int32 i = 0; i < m; ++i) in >> b[i];
    printArr(est_solution(b, a, tolerance));
  } else if (command == "pinv") {
    est_pseudoInverse(a, tolerance);
    printMat(a);
  } else {
    printf("error unknown request %s", command.c_str());
  }
  printf("\n");
}

}  // namespace

int main() {
  est_init();
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    try {
      answer(line);
    } catch (const ert_Error& errorA) {
      printf("error %s\n", errorA.message);
    }
    fflush(stdout);
  }
  return 0;
}
