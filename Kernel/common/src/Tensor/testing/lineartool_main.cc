// Test tool for the linear-algebra cross-check written in Python: reads
// binary objects (float or double matrices and vectors) from standard input,
// runs one operation on them and prints the outcome as numbers separated by
// blanks: first the success flag (or the number of warnings for the eigen-
// decompositions), then the result row by row. Floats print with %.9g and
// doubles with %.17g, so every value reads back exactly.
//   lineartool <fsolve|dsolve> (matrix, vector)
//   lineartool <finverse|dinverse|feigen|deigen|cholesky|upper|lower|qr|qr5> (matrix)
//   lineartool backsub (matrix, vector)
//   lineartool dot (two double vectors)
//   lineartool <text|binary> (any one object: written again in that form)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/factorization.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "testing/toolserver.h"

namespace {

int g_warnings = 0;

void print(double valueA, bool floatA) { printf(floatA ? " %.9g" : " %.17g", valueA); }

template <class Arr>
void printArr(const Arr& arrA, bool floatA) {
  for (int32 i = 0; i < arrA.size(); ++i) print(arrA.data[i], floatA);
}

template <class Mat>
void printMat(const Mat& mA, bool floatA) {
  for (int32 i = 0; i < mA.height(); ++i) printArr(mA[i], floatA);
}

std::vector<ebs_ObjectPtr> readAll() {
  std::string bytes;
  char buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), stdin)) > 0) bytes.append(buffer, got);
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
  std::vector<ebs_ObjectPtr> objects;
  while (!in.eof()) {
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    objects.push_back(object);
  }
  return objects;
}

template <class Type>
Type& as(const std::vector<ebs_ObjectPtr>& objectsA, size_t indexA) {
  if (indexA >= objectsA.size()) throw ert_Error("lineartool: object %i missing", static_cast<int>(indexA));
  return dynamic_cast<Type&>(*objectsA[indexA]);
}

int run(const std::string& opA) {
  std::vector<ebs_ObjectPtr> in = readAll();
  bool ok = true;
  if (opA == "fsolve" || opA == "dsolve") {
    if (opA == "fsolve") {
      ets_FloatVec x = as<ets_FloatMat>(in, 0).solve(as<ets_FloatVec>(in, 1), &ok);
      printf("%d", ok);
      printArr(x, true);
    } else {
      ets_DoubleVec x = as<ets_DoubleMat>(in, 0).solve(as<ets_DoubleVec>(in, 1), &ok);
      printf("%d", ok);
      printArr(x, false);
    }
  } else if (opA == "finverse") {
    ets_FloatMat inv = as<ets_FloatMat>(in, 0).inverse(&ok);
    printf("%d", ok);
    printMat(inv, true);
  } else if (opA == "dinverse") {
    ets_DoubleMat inv = as<ets_DoubleMat>(in, 0).inverse(&ok);
    printf("%d", ok);
    printMat(inv, false);
  } else if (opA == "feigen") {
    ets_FloatMat v;
    ebs_FloatArr d;
    as<ets_FloatMat>(in, 0).extractOrthonormalEigenspace(v, d);
    printf("%d", g_warnings);
    printArr(d, true);
    printMat(v, true);
  } else if (opA == "deigen") {
    ets_DoubleMat v;
    ebs_DoubleArr d;
    as<ets_DoubleMat>(in, 0).extractOrthonormalEigenspace(v, d);
    printf("%d", g_warnings);
    printArr(d, false);
    printMat(v, false);
  } else if (opA == "cholesky" || opA == "upper" || opA == "lower") {
    const ets_FloatMat& m = as<ets_FloatMat>(in, 0);
    ets_FloatMat r = opA == "cholesky" ? ets_choleskyDecompose(m, &ok)
                     : opA == "upper"  ? ets_upperTriangularInverse(m, &ok)
                                       : ets_lowerTriangularInverse(m, &ok);
    printf("%d", ok);
    printMat(r, true);
  } else if (opA == "backsub") {
    ets_FloatVec x = ets_backSubstitution(as<ets_FloatMat>(in, 0), as<ets_FloatVec>(in, 1));
    printf("1");
    printArr(x, true);
  } else if (opA == "qr" || opA == "qr5") {
    // Column by column to an upper triangle, as a QR factorisation does.
    ets_FloatMat r(as<ets_FloatMat>(in, 0));
    ets_FloatMat refl, prod;
    int32 steps = r.height() < r.width() ? r.height() : r.width();
    for (int32 c = 0; c < steps; ++c) {
      if (opA == "qr") {
        ets_householderZeroColumnBelow(r, c, c);
      } else {
        ets_householderZeroColumnBelow(r, c, c, refl, prod);
      }
    }
    printf("1");
    printMat(r, true);
  } else if (opA == "dot") {
    const ets_DoubleVec& a = as<ets_DoubleVec>(in, 0);
    const ets_DoubleVec& b = as<ets_DoubleVec>(in, 1);
    printf("1");
    print(ebs_dot(a.data, b.data, a.size() < b.size() ? a.size() : b.size()), false);
  } else if (opA == "text" || opA == "binary") {
    esm_OutMemStream out(opA == "text" ? esm_IO_ASCII : esm_IO_BINARY);
    as<ebs_Object>(in, 0).write(out);
    fwrite(out.data(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
  } else {
    fprintf(stderr, "lineartool: unknown operation %s\n", opA.c_str());
    return 2;
  }
  printf("\n");
  return 0;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: lineartool <operation> < objects\n");
    return 2;
  }
  ets_init();
  ert_setWarningHook([](const char*) { ++g_warnings; });
  try {
    return run(argv[1]);
  } catch (const ert_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 1;
  }
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { ets_init(); }); }
