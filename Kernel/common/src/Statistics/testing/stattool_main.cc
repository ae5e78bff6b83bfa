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
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Statistics/eigenspace.h"
#include "Kernel/common/src/Statistics/leastsquares.h"
#include "Kernel/common/src/Statistics/statisticslib.h"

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

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string command;
  in >> command;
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
