// egc_APhPyrTrf: image to egc_APhPyrCueImg through the frequency domain.
// Each kernel's response stays at the reduced size egc_FrqTrafo computes it
// in; only the carrier of its k offset is added back at the sampled pixels
// (phaseCorrection), interpolation is left to the reads. The parameters
// must be sorted and the image square with a power-of-two side of at least
// 8. Only the parameters are stored. Working storage is changed by the const
// transform: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHPYRTRF_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHPYRTRF_H_

#include "Kernel/common/src/GaborCue/aphpyrcueimg.h"
#include "Kernel/common/src/GaborCue/frqtrafo.h"
#include "Kernel/common/src/VisualCue/trafo.h"

class egc_APhPyrTrf : public evc_Trafo {
 public:
  egc_APhPyrTrf() {}
  egc_APhPyrTrf(const egc_APhPyrTrf& trafoA);
  explicit egc_APhPyrTrf(const ebs_Object& objectA);
  ~egc_APhPyrTrf() override {}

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

  virtual egc_APhPyrTrf& operator=(const egc_APhPyrTrf& trafoA);

  // Adds the carrier of kOffsetA (radians per full-resolution pixel) to a
  // reduced response of an image fullWidthA wide.
  static void phaseCorrection(eim_AbsPhaseImage& imageA, const ets_Float2DVec& kOffsetA, int32 fullWidthA);

  egc_GaborParam gaborParamE;
  mutable bool initializedE = false;

 private:
  mutable egc_FrqTrafo frqTrafoE;
  mutable eim_ComplexImage frqImageE;
  mutable ets_Float2DVecArr kOffsetArrE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHPYRTRF_H_
