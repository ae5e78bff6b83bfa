// egc_APhSpcTrf: the transform that hands an 8-bit image and its Gabor
// parameters to a spatial-domain jet image, which convolves later at the
// requested points. Holds only the parameters (stored under "gabor
// param"). Another cue image class or a non-8-bit image raises ert_Error.
// Read-only in use: several callers may share it with different images.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHSPCTRF_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHSPCTRF_H_

#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/VisualCue/trafo.h"

class egc_APhSpcTrf : public evc_Trafo {
 public:
  egc_APhSpcTrf() {}
  egc_APhSpcTrf(const egc_APhSpcTrf& trafoA);
  explicit egc_APhSpcTrf(const ebs_Object& objectA);
  ~egc_APhSpcTrf() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Trafo& operator=(const evc_Trafo& trafoA) override;
  bool isEquivalent(const evc_Trafo& trafoA) const override;
  const ebs_ClassId& cueImageClassId() const override;
  using evc_Trafo::transform;
  evc_CueImage& transform(const eim_Image& imageA, evc_CueImage& outCueImageA) const override;

  virtual egc_APhSpcTrf& operator=(const egc_APhSpcTrf& trafoA);

  egc_GaborParam gaborParamE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHSPCTRF_H_
