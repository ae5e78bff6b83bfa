// vcf_WaveFeature, the staged colour feature of wave atoms: each stage adds
// its atoms' activities to the running activity, rejects below the stage's
// rejection threshold and accepts early above its acceptance threshold.
// Rolled and mirrored in quarter turns to serve other poses.
// Reading refuses what would take the stage loop past its arrays or tables
// (negative stage sizes, more atoms than the stream holds, active stages
// above the stage count, fewer rejection or acceptance thresholds than
// stages, a negative cell count, atoms outside the patch or whose Gaussian
// indices leave the table); a refused read leaves no stage active. A
// feature filled by hand keeps the same layout.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_WAVEFEATURE_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_WAVEFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/ColorCascade/feature.h"
#include "Kernel/common/src/ColorCascade/specs.h"
#include "Kernel/common/src/ColorCascade/wavedata.h"

class vcf_WaveFeature : public vcf_Feature {
 public:
  vcf_WaveFeature() {}
  VCF_COMMON_DECLS(vcf_WaveFeature);
  ~vcf_WaveFeature() override {}
  void free() override {}
  vcf_Feature& operator=(const vcf_Feature& featureA) override;
  virtual vcf_WaveFeature& operator=(const vcf_WaveFeature& featureA);

  void init();

  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  int32 atoms() const override { return waveDataArrE.size(); }
  int32 stages() const override { return stageSizeArrE.size(); }
  int32 activeStages() const override { return activeStagesE; }
  const vcf_Specs& specs() const override { return specsE; }
  void specs(const vcf_Specs& specsA) override { specsE = specsA; }
  void activeStages(int32 stagesA) override;
  void resetActiveStages() override { activeStagesE = stages(); }
  void checkIntegrity() const override;
  float activity(const vcf_Patch& patchA) const override;
  int32 evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA) const override;
  using vcf_Feature::evaluate;
  void roll(float angleA) override;
  void mirror(float angleA) override;

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  float minVarianceE = 0.0f;
  int32 colsE = 0;
  ebs_ShortArr stageSizeArrE;
  ebs_FloatArr rejThrArrE;
  ebs_FloatArr accThrArrE;
  ebs_FloatArr fprArrE;
  vcf_Specs specsE;
  int32 activeStagesE = 0;
  ert_TmplArr<vcf_WaveData> waveDataArrE;

 private:
  // The stored form into this object as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  float meanFactor() const { return static_cast<float>(1.0 / (static_cast<double>(colsE) * colsE)); }
  void quarterTurn(int32 directionA);
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_WAVEFEATURE_H_
