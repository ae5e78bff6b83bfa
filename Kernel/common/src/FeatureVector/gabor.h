// vfv_Gabor: one complex Gabor response of a gray image at a sub-pixel
// position for any wave vector, envelope width and window precision, in
// fixed point: 16-bit sine and Gaussian tables (built once by initTables),
// a separable envelope of column and row weights, the window's mean
// subtracted. Stored forms hold the tag and version only; copies are fresh
// banks that are not ready. Accumulators are 64-bit and the phase sum wraps
// in 32 bits; a zero or non-finite wave vector, width or position, and a
// window radius that is not a positive finite number, give (0, 0). The
// tables and scratch weights are working state: one thread per bank.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_GABOR_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_GABOR_H_

#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class vfv_Gabor : public ebs_Object {
 public:
  vfv_Gabor() {}
  vfv_Gabor(const vfv_Gabor&) : ert_RefCounted(), ebs_Object() {}
  explicit vfv_Gabor(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_Gabor() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;
  virtual vfv_Gabor& operator=(const vfv_Gabor&) { return *this; }

  // Only clears the ready flag.
  void init() { tablesReadyE = false; }
  void initTables() const;
  bool tablesReady() const { return tablesReadyE; }
  // Needs initTables first.
  ebs_Complex response(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                       float sigmaA, float logPrecA) const;

  const ebs_ShortArr& sinTable() const { return sinTableE; }
  const ebs_ShortArr& gaussTable() const { return gaussTableE; }

 private:
  mutable ebs_ShortArr sinTableE;
  mutable ebs_ShortArr gaussTableE;
  mutable ebs_ShortArr colWeightE;
  mutable ebs_ShortArr rowWeightE;
  mutable bool tablesReadyE = false;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_GABOR_H_
