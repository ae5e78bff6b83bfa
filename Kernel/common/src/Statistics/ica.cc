#include "Kernel/common/src/Statistics/ica.h"

#include <cmath>
#include <ctime>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Statistics/leastsquares.h"
#include "Kernel/common/src/Statistics/stat_internal.h"

using est_internal::checkedSource;
using est_internal::expectLabel;
using est_internal::writeField;

namespace {

const int32 kVersion = 100;
// 400 times the defaults' 500 iterations of 5 tries.
const int64 kMaxIterationsInAll = 1000000;

int64 platformClock() { return static_cast<int64>(std::time(nullptr)); }

inline float roundedInverseRoot(float valueA) {
  return static_cast<float>(1.0 / std::sqrt(static_cast<double>(valueA)));
}

// Every step reads vector 0 for the dimension and divides by n and n - 1:
// refuse what would make those meaningless before anything changes.
void checkSamples(const ets_FloatVecArr& dataA, const char* signatureA) {
  int32 n = dataA.size();
  if (n < 2) throw ert_Error("%s:\n%i samples given, at least 2 are needed", signatureA, n);
  int32 d = dataA[0].size();
  if (d == 0) throw ert_Error("%s:\nthe samples have no elements", signatureA);
  for (int32 t = 1; t < n; ++t) {
    if (dataA[t].size() != d) {
      throw ert_Error("%s:\nsample %i has %i elements, sample 0 has %i", signatureA, t, dataA[t].size(), d);
    }
  }
}

// Data that is one of the analysis' own matrices is rewritten while it is
// read: whitened samples came from the new whitening or its other rows, or
// the sizes no longer matched.
bool isOwnMatrix(const est_ICA& icaA, const ets_FloatVecArr& dataA) {
  for (const ets_FloatMat* own : {&icaA.eigenVectorMatE, &icaA.whitenMatE, &icaA.whiteDataMatE, &icaA.unmixMatE,
                                  &icaA.icaBasisMatE}) {
    if (&dataA == own) return true;
  }
  return false;
}

}  // namespace

est_ICA::est_ICA(const est_ICA& icaA) : ert_RefCounted(), ebs_Object(icaA) { operator=(icaA); }

est_ICA::est_ICA(const ebs_Object& objectA) { operator=(objectA); }

void est_ICA::init() {
  basisRetainedE = -1;
  icaCountE = -1;
  methodE = 1;
  maxIterationsE = 500;
  maxTriesE = 5;
  epsilonE = 0.0001f;
}

est_ICA& est_ICA::operator=(const est_ICA& icaA) {
  if (this == &icaA) return *this;
  basisRetainedE = icaA.basisRetainedE;
  icaCountE = icaA.icaCountE;
  methodE = icaA.methodE;
  maxIterationsE = icaA.maxIterationsE;
  maxTriesE = icaA.maxTriesE;
  epsilonE = icaA.epsilonE;
  return *this;
}

ebs_Object& est_ICA::operator=(const ebs_Object& objectA) {
  return operator=(
      checkedSource<est_ICA>(objectA, est_CID_ICA, "ebs_Object& est_ICA::operator=( const ebs_Object& objectA )"));
}

const ebs_ClassId& est_ICA::classId() const { return est_classIdOf(est_CID_ICA); }

esm_OutStream& est_ICA::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "number of basis retained = ", [&] { outA.write(basisRetainedE); });
  writeField(outA, "number of ICA =            ", [&] { outA.write(icaCountE); });
  writeField(outA, "method =                   ", [&] { outA.write(methodE); });
  writeField(outA, "maximum number of iterations per try = ", [&] { outA.write(maxIterationsE); });
  writeField(outA, "maximum number of tries =  ", [&] { outA.write(maxTriesE); });
  writeField(outA, "epsilon =\t\t\t\t\t", [&] { outA.write(epsilonE); });
  return outA;
}

esm_InStream& est_ICA::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // The last three labels are matched with the writer's padding, as older
  // readers did; a failed read leaves the parameters unchanged.
  est_ICA p;
  expectLabel(inA, "number of basis retained =");
  inA.read(p.basisRetainedE);
  expectLabel(inA, "number of ICA =");
  inA.read(p.icaCountE);
  expectLabel(inA, "method =");
  inA.read(p.methodE);
  expectLabel(inA, "maximum number of iterations per try = ");
  inA.read(p.maxIterationsE);
  expectLabel(inA, "maximum number of tries =  ");
  inA.read(p.maxTriesE);
  expectLabel(inA, "epsilon =\t\t\t\t\t");
  inA.read(p.epsilonE);
  operator=(p);
  return inA;
}

void est_ICA::free() {
  avgVecE.free();
  eigenValueVecE.free();
  eigenVectorMatE.free();
  whitenMatE.free();
  whiteDataMatE.free();
  unmixMatE.free();
  icaBasisMatE.free();
}

void est_ICA::setClock(est_CalendarClock clockA) { clockE = clockA; }

void est_ICA::principalComponents(const ets_FloatVecArr& dataA, ets_FloatVec& avgVecA, ets_FloatVec& eigenValueVecA,
                                  ets_FloatMat& eigenVectorMatA) const {
  checkSamples(dataA,
               "void est_ICA::principalComponents( const ets_FloatVecArr& dataA, ets_FloatVec& avgVecA, "
               "ets_FloatVec& eigenValueVecA, ets_FloatMat& eigenVectorMatA ) const");
  int32 n = dataA.size();
  int32 d = dataA[0].size();
  // The mean is formed apart and handed out after the last read: a mean
  // that was a sample of dataA was zeroed before it was summed.
  ets_FloatVec avg;
  avg.size(d);
  avg.fill(0.0f);
  for (int32 t = 0; t < n; ++t) avg += dataA[t];
  avg *= 1.0f / static_cast<float>(n);

  ets_FloatMat c(d, d);
  c.fill(0.0f);
  for (int32 t = 0; t < n; ++t) {
    ets_FloatVec e = dataA[t] - avg;
    for (int32 r = 0; r < d; ++r) {
      for (int32 j = r; j < d; ++j) c[r][j] += e[j] * e[r];
    }
  }
  for (int32 r = 0; r < d; ++r) {
    for (int32 j = r + 1; j < d; ++j) c[j][r] = c[r][j];
  }
  c *= 1.0f / static_cast<float>(n - 1);
  avgVecA = avg;

  // C is symmetric and semi-definite: its singular values are its
  // eigenvalues and the columns of U their eigenvectors.
  ets_FloatMat u, v;
  est_svd(c, u, eigenValueVecA, v);
  ets_FloatMat t = u.transposed();
  if (d - 1 > 0) ebs_heapSortDescend(eigenValueVecA, t, 0, d - 1);
  eigenVectorMatA = t.transposed();
}

void est_ICA::whiten(const ets_FloatVecArr& dataA) {
  if (isOwnMatrix(*this, dataA)) {
    const ets_FloatVecArr copy(dataA);
    whiten(copy);
    return;
  }
  principalComponents(dataA, avgVecE, eigenValueVecE, eigenVectorMatE);
  int32 d = dataA[0].size();
  whitenMatE = eigenVectorMatE.transposed();
  // An eigenvalue of 0 has a zero eigenvector row (no column of U at or
  // below 1e-10), which stays zero: 0 times its infinite factor made the
  // whitening NaN for constant data or data in a subspace.
  for (int32 i = 0; i < d; ++i) {
    if (eigenValueVecE[i] != 0.0f) whitenMatE[i] *= roundedInverseRoot(eigenValueVecE[i]);
  }
  int32 k = basisRetainedE >= 0 ? basisRetainedE : d;
  whitenMatE = ets_FloatMat(whitenMatE, k, d, 0, 0);
  whitenSamples(dataA, k);
  whitenedE = true;
}

void est_ICA::whitenSamples(const ets_FloatVecArr& dataA, int32 rowsA) {
  int32 n = dataA.size();
  // More rows than the whitening has fail at the first column; refused
  // before the sizing, which for a stored count of 2147483647 rows
  // allocated without bound.
  if (rowsA > whitenMatE.height()) {
    throw ert_RangeError("%s: colA.size() '%i' and height() '%i' differ",
                         "void ets_FloatMat::column( int32 indexA, const ebs_FloatArr& colA )", whitenMatE.height(),
                         rowsA);
  }
  whiteDataMatE.size(n, rowsA);
  for (int32 t = 0; t < n; ++t) whiteDataMatE.column(t, whitenMatE * (dataA[t] - avgVecE));
}

void est_ICA::orthonormalizeColumns(const ets_FloatMat& inA, ets_FloatMat& outA) {
  ets_FloatMat a(inA);
  int32 m = a.width();
  outA.size(m, a.height());
  ets_FloatVec q = a.column(0);
  q.normalize();
  outA.column(0, q);
  for (int32 col = 1; col < m; ++col) {
    ets_FloatVec source = a.column(col);
    ets_FloatVec u(source);
    for (int32 j = 0; j < col; ++j) {
      ets_FloatVec done = outA.column(j);
      float s = ebs_dot(source.data, done.data, source.size());
      u = u - done * s;
    }
    u.normalize();
    outA.column(col, u);
  }
}

void est_ICA::decorrelateColumns(const ets_FloatMat& inA, ets_FloatMat& outA) {
  ets_FloatMat a(inA);
  int32 m = a.width();
  ets_FloatMat g(m, m);
  g.fill(0.0f);
  for (int32 i = 0; i < m; ++i) {
    for (int32 j = 0; j < m; ++j) {
      float s = 0.0f;
      for (int32 t = 0; t < a.height(); ++t) s += a[t][i] * a[t][j];
      g[i][j] = s;
    }
  }
  ets_FloatMat u, v;
  ebs_FloatArr sigma;
  est_svd(g, u, sigma, v);
  ets_FloatMat root;
  root.setDiagonal(sigma);
  // A singular value of 0 (a zero column, or columns that depend on each
  // other) keeps its 0: its column of U is zero, and 0 times the infinite
  // factor made every element NaN.
  for (int32 i = 0; i < m && i < g.height(); ++i) {
    if (sigma[i] != 0.0f) root[i][i] = roundedInverseRoot(sigma[i]);
  }
  root = (u * root) * v.transposed();
  outA = a * root;
}

bool est_ICA::fixedPointICA(int32& iterationsA, float& deviationA) {
  static const char kSig[] = "void est_ICA::fixedPointICA() const";
  const ets_FloatMat& z = whiteDataMatE;
  ets_FloatMat& b = unmixMatE;
  int32 k = z.height();
  int32 c = icaCountE >= 0 ? icaCountE : k;
  // Refused before anything changes. More directions than axes cannot be
  // orthonormal: the extra columns came out zero, the decorrelation NaN,
  // and a stored count of 2147483647 allocated its c x c products without
  // bound. The stored counts of iterations and tries bound the loop alone
  // (an epsilon of NaN or below 0 never converges): 2147483647 of each ran
  // for days.
  if (c > k) throw ert_Error("%s:\n%i components asked for, the whitening keeps %i axes", kSig, c, k);
  int64 runs = static_cast<int64>(maxIterationsE > 0 ? maxIterationsE : 0) * (maxTriesE > 0 ? maxTriesE : 0);
  if (runs > kMaxIterationsInAll) {
    throw ert_Error("%s:\n%i iterations per try times %i tries exceed %lli", kSig, maxIterationsE, maxTriesE,
                    static_cast<long long>(kMaxIterationsInAll));
  }
  int32 n = k > 0 ? z.width() : 0;
  b.size(c, k);
  ets_FloatMat bOld(c, k);
  ets_FloatMat h(c, k);
  ets_FloatVec v;
  v.size(c);
  ets_FloatVec gamma;
  gamma.size(c);
  float s = 1.0f / static_cast<float>(n);
  ets_FloatMat zT = z.transposed();
  ets_FloatMat zScaled = z * s;
  est_CalendarClock clock = clockE != nullptr ? clockE : platformClock;

  for (int32 attempt = 0; attempt < maxTriesE; ++attempt) {
    uint16 r = ebs_nextRandom(static_cast<uint16>(static_cast<uint64>(clock()) & 0xffffu));
    float rho = static_cast<float>(r);
    for (int32 i = 0; i < k; ++i) {
      for (int32 j = 0; j < c; ++j) {
        rho = ebs_nextRandom(rho);
        b[i][j] = rho - 0.5f;
      }
    }
    orthonormalizeColumns(b, b);
    bOld.fill(0.0f);
    for (int32 count = 0; count < maxIterationsE;) {
      for (int32 j = 0; j < c; ++j) {
        ets_FloatVec previous = bOld.column(j);
        ets_FloatVec current = b.column(j);
        v[j] = std::fabs(ebs_dot(previous.data, current.data, k));
      }
      float delta = 1.0f - v.min();
      bool converged = delta < epsilonE;
      bOld = b;
      ets_FloatMat y = zT * b;
      switch (methodE) {
        case 0:
          for (int32 t = 0; t < n; ++t) {
            for (int32 j = 0; j < c; ++j) y[t][j] = (y[t][j] * y[t][j]) * y[t][j];
          }
          b = (zScaled * y) - b * 3.0f;
          break;
        case 1:
        case 2:
          gamma.fill(0.0f);
          for (int32 j = 0; j < c; ++j) {
            for (int32 t = 0; t < n; ++t) {
              if (methodE == 1) {
                float g = std::tanh(y[t][j]);
                y[t][j] = g;
                gamma[j] = (gamma[j] + 1.0f) - g * g;
              } else {
                float x = y[t][j];
                float q = x * x;
                float e = std::exp(-0.5f * q);
                y[t][j] = x * e;
                gamma[j] = (1.0f - q) * e + gamma[j];
              }
            }
            gamma[j] = s * gamma[j];
          }
          for (int32 i = 0; i < k; ++i) {
            for (int32 j = 0; j < c; ++j) h[i][j] = b[i][j] * gamma[j];
          }
          b = (zScaled * y) - h;
          break;
        default:
          throw ert_Error("%s:\nunknown contrast function specificed", kSig);
      }
      decorrelateColumns(b, b);
      ++count;
      if (converged) {
        iterationsA = count;
        deviationA = delta;
        return true;
      }
    }
  }
  return false;
}

void est_ICA::setBasis(bool icaA, int32& iterationsA, float& deviationA, const char* warningA) {
  if (!icaA) {
    icaBasisMatE = whitenMatE;
  } else if (fixedPointICA(iterationsA, deviationA)) {
    icaBasisMatE = unmixMatE.inverse(nullptr) * whitenMatE;
  } else {
    ert_warning("%s", warningA);
    icaBasisMatE = whitenMatE;
  }
}

void est_ICA::analyze(const ets_FloatVecArr& dataA, int32& iterationsA, float& deviationA, bool icaA) {
  whiten(dataA);
  setBasis(icaA, iterationsA, deviationA, "est_ICA::analyze:no convergence, ICA basis set to whiten matrix\n");
}

void est_ICA::analyzeRandomSubSpace(const ets_FloatVecArr& dataA, int32& iterationsA, float& deviationA, float& seedA,
                                    bool icaA) {
  static const char kSig[] =
      "void est_ICA::analyzeRandomSubSpace( const ets_FloatVecArr& dataA, int32& iterationsA, float& deviationA, "
      "float& seedA, bool icaA )";
  if (isOwnMatrix(*this, dataA)) {
    const ets_FloatVecArr copy(dataA);
    analyzeRandomSubSpace(copy, iterationsA, deviationA, seedA, icaA);
    return;
  }
  checkSamples(dataA, kSig);
  int32 d = dataA[0].size();
  int32 m = basisRetainedE >= 0 ? basisRetainedE : d;
  // The draw takes distinct rows among the first max(d - 2, 1): asking for
  // more would never end.
  int32 drawable = d - 2 > 1 ? d - 2 : 1;
  if (m > drawable) {
    throw ert_Error("%s:\n%i axes asked for, at most %i of %i can be drawn", kSig, m, drawable, d);
  }
  if (whitenedE && (whitenMatE.height() != d || whitenMatE.width() != d || avgVecE.size() != d)) {
    throw ert_Error("%s:\nthe kept whitening has %i rows of %i elements, %i x %i are needed", kSig,
                    whitenMatE.height(), whitenMatE.width(), d, d);
  }
  if (!whitenedE) {
    int32 retained = basisRetainedE;
    basisRetainedE = -1;
    try {
      whiten(dataA);
    } catch (...) {
      basisRetainedE = retained;
      throw;
    }
    basisRetainedE = retained;
  }
  ets_FloatMat full(whitenMatE);
  whitenMatE.size(d, m);
  ebs_IntArr used;
  used.size(d);
  used.fill(0);
  for (int32 i = 0; i < m; ++i) {
    int32 q = 0;
    do {
      seedA = ebs_nextRandom(seedA);
      float scaled = seedA * static_cast<float>(d - 2);
      q = std::isfinite(scaled) && std::fabs(scaled) < 2147483647.0f ? static_cast<int32>(scaled) : 0;
      if (q > d - 2) q = d - 2;
      if (q < 0) q = 0;
    } while (used[q] != 0);
    used[q] = 1;
    whitenMatE[i] = full[q];
  }
  whitenSamples(dataA, m);
  try {
    setBasis(icaA, iterationsA, deviationA,
             "est_ICA::analyzeRandomSubSpace:no convergence, ICA basis set to whiten matrix\n");
  } catch (...) {
    whitenMatE = full;
    throw;
  }
  whitenMatE = full;
}
