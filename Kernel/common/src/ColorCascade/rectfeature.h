// vcf_RectFeature, the staged colour feature of rectangle atoms: it
// normalises the window by the deviation of its luma (rejecting windows
// whose variance lies below the minimum) into an integer norm, then adds
// each stage's integer atom contributions to the running activity and
// rejects below the stage's threshold; no early acceptance. Callers that
// know the window's inverse deviation pass it and skip the variance test.
// Reading refuses what would take the stage loops past their arrays
// (negative stage sizes, more atoms than the stream holds, active stages
// above the stage count, fewer thresholds than stages, atoms outside the
// patch or of no shape); a refused read leaves no stage active. A feature
// filled by hand keeps the same layout.
// The norm is 0 for a variance that is not positive or not finite, and a
// caller's norm saturates, instead of an undefined conversion.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_RECTFEATURE_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_RECTFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/ColorCascade/feature.h"
#include "Kernel/common/src/ColorCascade/rectdata.h"
#include "Kernel/common/src/ColorCascade/specs.h"

class vcf_RectFeature : public vcf_Feature {
 public:
  vcf_RectFeature() {}
  VCF_COMMON_DECLS(vcf_RectFeature);
  ~vcf_RectFeature() override {}
  void free() override {}
  vcf_Feature& operator=(const vcf_Feature& featureA) override;
  virtual vcf_RectFeature& operator=(const vcf_RectFeature& featureA);

  void init();

  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  int32 atoms() const override { return rectDataArrE.size(); }
  int32 stages() const override { return stageSizeArrE.size(); }
  int32 activeStages() const override { return activeStagesE; }
  const vcf_Specs& specs() const override { return specsE; }
  void specs(const vcf_Specs& specsA) override { specsE = specsA; }
  void activeStages(int32 stagesA) override;
  void resetActiveStages() override { activeStagesE = stages(); }
  void checkIntegrity() const override;
  float activity(const vcf_Patch& patchA) const override;
  int32 evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA) const override;
  int32 evaluate(const vcf_Patch& patchA) const override;
  int32 evaluate(const vcf_Patch& patchA, float normA) const override;
  int32 evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA, float normA) const override;
  void roll(float angleA) override;
  void mirror(float angleA) override;

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  float invAreaE = 0.0f;
  float minVarianceE = 0.0f;
  ebs_ShortArr stageSizeArrE;
  ebs_FloatArr rejThrArrE;
  ebs_FloatArr fprArrE;
  vcf_Specs specsE;
  int32 activeStagesE = 0;
  ert_TmplArr<vcf_RectData> rectDataArrE;

 private:
  // The stored form into this object as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  // The window's luma variance and whether it passes (v >= minVariance).
  float variance(const vcf_Patch& patchA) const;
  // The running activity after stage sA, from aA.
  float stage(const vcf_Patch& patchA, int32 normA, const vcf_RectData*& atomA, int32 sA, float aA) const;
  int32 intoOpinion(const vcf_Patch& patchA, int32 normA, vcf_Opinion& opinionA) const;
  int32 plain(const vcf_Patch& patchA, int32 normA) const;
  void quarterTurn(int32 directionA);
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_RECTFEATURE_H_
