// egc_APhHomTrf: image to egc_APhHomCueImg through the frequency domain. Each
// kernel's response comes from egc_FrqTrafo at its reduced block size and is
// brought back to full resolution (bilinear amplitudes, phases interpolated
// along their shortest wrapped differences, the kernel's carrier re-added);
// then every jet is normalised to unit amplitude energy. A full-size block
// whose k offset holds only a float residue is treated as shrink factor 1
// (carrier re-added). The image must be square with a power-of-two side of
// at least 8. Only the parameters are stored. Working storage is changed by
// the const transform: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHHOMTRF_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHHOMTRF_H_

#include "Kernel/common/src/GaborCue/aphhomcueimg.h"
#include "Kernel/common/src/GaborCue/frqtrafo.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/VisualCue/trafo.h"

class egc_APhHomTrf : public evc_Trafo {
 public:
  egc_APhHomTrf() {}
  egc_APhHomTrf(const egc_APhHomTrf& trafoA);
  explicit egc_APhHomTrf(const ebs_Object& objectA);
  ~egc_APhHomTrf() override {}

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

  virtual egc_APhHomTrf& operator=(const egc_APhHomTrf& trafoA);

  // Kernel kernelA of every jet of cueImgA from its reduced response.
  void upsampleAlign(int32 kernelA, const eim_AbsPhaseImage& rawImageA, const ets_Float2DVec& kOffsetA,
                     egc_APhHomCueImg& cueImgA) const;
  // Kernel-major rows into jets, each normalised.
  void normalizeCues(egc_APhHomCueImg& cueImgA) const;

  egc_GaborParam gaborParamE;
  mutable bool initializedE = false;

 private:
  mutable egc_FrqTrafo frqTrafoE;
  mutable eim_ComplexImage frqImageE;
  mutable eim_AbsPhaseImage rawImageE;
  mutable ebs_AbsPhaseArr rowBufferE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHHOMTRF_H_
