// egc_TrainDataParam: the stored record that describes training data for a
// net graph training (image size, two transform types, a basis-function
// type, a scale factor, Gabor parameters). Carried, stored and compared; no
// computation reads it. Type numbers from a binary stream are taken as they
// are (a text write of a number that names no type raises). A plain value.
#ifndef KERNEL_COMMON_SRC_GABORCUE_TRAINDATAPARAM_H_
#define KERNEL_COMMON_SRC_GABORCUE_TRAINDATAPARAM_H_

#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Tensor/alttype.h"

class egc_TrainDataParam : public ebs_Object {
 public:
  egc_TrainDataParam() {}
  egc_TrainDataParam(const egc_TrainDataParam& paramA);
  explicit egc_TrainDataParam(const ebs_Object& objectA);
  ~egc_TrainDataParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  virtual egc_TrainDataParam& operator=(const egc_TrainDataParam& paramA);

  // The six plain fields back to their defaults; the Gabor parameters stay.
  void init();

  int32 imageWidthE = 128;
  int32 imageHeightE = 128;
  ets_AltType gtAltTypeE = ets_RIGID_MIRROR;
  ets_AltType pgAltTypeE = ets_RIGID_MIRROR;
  ege_RBFType pgRbfTypeE = ege_RBF_LINEAR;
  float scaleFactorE = 1.0f;
  egc_GaborParam gaborParamE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_TRAINDATAPARAM_H_
