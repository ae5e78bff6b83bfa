#include "Kernel/common/src/Statistics/linest.h"

#include <cmath>

#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Statistics/leastsquares.h"
#include "Kernel/common/src/Statistics/stat_internal.h"

using est_internal::checkedSource;
using est_internal::expectLabel;
using est_internal::writeField;

namespace {

const int32 kVersion = 100;
const char* const kAnalyzeSignature =
    "est_LinearEstimator::analyze( const ets_FloatVecArr& inVecArrA, const ets_FloatVecArr& outVecArrA, bool )";

void checkSameSizes(const ets_FloatVecArr& arrA, const char* whatA) {
  for (int32 i = 1; i < arrA.size(); ++i) {
    if (arrA[i].size() != arrA[0].size()) {
      throw ert_RangeError("%s: %s vector %i has size %i, the first has %i", kAnalyzeSignature, whatA, i,
                           arrA[i].size(), arrA[0].size());
    }
  }
}

// The common start of both methods: checks, the result's sizes, and the
// example arrays actually used (centred copies or the caller's).
struct Examples {
  ets_FloatVecArr inCopy, outCopy;
  const ets_FloatVecArr* in = nullptr;
  const ets_FloatVecArr* out = nullptr;
  est_FloatLinEstResult result;
};

void start(const ets_FloatVecArr& inVecArrA, const ets_FloatVecArr& outVecArrA, bool centerA, Examples& eA) {
  int32 n = inVecArrA.size();
  if (n != outVecArrA.size()) {
    throw ert_RangeError("%s: input and output vector arrays have different size ( %d != %d )", kAnalyzeSignature, n,
                         outVecArrA.size());
  }
  if (n <= 0) throw ert_RangeError("%s: cannot estimate mapping with %d examples", kAnalyzeSignature, n);
  eA.result = est_FloatLinEstResult(inVecArrA[0].size(), outVecArrA[0].size());
  // The methods read every vector with the first one's size. Centring
  // refuses a vector of another size itself (its sums are vector sums);
  // the caller's arrays are used as they stand only after this check.
  if (!centerA) {
    checkSameSizes(inVecArrA, "input");
    checkSameSizes(outVecArrA, "output");
  }
  if (centerA) {
    eA.inCopy = inVecArrA;
    eA.outCopy = outVecArrA;
    est_LinearEstimator::center(eA.inCopy, eA.outCopy, eA.result.inOffsetVecE, eA.result.outOffsetVecE);
    eA.in = &eA.inCopy;
    eA.out = &eA.outCopy;
  } else {
    eA.in = &inVecArrA;
    eA.out = &outVecArrA;
    eA.result.inOffsetVecE.fill(0.0f);
    eA.result.outOffsetVecE.fill(0.0f);
  }
}

// "<class> version = " and the version record in its own form ("1.00 " in
// text, an int32 in binary); a newer stored version is refused by the
// record's own check.
void writeVersionRecord(esm_OutStream& outA, const ebs_ClassId& classIdA) {
  if (est_internal::isText(outA)) {
    outA.write(classIdA.name);
    outA.write(" version = ");
  }
  ebs_Version(kVersion).write(outA);
  if (est_internal::isText(outA)) outA.newLine();
}

void readVersionRecord(esm_InStream& inA, const ebs_ClassId& classIdA) {
  if (est_internal::isText(inA)) {
    inA.expect(classIdA.name);
    inA.expect("version =");
  }
  ebs_Version(inA, ebs_Version(kVersion), classIdA);
}

}  // namespace

// ---- est_FloatLinEstResult ----

est_FloatLinEstResult::est_FloatLinEstResult(int32 inSizeA, int32 outSizeA) {
  inOffsetVecE.size(inSizeA);
  outOffsetVecE.size(outSizeA);
  matE.size(inSizeA, outSizeA);
}

est_FloatLinEstResult::est_FloatLinEstResult(const est_FloatLinEstResult& resultA)
    : ert_RefCounted(), ebs_Object(resultA) {
  operator=(resultA);
}

est_FloatLinEstResult::est_FloatLinEstResult(const ebs_Object& objectA) { operator=(objectA); }

est_FloatLinEstResult& est_FloatLinEstResult::operator=(const est_FloatLinEstResult& resultA) {
  if (this == &resultA) return *this;
  inOffsetVecE = resultA.inOffsetVecE;
  outOffsetVecE = resultA.outOffsetVecE;
  matE = resultA.matE;
  rankE = resultA.rankE;
  relSingularValueVecE = resultA.relSingularValueVecE;
  return *this;
}

ebs_Object& est_FloatLinEstResult::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) {
    if (const est_FloatLinEstResult* source = dynamic_cast<const est_FloatLinEstResult*>(&objectA)) {
      return operator=(*source);
    }
  }
  throw ert_Error("ebs_Object& est_FloatLinEstResult::operator=( const ebs_Object& objectA ): cannot assign class '%s'",
                  objectA.classId().name);
}

bool est_FloatLinEstResult::operator==(const est_FloatLinEstResult& resultA) const {
  return inOffsetVecE == resultA.inOffsetVecE && outOffsetVecE == resultA.outOffsetVecE && matE == resultA.matE;
}

bool est_FloatLinEstResult::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(classId())) return false;
  const est_FloatLinEstResult* other = dynamic_cast<const est_FloatLinEstResult*>(&objectA);
  return other != nullptr && operator==(*other);
}

const ebs_ClassId& est_FloatLinEstResult::classId() const { return est_classIdOf(est_CID_FloatLinEstResult); }

esm_OutStream& est_FloatLinEstResult::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  writeVersionRecord(outA, classId());
  writeField(outA, "in offset vector =  ", [&] { inOffsetVecE.write(outA); });
  writeField(outA, "out offset vector = ", [&] { outOffsetVecE.write(outA); });
  writeField(outA, "matrix =            ", [&] { matE.write(outA); });
  return outA;
}

esm_InStream& est_FloatLinEstResult::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  readVersionRecord(inA, classId());
  expectLabel(inA, "in offset vector =");
  inOffsetVecE.read(inA);
  expectLabel(inA, "out offset vector =");
  outOffsetVecE.read(inA);
  expectLabel(inA, "matrix =");
  matE.read(inA);
  return inA;
}

void est_FloatLinEstResult::free() {
  inOffsetVecE.free();
  outOffsetVecE.free();
  matE.free();
  relSingularValueVecE.free();
}

// ---- est_LinearEstimator ----

ebs_Object& est_LinearEstimator::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<est_LinearEstimator>(
      objectA, est_CID_LinearEstimator, "ebs_Object& est_LinearEstimator::operator=( const ebs_Object& objectA )",
      ": "));
}

bool est_LinearEstimator::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& est_LinearEstimator::classId() const { return est_classIdOf(est_CID_LinearEstimator); }

esm_OutStream& est_LinearEstimator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  writeVersionRecord(outA, classId());
  return outA;
}

esm_InStream& est_LinearEstimator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  readVersionRecord(inA, classId());
  return inA;
}

void est_LinearEstimator::center(ets_FloatVecArr& inVecArrA, ets_FloatVecArr& outVecArrA, ets_FloatVec& inMeanA,
                                 ets_FloatVec& outMeanA) {
  // The means are formed apart and handed out last: a mean that was a
  // vector of the arrays was zeroed before it was summed and subtracted
  // from itself, and one array given for both was reduced twice.
  ets_FloatVec inMean(inMeanA);
  ets_FloatVec outMean(outMeanA);
  inMean.fill(0.0f);
  outMean.fill(0.0f);
  for (int32 k = 0; k < inVecArrA.size(); ++k) inMean += inVecArrA[k];
  for (int32 k = 0; k < outVecArrA.size(); ++k) outMean += outVecArrA[k];
  // No examples have no mean to scale: 0 times 1 / 0 made both means NaN.
  if (inVecArrA.size() > 0) {
    float scale = 1.0f / static_cast<float>(inVecArrA.size());
    inMean *= scale;
    outMean *= scale;
    // Two arrays over one block of vectors (one a view of the other) are
    // one array too: each shared vector was reduced by both means.
    const bool oneArray = &inVecArrA == &outVecArrA ||
                          (inVecArrA.data == outVecArrA.data && inVecArrA.size() == outVecArrA.size());
    for (int32 k = inVecArrA.size() - 1; k >= 0; --k) {
      inVecArrA[k] -= inMean;
      if (k < outVecArrA.size() && !oneArray) outVecArrA[k] -= outMean;
    }
  }
  inMeanA = inMean;
  outMeanA = outMean;
}

est_FloatLinEstResult est_LinearEstimator::analyze(const ets_FloatVecArr& inVecArrA,
                                                   const ets_FloatVecArr& outVecArrA, bool centerA,
                                                   float toleranceA, int32 maxRankA) const {
  Examples e;
  start(inVecArrA, outVecArrA, centerA, e);
  const ets_FloatVecArr& in = *e.in;
  const ets_FloatVecArr& out = *e.out;
  est_FloatLinEstResult& result = e.result;
  int32 n = in.size();
  int32 inDim = in[0].size();
  int32 outDim = out[0].size();

  ets_FloatMat x(inDim, n);
  for (int32 k = 0; k < n; ++k) x[k] = in[k];
  ets_FloatMat u, v;
  ebs_FloatArr d;
  est_svd(x, u, d, v);

  ebs_FloatArr s(d);
  ebs_IntArr perm;
  perm.size(s.size());
  for (int32 i = 0; i < perm.size(); ++i) perm[i] = i;
  if (s.size() > 1) ebs_heapSortDescend(s, perm, 0, s.size() - 1);
  float largest = s.size() > 0 ? s[0] : 0.0f;

  // All-zero data have no largest singular value to relate to: their
  // relative values are 0 (no other value is defined). The count of values
  // used follows the rule as for any data: every 0 reaches the threshold 0.
  result.relSingularValueVecE.size(s.size());
  float inverse = largest > 0.0f ? 1.0f / largest : 0.0f;
  for (int32 i = 0; i < s.size(); ++i) result.relSingularValueVecE[i] = s[i] * inverse;
  // A largest value below about 3e-39 (data of that size) has a reciprocal
  // beyond float, which made every relative value infinite or NaN: they are
  // divided in double.
  if (std::isinf(inverse)) {
    for (int32 i = 0; i < s.size(); ++i) {
      result.relSingularValueVecE[i] = static_cast<float>(static_cast<double>(s[i]) / largest);
    }
  }

  float threshold = toleranceA * largest;
  int32 rank = 0;
  if (maxRankA > 0 && s.size() > 0 && !(s[0] < threshold)) {
    while (rank < maxRankA && rank < s.size() && s[rank] >= threshold) ++rank;
  }
  result.rankE = static_cast<float>(rank);
  for (int32 i = rank; i < s.size(); ++i) d[perm[i]] = 0.0f;

  ets_FloatVec b;
  b.size(n);
  for (int32 j = 0; j < outDim; ++j) {
    for (int32 k = 0; k < n; ++k) b[k] = out[k][j];
    result.matE[j] = est_solution(b, u, d, v, 1e-6f);
  }
  return result;
}

est_FloatLinEstResult est_LinearEstimator::analyze(const ets_FloatVecArr& inVecArrA,
                                                   const ets_FloatVecArr& outVecArrA, bool centerA,
                                                   bool* successPtrA) const {
  Examples e;
  start(inVecArrA, outVecArrA, centerA, e);
  const ets_FloatVecArr& in = *e.in;
  const ets_FloatVecArr& out = *e.out;
  est_FloatLinEstResult& result = e.result;
  int32 inDim = in[0].size();
  int32 outDim = out[0].size();
  result.rankE = static_cast<float>(inDim);

  ets_FloatMat c(inDim, inDim);
  c.fill(0.0f);
  for (int32 k = 0; k < in.size(); ++k) {
    const ets_FloatVec& xk = in[k];
    for (int32 i = 0; i < inDim; ++i) {
      for (int32 j = 0; j <= i; ++j) c[i][j] = c[i][j] + xk[j] * xk[i];
    }
  }
  for (int32 i = 0; i < inDim; ++i) {
    for (int32 j = 0; j < i; ++j) c[j][i] = c[i][j];
  }
  // The flag is the solves' report: with no output component no solve runs and the caller's
  // flag is left as it was.
  bool success = true;
  for (int32 j = 0; j < outDim; ++j) {
    ets_FloatVec r;
    r.size(inDim);
    r.fill(0.0f);
    for (int32 k = 0; k < in.size(); ++k) r += in[k] * out[k][j];
    ets_FloatVec w = c.solve(r, &success);
    if (!success) break;
    result.matE[j] = w;
  }
  if (successPtrA != nullptr && outDim > 0) *successPtrA = success;
  return result;
}
