// est_ICA, independent component analysis: the samples are centred and
// whitened by principal component analysis (optionally keeping the leading
// axes only), then a symmetric fixed-point iteration with a cube, tanh or
// Gaussian contrast looks for orthonormal directions of maximal
// non-Gaussianity in the whitened space. The result icaBasisMatE maps a
// centred vector to its components; without convergence (or when not asked
// for) it is the whitening matrix. analyzeRandomSubSpace runs the same on a
// random choice of whitened axes drawn with the caller's random state.
//
// Only the six parameters are stored, assigned and cloned; results live in
// the object until the next analysis. Each try of the iteration starts from
// the calendar clock in whole seconds: tries in the same second start alike.
// The clock is the object's (setClock), so callers and tests can fix it; it
// is not copied. Data with fewer than two samples or of unequal sizes, and
// subspaces the draw cannot fill (more rows than max(d - 2, 1), or a kept
// whitening without d full rows), are refused before anything changes; the
// iteration refuses more components than kept axes and more than 1,000,000
// iterations in all (per try times tries). Not locked: one thread per
// object.
#ifndef KERNEL_COMMON_SRC_STATISTICS_ICA_H_
#define KERNEL_COMMON_SRC_STATISTICS_ICA_H_

#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

// Seconds of the calendar clock (only the low 16 bits are used).
typedef int64 (*est_CalendarClock)();

class est_ICA : public ebs_Object {
 public:
  est_ICA() {}
  est_ICA(const est_ICA& icaA);
  explicit est_ICA(const ebs_Object& objectA);
  ~est_ICA() override {}

  // The six parameters back to their defaults; results stay.
  void init();
  virtual est_ICA& operator=(const est_ICA& icaA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  // The platform clock by default; null restores it.
  void setClock(est_CalendarClock clockA);

  void analyze(const ets_FloatVecArr& dataA, int32& iterationsA, float& deviationA, bool icaA);
  void analyzeRandomSubSpace(const ets_FloatVecArr& dataA, int32& iterationsA, float& deviationA, float& seedA,
                             bool icaA);
  void whiten(const ets_FloatVecArr& dataA);
  void principalComponents(const ets_FloatVecArr& dataA, ets_FloatVec& avgVecA, ets_FloatVec& eigenValueVecA,
                           ets_FloatMat& eigenVectorMatA) const;
  // The iteration on whiteDataMatE into unmixMatE; true when a try converged.
  bool fixedPointICA(int32& iterationsA, float& deviationA);

  // Classical Gram-Schmidt of the columns; inA may be outA.
  static void orthonormalizeColumns(const ets_FloatMat& inA, ets_FloatMat& outA);
  // outA = A (A^T A)^(-1/2); inA may be outA.
  static void decorrelateColumns(const ets_FloatMat& inA, ets_FloatMat& outA);

  int32 basisRetainedE = -1;
  int32 icaCountE = -1;
  int32 methodE = 1;
  int32 maxIterationsE = 500;
  int32 maxTriesE = 5;
  float epsilonE = 0.0001f;
  bool whitenedE = false;
  ets_FloatVec avgVecE;
  ets_FloatVec eigenValueVecE;
  ets_FloatMat eigenVectorMatE;
  ets_FloatMat whitenMatE;
  ets_FloatMat whiteDataMatE;
  ets_FloatMat unmixMatE;
  ets_FloatMat icaBasisMatE;

 private:
  // rowsA rows: more than the whitening has makes the column assignment fail.
  void whitenSamples(const ets_FloatVecArr& dataA, int32 rowsA);
  void setBasis(bool icaA, int32& iterationsA, float& deviationA, const char* warningA);

  est_CalendarClock clockE = nullptr;
};

#endif  // KERNEL_COMMON_SRC_STATISTICS_ICA_H_
