// egc_AbsPyrTrf: image to egc_AbsPyrCueImg: every kernel's amplitude at the
// reduced size egc_FrqTrafo computes it in; interpolation is left to the
// reads (whole pixels, or 1/256 pixel with "sub pixel precision"). The
// parameters must be sorted and the image square with a power-of-two side
// of at least 8. Stores the parameters and the flag. Working storage is
// changed by the const transform: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_ABSPYRTRF_H_
#define KERNEL_COMMON_SRC_GABORCUE_ABSPYRTRF_H_

#include "Kernel/common/src/GaborCue/abspyrcueimg.h"
#include "Kernel/common/src/GaborCue/frqtrafo.h"
#include "Kernel/common/src/VisualCue/trafo.h"

class egc_AbsPyrTrf : public evc_Trafo {
 public:
  egc_AbsPyrTrf() {}
  egc_AbsPyrTrf(const egc_AbsPyrTrf& trafoA);
  explicit egc_AbsPyrTrf(const ebs_Object& objectA);
  ~egc_AbsPyrTrf() override {}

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

  virtual egc_AbsPyrTrf& operator=(const egc_AbsPyrTrf& trafoA);

  egc_GaborParam gaborParamE;
  bool subPixelE = false;
  mutable bool initializedE = false;

 private:
  mutable egc_FrqTrafo frqTrafoE;
  mutable eim_ComplexImage frqImageE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_ABSPYRTRF_H_
