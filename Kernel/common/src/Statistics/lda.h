// est_LDA, Fisher's linear discriminant analysis: from vectors sorted into
// classes it keeps the class sizes and means, the mean of the class means,
// the within-class scatter Sw (pooled, normalised by the total count) and
// the between-class scatter Sb (each class weighted by its share, centred on
// the unweighted mean of means), and all d solutions of Sb v = l Sw v with
// v^T Sw v = 1, as rows sorted by descending eigenvalue. analyze refuses an
// empty collection, an element that is no ets_FloatVecArr, a class without
// vectors and a vector of another size than the first (with the vector
// sum's size error) before anything changes; a singular Sw (an eigenvalue
// of 0 or below, or scatters beyond the float range) has no finite
// solution: the scatters are kept, the directions and eigenvalues left
// empty, and analyze answers false. Not locked.
#ifndef KERNEL_COMMON_SRC_STATISTICS_LDA_H_
#define KERNEL_COMMON_SRC_STATISTICS_LDA_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

class est_LDA : public ebs_Object {
 public:
  est_LDA() {}
  est_LDA(const est_LDA& ldaA);
  explicit est_LDA(const ebs_Object& objectA);
  ~est_LDA() override {}

  void init() {}
  virtual est_LDA& operator=(const est_LDA& ldaA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  // One ets_FloatVecArr of samples per class; true when done, false for a
  // singular Sw.
  bool analyze(const ebs_ObjectCollection& classArrA);

  ebs_IntArr sizeArrE;
  ets_FloatVec avgE;
  ets_FloatVecArr avgArrE;
  ets_FloatMat sbMatE;
  ets_FloatMat swMatE;
  ets_FloatMat eigenVectorMatE;
  ebs_FloatArr eigenValueArrE;
};

#endif  // KERNEL_COMMON_SRC_STATISTICS_LDA_H_
