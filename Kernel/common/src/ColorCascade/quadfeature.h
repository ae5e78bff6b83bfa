// vcf_QuadFeature, the staged colour feature of quad atoms: each stage adds
// its quads' activities to the running activity and rejects the patch when
// it falls below the stage's threshold; no early acceptance. Rolled and
// mirrored in quarter turns to serve other poses.
// Reading refuses what would take the stage loop past its arrays (negative
// stage sizes, more atoms than the stream holds, active stages above the
// stage count, fewer thresholds than stages, atoms outside the patch), so the
// loop itself checks nothing; a refused read leaves no stage active. A feature filled by hand must keep the same
// layout: atom count = sum of the stage sizes, a threshold per stage,
// active stages <= stages.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_QUADFEATURE_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_QUADFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/ColorCascade/feature.h"
#include "Kernel/common/src/ColorCascade/quaddata.h"
#include "Kernel/common/src/ColorCascade/specs.h"

class vcf_QuadFeature : public vcf_Feature {
 public:
  vcf_QuadFeature() {}
  VCF_COMMON_DECLS(vcf_QuadFeature);
  ~vcf_QuadFeature() override {}
  void free() override {}
  vcf_Feature& operator=(const vcf_Feature& featureA) override;
  virtual vcf_QuadFeature& operator=(const vcf_QuadFeature& featureA);

  void init();

  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  int32 atoms() const override { return quadDataArrE.size(); }
  int32 stages() const override { return stageSizeArrE.size(); }
  int32 activeStages() const override { return activeStagesE; }
  const vcf_Specs& specs() const override { return specsE; }
  void specs(const vcf_Specs& specsA) override { specsE = specsA; }
  // The smaller of stagesA and stages(); a negative count is kept (no stage
  // runs and every evaluation rejects).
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
  ebs_ShortArr stageSizeArrE;
  ebs_FloatArr rejThrArrE;
  ebs_FloatArr fprArrE;
  vcf_Specs specsE;
  int32 activeStagesE = 0;
  ert_TmplArr<vcf_QuadData> quadDataArrE;

 private:
  // The stored form into this object as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  void quarterTurn(int32 directionA);
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_QUADFEATURE_H_
