// egc_AbsHomTrf: image to egc_AbsHomCueImg through the frequency domain,
// amplitudes only: each kernel's modulus at its reduced block size, brought
// to full resolution bilinearly (periodic borders), then every jet
// normalised to unit length; the amplitudes equal those of the
// amplitude-and-phase transform. The image must be square with a
// power-of-two side of at least 8. Only the parameters are stored. Working
// storage is changed by the const transform: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_ABSHOMTRF_H_
#define KERNEL_COMMON_SRC_GABORCUE_ABSHOMTRF_H_

#include "Kernel/common/src/GaborCue/abshomcueimg.h"
#include "Kernel/common/src/GaborCue/frqtrafo.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/VisualCue/trafo.h"

class egc_AbsHomTrf : public evc_Trafo {
 public:
  egc_AbsHomTrf() {}
  egc_AbsHomTrf(const egc_AbsHomTrf& trafoA);
  explicit egc_AbsHomTrf(const ebs_Object& objectA);
  ~egc_AbsHomTrf() override {}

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

  virtual egc_AbsHomTrf& operator=(const egc_AbsHomTrf& trafoA);

  static void upsampleAlign(int32 kernelA, const eim_FloatImage& rawImageA, egc_AbsHomCueImg& cueImgA);
  void normalizeCues(egc_AbsHomCueImg& cueImgA) const;

  egc_GaborParam gaborParamE;
  mutable bool initializedE = false;

 private:
  mutable egc_FrqTrafo frqTrafoE;
  mutable eim_ComplexImage frqImageE;
  mutable eim_FloatImage rawImageE;
  mutable ebs_FloatArr workArrE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_ABSHOMTRF_H_
