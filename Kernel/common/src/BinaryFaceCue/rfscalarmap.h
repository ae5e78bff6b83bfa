// vfh_RFScalarMap: scores a float vector by reading it as a gray patch of the
// held rectangle feature's size (each value times 255, clamped to 0 .. 255,
// NaN to 255, rounded halves to even) and answering the feature's activity
// on the patch's integral image. A vector that is not the patch's size, an
// empty reference or one that holds no erf_Feature, and a patch of 0 or
// fewer pixels raise; reading refuses a reference that holds another class.
// The work images are members rewritten by the const map: one vector at a
// time per object. Equal to any scalar map.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_RFSCALARMAP_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_RFSCALARMAP_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class erf_Feature;

class vfh_RFScalarMap : public ets_ScalarMap {
 public:
  vfh_RFScalarMap() {}
  VFH_COMMON_DECLARATIONS(vfh_RFScalarMap, ets_ScalarMap);
  ~vfh_RFScalarMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(const ets_FloatVec& vecA) const override;
  virtual vfh_RFScalarMap& operator=(const vfh_RFScalarMap& mapA);

  ebs_ObjectRef featureE;  // an erf_Feature

 private:
  mutable eim_ByteImage workImageE;
  mutable eim_IntImage workIntImageE;
};

namespace vfh_internal {

// The feature a reference holds; empty or another class is refused.
const erf_Feature& featureOf(const ebs_ObjectRef& refA, const char* signatureA);

}  // namespace vfh_internal

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_RFSCALARMAP_H_
