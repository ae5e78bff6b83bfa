// erf_CascadeFeature (a scan feature) and erf_LocalCascadeFeature (its
// reduced form for local features): ordered stages, each any erf_Feature
// with a threshold of its own, evaluated one after the other at one
// position; the first stage whose margin (activity minus threshold) is not
// >= 0 ends the evaluation with (sum of the margins so far - N) / 2N,
// passing every stage gives half the mean margin, an empty cascade 1. The
// factor 1/N is refreshed by read, assignment and add only: a cascade cut
// back with size keeps the factor of the longer one. Stored stages must
// hold features and the threshold and slp arrays match the stages; nested
// cascades are read under the stream's nesting bound. The cascade keeps no
// state of its own while evaluating; its stages decide about threads. Any
// two cascades compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_CASCADE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_CASCADE_H_

#include "Kernel/common/src/RectangleFeature/scanfeature.h"
#include "Kernel/common/src/RectangleFeature/stages_internal.h"

class erf_CascadeFeature : public erf_ScanFeature, public erf_internal::ScanFrame {
 public:
  erf_CascadeFeature() {}
  erf_CascadeFeature(const erf_CascadeFeature& featureA);
  explicit erf_CascadeFeature(const ebs_Object& objectA);
  ~erf_CascadeFeature() override {}

  // Patch size and factor to 0.
  void init();
  // A cascade, or a tree converted along its root's chain of upper nodes.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Versions 1.00 to 1.02; a failed read leaves the cascade as it was.
  esm_InStream& read(esm_InStream& inA) override;
  // Empties stages, thresholds, slp values and the reference data; the
  // patch size, scan parameters and factor stay.
  void free() override;

  using erf_ScanFeature::operator=;
  const ege_Cluster2D& refCluster() const override { return refClusterE; }
  const ebs_IntArr& refIdArr() const override { return refIdArrE; }
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  void paint(eim_FloatImage& imageA) const override;
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const override;
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override;
  using erf_ScanFeature::activity;
  erf_ScanFeature& operator=(const erf_ScanFeature& featureA) override;
  const erf_ScanParam& preferredScanParam() const override { return preferredScanParamE; }
  virtual erf_CascadeFeature& operator=(const erf_CascadeFeature& featureA);

  void add(const erf_Feature& featureA, float thrA, float slpA);
  void size(int32 sizeA);
  int32 size() const { return stagesE.count(); }
  const erf_Feature& stage(int32 indexA) const {
    return stagesE.checkedStage(indexA, "const erf_Feature& erf_CascadeFeature::stage( int32 indexA ) const");
  }
  const ebs_FloatArr& thrArr() const { return stagesE.thrArrE; }
  const ebs_FloatArr& slpArr() const { return slpArrE; }
  float factor() const { return stagesE.factorE; }

 private:
  erf_internal::Stages stagesE;
  ebs_FloatArr slpArrE;
};

class erf_LocalCascadeFeature : public erf_Feature {
 public:
  erf_LocalCascadeFeature() {}
  erf_LocalCascadeFeature(const erf_LocalCascadeFeature& featureA);
  explicit erf_LocalCascadeFeature(const ebs_Object& objectA);
  ~erf_LocalCascadeFeature() override {}

  void init();
  // Local cascades only (a cascade is refused).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  erf_Feature& operator=(const erf_Feature& featureA) override;
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  void paint(eim_FloatImage& imageA) const override;
  float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const override;
  using erf_Feature::activity;
  virtual erf_LocalCascadeFeature& operator=(const erf_LocalCascadeFeature& featureA);

  void add(const erf_Feature& featureA, float thrA);
  void size(int32 sizeA);
  int32 size() const { return stagesE.count(); }
  const erf_Feature& stage(int32 indexA) const {
    return stagesE.checkedStage(indexA, "const erf_Feature& erf_LocalCascadeFeature::stage( int32 indexA ) const");
  }
  const ebs_FloatArr& thrArr() const { return stagesE.thrArrE; }
  float factor() const { return stagesE.factorE; }
  // The stages as a chain of nodes into rootA (the local tree's conversion).
  void toChain(erf_NodeFeature& rootA, const char* sigA) const { stagesE.toChain(rootA, sigA); }

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;

 private:
  erf_internal::Stages stagesE;
};

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_CASCADE_H_
