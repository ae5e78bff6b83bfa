// vpf_RectFeature: the editable, stored rectangle feature. Each term sums
// weighted pixel rectangles of a summed-area table (four int16 corner
// indices into a table of row width W + 1: top-left, top-right, bottom-left,
// bottom-right), scales by the window's inverse deviation, subtracts its
// threshold, rounds (halves to even, int16) into its activity table and adds
// the entry; an optional cascade of rejection values (> -1e20 ends a stage)
// rejects early with -1 / (k + 1). read refuses stored forms whose counts,
// sizes or indices do not fit the patch, so evaluations never leave the
// table the caller's window covers, and cascades without a stage end. Evaluations fill mutable caches (corner
// offsets per row width, stage sizes, a scratch table): one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_RECTFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_RECTFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

// The summed-area table of a widthA x heightA region of bytes whose rows are
// strideA apart: (widthA + 1) x (heightA + 1) cells, first row and column 0,
// sums modulo 2^32.
void vpf_integralPatch(const uint8* pixelsA, int32 strideA, int32 widthA, int32 heightA, uint32* tableA);

class vpf_RectFeature : public vpf_Feature {
 public:
  vpf_RectFeature() {}
  vpf_RectFeature(const vpf_RectFeature& featureA) : ert_RefCounted(), vpf_Feature() { operator=(featureA); }
  explicit vpf_RectFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_RectFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vpf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vpf_Feature& operator=(const vpf_Feature& featureA) override {
    operator=(static_cast<const ebs_Object&>(featureA));
    return *this;
  }
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }
  float activity(const uint32* iPatchA, int32 iWidthA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  void rotateRight90() override;
  void rotateLeft90() override;
  void mirrorX() override;
  void mirrorY() override;
  virtual vpf_RectFeature& operator=(const vpf_RectFeature& featureA);
  // On the window's own table (row width W + 1, as vpf_integralPatch builds
  // it); a cascade here rejects term by term.
  virtual float activity(const uint32* intPatchA, float invDevA) const;

  int32 size() const { return cntArrE.size(); }
  // Appends a term of rectsA rectangles. Refused, with nothing changed, when
  // the arrays do not fit rectsA and tblSizeE, when a corner lies outside
  // the patch table or out of corner order, or when the feature has a
  // cascade (the new term would have no rejection value).
  void add(int32 rectsA, ebs_ShortArr idxArrA, ebs_FloatArr wgtArrA, ebs_FloatArr actArrA, float thrA);
  // Removes term indexA with its rejection value.
  void remove(int32 indexA);
  void subFeature(const vpf_RectFeature& featueA, int32 sizeA);
  void singleFeature(const vpf_RectFeature& featueA, int32 indexA);
  // Refused when the terms already held would not fit the new sizes; a
  // feature without terms takes any.
  void setup(int32 patchWidthA, int32 patchHeightA, int32 tblSizeA);

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  int32 tblSizeE = 0;
  ebs_ShortArr idxArrE;
  ebs_ShortArr cntArrE;
  ebs_FloatArr wgtArrE;
  ebs_FloatArr thrArrE;
  ebs_FloatArr actArrE;
  ebs_FloatArr rejArrE;
  float prpTrnFprE = 1.0f;
  float prpTrnFnrE = 0.0f;
  float prpTstFprE = 1.0f;
  float prpTstFnrE = 0.0f;

 private:
  void discardCaches();
  float termActivity(int32 termA, float sumA) const;

  mutable ebs_IntArr intPatchArrE;
  mutable int32 offsetWidthE = -1;
  mutable ebs_IntArr offsetArrE;
  mutable ebs_IntArr stageSizeArrE;
  mutable ebs_FloatArr stageThrArrE;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_RECTFEATURE_H_
