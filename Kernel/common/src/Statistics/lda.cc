#include "Kernel/common/src/Statistics/lda.h"

#include <cmath>

#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Statistics/stat_internal.h"

using est_internal::checkedSource;
using est_internal::expectLabel;
using est_internal::writeField;

namespace {

const int32 kVersion = 100;
const char* const kAnalyzeSignature = "bool est_LDA::analyze( const ebs_ObjectCollection& classArrA )";

inline float roundedReciprocal(double valueA) { return static_cast<float>(1.0 / valueA); }

}  // namespace

est_LDA::est_LDA(const est_LDA& ldaA) : ert_RefCounted(), ebs_Object(ldaA) { operator=(ldaA); }

est_LDA::est_LDA(const ebs_Object& objectA) { operator=(objectA); }

est_LDA& est_LDA::operator=(const est_LDA& ldaA) {
  if (this == &ldaA) return *this;
  sizeArrE = ldaA.sizeArrE;
  avgE = ldaA.avgE;
  avgArrE = ldaA.avgArrE;
  sbMatE = ldaA.sbMatE;
  swMatE = ldaA.swMatE;
  eigenValueArrE = ldaA.eigenValueArrE;
  eigenVectorMatE = ldaA.eigenVectorMatE;
  return *this;
}

ebs_Object& est_LDA::operator=(const ebs_Object& objectA) {
  return operator=(
      checkedSource<est_LDA>(objectA, est_CID_LDA, "ebs_Object& est_LDA::operator=( const ebs_Object& objectA )"));
}

bool est_LDA::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& est_LDA::classId() const { return est_classIdOf(est_CID_LDA); }

esm_OutStream& est_LDA::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "size arr =        ", [&] { sizeArrE.write(outA); });
  writeField(outA, "avg =             ", [&] { avgE.write(outA); });
  writeField(outA, "avg arr =         ", [&] { avgArrE.write(outA); });
  writeField(outA, "sb mat =          ", [&] { sbMatE.write(outA); });
  writeField(outA, "sw mat =          ", [&] { swMatE.write(outA); });
  writeField(outA, "eigen value arr = ", [&] { eigenValueArrE.write(outA); });
  writeField(outA, "eigen vector mat = ", [&] { eigenVectorMatE.write(outA); });
  return outA;
}

esm_InStream& est_LDA::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  expectLabel(inA, "size arr =");
  sizeArrE.read(inA);
  expectLabel(inA, "avg =");
  avgE.read(inA);
  expectLabel(inA, "avg arr =");
  avgArrE.read(inA);
  expectLabel(inA, "sb mat =");
  sbMatE.read(inA);
  expectLabel(inA, "sw mat =");
  swMatE.read(inA);
  expectLabel(inA, "eigen value arr =");
  eigenValueArrE.read(inA);
  expectLabel(inA, "eigen vector mat =");
  eigenVectorMatE.read(inA);
  return inA;
}

void est_LDA::free() {
  sizeArrE.free();
  avgE.free();
  avgArrE.free();
  sbMatE.free();
  swMatE.free();
  eigenVectorMatE.free();
  eigenValueArrE.free();
}

bool est_LDA::analyze(const ebs_ObjectCollection& classArrA) {
  int32 classCount = classArrA.size();
  if (classCount == 0) throw ert_Error("%s: classArrA is empty", kAnalyzeSignature);
  // Every class is read from its first vector on: check them all before
  // anything changes.
  for (int32 c = 0; c < classCount; ++c) {
    const ets_FloatVecArr* samples = dynamic_cast<const ets_FloatVecArr*>(&classArrA.object(c));
    if (samples == nullptr) {
      throw ert_Error("%s:\nelement %i of class '%s' is no ets_FloatVecArr", kAnalyzeSignature, c,
                      classArrA.object(c).classId().name);
    }
    if (samples->size() == 0) throw ert_Error("%s:\nclass %i holds no vectors", kAnalyzeSignature, c);
  }
  auto samplesOf = [&](int32 cA) -> const ets_FloatVecArr& {
    return static_cast<const ets_FloatVecArr&>(classArrA.object(cA));
  };
  int32 d = samplesOf(0)[0].size();
  // The scatter sums index every difference vector up to d: a class of
  // shorter vectors (the vector sums let an empty one through) would be read
  // past its end before the sum of the class means refuses it. Every vector
  // of another size is refused first, with the size error of that sum.
  for (int32 c = 0; c < classCount; ++c) {
    const ets_FloatVecArr& x = samplesOf(c);
    for (int32 i = 0; i < x.size(); ++i) {
      if (x[i].size() != d) {
        throw ert_Error("%s:\nfloatVecA.sizeE (%i) != sizeE (%i)",
                        "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA )", x[i].size(), d);
      }
    }
  }

  sizeArrE.size(classCount);
  avgArrE.size(classCount);
  eigenVectorMatE.size(d, d);
  swMatE.size(d, d);
  swMatE.fill(0.0f);
  avgE.size(d);
  avgE.fill(0.0f);

  for (int32 c = 0; c < classCount; ++c) {
    const ets_FloatVecArr& x = samplesOf(c);
    int32 n = x.size();
    ets_FloatVec m(x[0]);
    for (int32 i = 1; i < n; ++i) m += x[i];
    m *= roundedReciprocal(n);
    for (int32 i = 0; i < n; ++i) {
      ets_FloatVec e = x[i] - m;
      for (int32 r = 0; r < d; ++r) {
        for (int32 j = 0; j < d; ++j) swMatE[r][j] += e[j] * e[r];
      }
    }
    sizeArrE[c] = n;
    avgArrE[c] = m;
  }
  int32 total = sizeArrE.sum();
  swMatE *= roundedReciprocal(total);

  sbMatE.size(d, d);
  sbMatE.fill(0.0f);
  ets_FloatVec g(avgArrE[0]);
  for (int32 c = 1; c < classCount; ++c) g += avgArrE[c];
  g *= roundedReciprocal(classCount);
  float share = 1.0f / static_cast<float>(total);
  for (int32 c = 0; c < classCount; ++c) {
    ets_FloatVec e = avgArrE[c] - g;
    float w = static_cast<float>(sizeArrE[c]) * share;
    for (int32 r = 0; r < d; ++r) {
      for (int32 j = 0; j < d; ++j) sbMatE[r][j] += (e[r] * w) * e[j];
    }
  }
  avgE = g;

  // Whiten Sw (W = E D, W^T Sw W = I), then the eigenvectors of W^T Sb W
  // taken back through W solve Sb x = l Sw x.
  ets_FloatMat sw(swMatE);
  ets_FloatMat e;
  ebs_FloatArr lambda;
  sw.extractOrthonormalEigenspace(e, lambda);
  // A within-class scatter without spread along some axis (a class of one
  // vector only, a coordinate constant in every class) has an eigenvalue of
  // 0, or one rounded below it: 1 / sqrt of it made every direction and
  // eigenvalue infinite or NaN, reported as done. The problem has no finite
  // solution: the scatters are kept, the directions and eigenvalues are
  // left empty and the analysis reports false.
  for (int32 i = 0; i < lambda.size(); ++i) {
    if (!(lambda[i] > 0.0f)) {
      eigenVectorMatE.free();
      eigenValueArrE.free();
      return false;
    }
  }
  ets_FloatMat dMat(d, d);
  dMat.fill(0.0f);
  for (int32 i = 0; i < d; ++i) dMat[i][i] = static_cast<float>(1.0 / std::sqrt(static_cast<double>(lambda[i])));
  ets_FloatMat m = (((dMat * e.transposed()) * sbMatE) * e) * dMat;
  ets_FloatMat v;
  m.extractOrthonormalEigenspace(v, lambda);
  eigenVectorMatE = ((e * dMat) * v).transposed();
  eigenValueArrE = lambda;
  // Finite samples whose scatters pass the float range (entries from about
  // 1e19 on) made the eigenvalues NaN, reported as done: as for a singular
  // Sw, no finite solution is handed out.
  bool finite = true;
  for (int32 i = 0; i < d && finite; ++i) {
    finite = std::isfinite(eigenValueArrE[i]);
    for (int32 j = 0; j < d && finite; ++j) finite = std::isfinite(eigenVectorMatE[i][j]);
  }
  if (!finite) {
    eigenVectorMatE.free();
    eigenValueArrE.free();
    return false;
  }
  if (d - 1 > 0) ebs_heapSortDescend(eigenValueArrE, eigenVectorMatE, 0, d - 1);
  return true;
}
