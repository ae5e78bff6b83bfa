#include "Kernel/common/src/Statistics/svm.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Statistics/stat_internal.h"
#include "Kernel/common/src/Statistics/svmtrain.h"

using est_internal::checkedSource;
using est_internal::expectLabel;
using est_internal::writeField;

namespace {

const int32 kVersion = 100;
const float kFloatMax = 3.40282347e+38f;

void checkLabels(const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA, const char* signatureA) {
  if (clsArrA.size() < vecArrA.size()) {
    throw ert_RangeError("%s:\n%i labels for %i vectors", signatureA, clsArrA.size(), vecArrA.size());
  }
}

// A coefficient that is not finite, or a support vector element that is no
// number, made every score that reaches it infinite or NaN, whatever the
// kernel: refused where a machine is read or extracted.
void checkTerms(const ets_FloatVecArr& vecArrA, const ebs_FloatArr& cffArrA, const char* signatureA) {
  for (int32 i = 0; i < cffArrA.size(); ++i) {
    if (!std::isfinite(cffArrA[i])) {
      throw ert_Error("%s:\ncoefficient %i is %g, not finite", signatureA, i, static_cast<double>(cffArrA[i]));
    }
  }
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    for (int32 j = 0; j < vecArrA[i].size(); ++j) {
      if (std::isnan(vecArrA[i][j])) throw ert_Error("%s:\nsupport vector %i holds a NaN", signatureA, i);
    }
  }
}

}  // namespace

est_SVM::est_SVM(const est_SVM& svmA) : ert_RefCounted(), ets_ScalarMap(svmA) { operator=(svmA); }

est_SVM::est_SVM(const ebs_Object& objectA) { operator=(objectA); }

est_SVM& est_SVM::operator=(const est_SVM& svmA) {
  if (this == &svmA) return *this;
  vecArrE = svmA.vecArrE;
  cffArrE = svmA.cffArrE;
  thrE = svmA.thrE;
  if (svmA.kernelRefE.isNull()) {
    kernelRefE.release();
  } else {
    kernelRefE = svmA.kernelRefE.get()->clone();
  }
  return *this;
}

ebs_Object& est_SVM::operator=(const ebs_Object& objectA) {
  return operator=(
      checkedSource<est_SVM>(objectA, est_CID_SVM, "ebs_Object& est_SVM::operator=( const ebs_Object& objectA )"));
}

ets_ScalarMap& est_SVM::operator=(const ets_ScalarMap& mapA) {
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

bool est_SVM::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& est_SVM::classId() const { return est_classIdOf(est_CID_SVM); }

esm_OutStream& est_SVM::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "vec arr =    ", [&] { vecArrE.write(outA); });
  writeField(outA, "cff arr =    ", [&] { cffArrE.write(outA); });
  writeField(outA, "thr =        ", [&] { outA.write(thrE); });
  writeField(outA, "kernel ref = ", [&] { kernelRefE.write(outA); });
  return outA;
}

esm_InStream& est_SVM::read(esm_InStream& inA) {
  static const char* const kSignature = "esm_InStream& est_SVM::read( esm_InStream& inA )";
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // A failed read keeps the fields read before it, except that the
  // vectors and coefficients change together, once both are read and their
  // counts checked: new vectors with the old coefficients would let map
  // read past the coefficients (coefficients beyond the vectors are kept and
  // not used).
  ets_FloatVecArr vecs;
  ebs_FloatArr cffs;
  expectLabel(inA, "vec arr =");
  vecs.read(inA);
  expectLabel(inA, "cff arr =");
  cffs.read(inA);
  if (cffs.size() < vecs.size()) {
    throw ert_Error("%s:\n%i coefficients for %i support vectors", kSignature, cffs.size(), vecs.size());
  }
  checkTerms(vecs, cffs, kSignature);
  vecArrE = vecs;
  cffArrE = cffs;
  expectLabel(inA, "thr =");
  float thr = 0.0f;
  inA.read(thr);
  // map subtracts the threshold from every sum: one that is not finite
  // would make every score so (and extract makes no such machine).
  if (!std::isfinite(thr)) throw ert_Error("%s:\nthreshold %g is not finite", kSignature, static_cast<double>(thr));
  thrE = thr;
  expectLabel(inA, "kernel ref =");
  // map relies on a kernel that is a scalar relation, or none.
  ebs_ObjectRef kernel;
  kernel.read(inA);
  if (!kernel.isNull() && dynamic_cast<const ets_ScalarRelation*>(kernel.get()) == nullptr) {
    throw ert_Error("%s:\nkernel of class '%s' is no scalar relation", kSignature, kernel.get()->classId().name);
  }
  kernelRefE = kernel.ptr();
  return inA;
}

void est_SVM::free() {
  vecArrE.free();
  cffArrE.free();
  thrE = 0.0f;
  kernelRefE.release();
}

const ets_ScalarRelation* est_SVM::kernel() const {
  return dynamic_cast<const ets_ScalarRelation*>(kernelRefE.get());
}

float est_SVM::map(const ets_FloatVec& vecA) const {
  int32 n = vecArrE.size();
  // Every term runs over the input's elements: a support vector shorter
  // than the input would be read past its end.
  for (int32 i = 0; i < n; ++i) {
    if (vecA.size() > vecArrE[i].size()) {
      throw ert_RangeError("float est_SVM::map( const ets_FloatVec& vecA ) const:\ninput has %i elements, support "
                           "vector %i has %i",
                           vecA.size(), i, vecArrE[i].size());
    }
  }
  float s = 0.0f;
  const ets_ScalarRelation* k = kernel();
  if (k != nullptr) {
    for (int32 i = 0; i < n; ++i) {
      float term = k->relation(vecA, vecArrE[i]) * cffArrE[i];
      s = s + term;
    }
  } else {
    // The scaled input first, then its dot product: the order stored
    // machines were evaluated in.
    ets_FloatVec scaled;
    for (int32 i = 0; i < n; ++i) {
      scaled = vecA;
      scaled *= cffArrE[i];
      s = s + ebs_dot(scaled.data, vecArrE[i].data, vecA.size());
    }
  }
  // A plain dot product (no kernel, or a linear one) of finite values can
  // leave float while its weighted sum does not: the scaled input or the
  // dot product overflowed (a coefficient of 1e20 on an input of 1e20), and
  // gave infinity, or NaN at a zero element. Such a score is summed again
  // in double; a sum beyond float stays infinite.
  if (!std::isfinite(s) && (k == nullptr || k->isLinear())) {
    double sum = 0;
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = 0; j < vecA.size(); ++j) {
        sum += static_cast<double>(vecA[j]) * cffArrE[i] * vecArrE[i][j];
      }
    }
    if (!std::isnan(sum)) return static_cast<float>(sum - thrE);
  }
  return s - thrE;
}

float est_SVM::margin(const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA) const {
  checkLabels(vecArrA, clsArrA,
              "float est_SVM::margin( const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA ) const");
  float r = kFloatMax;
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    float p = static_cast<float>(clsArrA[i]) * map(vecArrA[i]);
    if (p < r) r = p;
  }
  return r;
}

float est_SVM::errorRate(const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA) const {
  checkLabels(vecArrA, clsArrA,
              "float est_SVM::errorRate( const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA ) const");
  int32 wrong = 0;
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    float p = static_cast<float>(clsArrA[i]) * map(vecArrA[i]);
    if (!(p > 0.0f)) ++wrong;  // on the boundary or NaN
  }
  float count = static_cast<float>(vecArrA.size());
  return static_cast<float>(wrong) / count;  // 0 / 0 for an empty set
}

void est_SVM::train(const ets_FloatVecArr& vecArrA, const ebs_IntArr& clsArrA, const ets_ScalarRelation& kernelA,
                    const est_SVMTrainParam& paramA) {
  est_SVMTrainData data;
  data.setVectors(vecArrA, kernelA, paramA);
  data.setClass(clsArrA);
  data.train();
  extract(data);
}

void est_SVM::extract(const est_SVMTrainData& trainDataA) {
  if (trainDataA.kernelRef().isNull()) {
    throw ert_Error("void est_SVM::extract( const est_SVMTrainData& trainDataA ):\ntraining state holds no kernel");
  }
  // A stored training state may hold a threshold that is not finite: the
  // machine would give no finite score, and read refuses it.
  if (!std::isfinite(trainDataA.thr())) {
    throw ert_Error("void est_SVM::extract( const est_SVMTrainData& trainDataA ):\nthreshold %g is not finite",
                    static_cast<double>(trainDataA.thr()));
  }
  const ets_ScalarRelation& k = dynamic_cast<const ets_ScalarRelation&>(*trainDataA.kernelRef().get());
  const ets_FloatVecArr& x = trainDataA.vecArr();
  const ebs_FloatArr& alp = trainDataA.alpArr();
  const ebs_IntArr& cls = trainDataA.clsArr();
  ets_FloatVecArr vecs;
  ebs_FloatArr cffs;
  int32 supportCount = 0;
  for (int32 i = 0; i < alp.size(); ++i) supportCount += alp[i] > 0.0f ? 1 : 0;
  if (k.isLinear()) {
    // Without vectors there is no weight size: an empty machine.
    if (x.size() > 0) {
      vecs.size(1);
      cffs.size(1);
      vecs[0].size(x[0].size());
      vecs[0].fill(0.0f);
      for (int32 i = 0; i < alp.size(); ++i) {
        if (!(alp[i] > 0.0f)) continue;
        float c = static_cast<float>(cls[i]) * alp[i];
        vecs[0] += x[i] * c;
      }
      cffs[0] = 1.0f;
    }
  } else {
    vecs.size(supportCount);
    cffs.size(supportCount);
    int32 j = 0;
    for (int32 i = 0; i < alp.size(); ++i) {
      if (!(alp[i] > 0.0f)) continue;
      vecs[j] = x[i];
      cffs[j] = static_cast<float>(cls[i]) * alp[i];
      ++j;
    }
  }
  // A stored training state may hold multipliers or vectors that would
  // give such terms, which read would refuse.
  checkTerms(vecs, cffs, "void est_SVM::extract( const est_SVMTrainData& trainDataA )");
  thrE = trainDataA.thr();
  kernelRefE = k.clone();
  vecArrE = vecs;
  cffArrE = cffs;
}
