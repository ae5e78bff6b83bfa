// egc_GaborParam: one family of Gabor kernels, each a wave vector k, a width
// sigma and a precision, in level-major order (index = level * directions +
// direction, level 0 the largest |k| when factor <= 1). The compact form
// keeps the six numbers init built the family from; the explicit form only
// the per-kernel arrays, which both forms fill. |k| of every kernel is kept
// beside k. Stored data is outside input: negative levels or directions, or
// more than egc_kMaxGaborKernels (4096) kernels, are refused by init and by
// read (also in explicit form), explicit arrays of different sizes are
// refused on read, and kernel() checks its index. A plain value: one writer at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_GABORPARAM_H_
#define KERNEL_COMMON_SRC_GABORCUE_GABORPARAM_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

// The largest family init builds: far beyond any real family (tens of
// kernels), small enough that a damaged stored count cannot allocate much.
const int32 egc_kMaxGaborKernels = 4096;

class egc_GaborParam : public ebs_Object {
 public:
  egc_GaborParam() {}
  egc_GaborParam(const egc_GaborParam& paramA);
  explicit egc_GaborParam(const ebs_Object& objectA);
  ~egc_GaborParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  virtual egc_GaborParam& operator=(const egc_GaborParam& paramA);
  virtual bool equalsIgnoringPrecision(const ebs_Object& objectA) const;

  void init(int32 levelsA, int32 directionsA, double maximumA, double factorA, double sigmaA, double precisionA);
  void kernel(int32 indexA, const ets_Float2DVec& kA, float sigmaA, float precisionA);
  int32 size() const { return kArrE.size(); }

  // The end of the kernels left when the last skipHighLevelsA levels are
  // dropped, and the first kernel left when the first ones are; both need a
  // sorted set.
  int32 lowLevelEndIndex(int32 skipHighLevelsA) const;
  int32 highLevelBeginIndex(int32 skipHighLevelsA) const;
  void convertToCompact();

  ets_Float2DVecArr kArrE;
  ebs_FloatArr sigmaArrE;
  ebs_FloatArr precisionArrE;
  bool compactE = false;
  bool sortedE = false;
  int32 levelsE = 0;
  int32 directionsE = 0;
  float maximumE = 0.0f;
  float factorE = 0.0f;
  float sigmaE = 0.0f;
  float precisionE = 0.0f;
  ebs_FloatArr kNormArrE;  // |k| of each kernel, never stored

 private:
  bool equals(const ebs_Object& objectA, bool withPrecisionA) const;
  void updateNorms();
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_GABORPARAM_H_
