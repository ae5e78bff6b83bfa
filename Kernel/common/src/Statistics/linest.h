// Linear estimation: est_FloatLinEstResult, an affine map out = outOffset +
// M ( in - inOffset ) with the estimation's diagnostics (rank used, relative
// singular values; neither stored nor compared), and est_LinearEstimator,
// which fits it to example pairs by least squares, one output component at
// a time: by a truncated SVD of the (optionally centred) input data, or by
// the normal equations. Example arrays of different counts, no examples, or
// vectors of another size than the first of their array raise before
// anything is computed (when centring, the vector sum of the centring
// raises its size error). All-zero input data use every (zero)
// singular value up to the rank limit and give zero relative singular values
// and a zero matrix. Neither class is locked.
#ifndef KERNEL_COMMON_SRC_STATISTICS_LINEST_H_
#define KERNEL_COMMON_SRC_STATISTICS_LINEST_H_

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Statistics/statisticslib.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

class est_FloatLinEstResult : public ebs_Object {
 public:
  est_FloatLinEstResult() {}
  // Offsets and a outSizeA x inSizeA matrix, values not set.
  est_FloatLinEstResult(int32 inSizeA, int32 outSizeA);
  est_FloatLinEstResult(const est_FloatLinEstResult& resultA);
  explicit est_FloatLinEstResult(const ebs_Object& objectA);
  ~est_FloatLinEstResult() override {}

  est_FloatLinEstResult& operator=(const est_FloatLinEstResult& resultA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Offsets and matrix within the float arrays' tolerance; the diagnostics
  // are not compared.
  bool operator==(const est_FloatLinEstResult& resultA) const;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Empties offsets, matrix and relative singular values; the rank stays.
  void free() override;

  ets_FloatVec inOffsetVecE;
  ets_FloatVec outOffsetVecE;
  ets_FloatMat matE;
  float rankE = 0.0f;
  ets_FloatVec relSingularValueVecE;
};

inline const ebs_ClassId& est_statisticsClassAt(int32 classIdA) {
  return est_classIdOf(static_cast<uint32>(classIdA));
}
typedef ebs_TypedObjectPtr<est_FloatLinEstResult, est_CID_FloatLinEstResult, est_statisticsClassAt>
    est_FloatLinEstResultPtr;

class est_LinearEstimator : public ebs_Object {
 public:
  est_LinearEstimator() {}
  est_LinearEstimator(const est_LinearEstimator& estA) : ert_RefCounted(), ebs_Object(estA) {}
  explicit est_LinearEstimator(const ebs_Object& objectA) { operator=(objectA); }
  ~est_LinearEstimator() override {}

  est_LinearEstimator& operator=(const est_LinearEstimator&) { return *this; }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // Truncated SVD: singular values below toleranceA times the largest are
  // dropped, at most maxRankA kept.
  est_FloatLinEstResult analyze(const ets_FloatVecArr& inVecArrA, const ets_FloatVecArr& outVecArrA, bool centerA,
                                float toleranceA, int32 maxRankA) const;
  // Normal equations; *successPtrA turns false at the first singular solve
  // (rows from there on are not computed).
  est_FloatLinEstResult analyze(const ets_FloatVecArr& inVecArrA, const ets_FloatVecArr& outVecArrA, bool centerA,
                                bool* successPtrA) const;
  // Centres both arrays in place; the means must already have the vectors'
  // sizes.
  static void center(ets_FloatVecArr& inVecArrA, ets_FloatVecArr& outVecArrA, ets_FloatVec& inMeanA,
                     ets_FloatVec& outMeanA);
};

typedef ebs_TypedObjectPtr<est_LinearEstimator, est_CID_LinearEstimator, est_statisticsClassAt>
    est_LinearEstimatorPtr;

#endif  // KERNEL_COMMON_SRC_STATISTICS_LINEST_H_
