// vpf_GlpFeature: template matching on a byte patch. Each small template,
// placed at its offset (row x patch width + column) inside the patch, is
// correlated (normalised cross-correlation) with the window under it; the
// correlation, scaled and offset, indexes the template's own lookup table
// and the entries are summed. The patch is one block of bytes, rows patch
// width apart (imageWidthA not used). read
// takes the arrays as stored; a feature whose arrays do not cover its
// templates, or whose templates leave the patch, scores 0. Byte patches
// only. Evaluation changes nothing.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_GLPFEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_GLPFEATURE_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class vpf_GlpFeature : public vpf_Feature {
 public:
  vpf_GlpFeature() {}
  vpf_GlpFeature(const vpf_GlpFeature& featureA) : ert_RefCounted(), vpf_Feature() { operator=(featureA); }
  explicit vpf_GlpFeature(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_GlpFeature() override {}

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
  using vpf_Feature::activity;
  // The mean and deviation are not used: the correlation ignores them.
  float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const override;
  float activity(const uint8* patchA, int32 imageWidthA) const override {
    return vpf_Feature::activity(patchA, imageWidthA);
  }
  float activity(const vpf_Sample& sampleA) const override { return vpf_Feature::activity(sampleA); }
  virtual vpf_GlpFeature& operator=(const vpf_GlpFeature& featureA);

  void setSize(int32 patchWidthA, int32 patchHeightA, int32 widthA, int32 heightA, int32 tblSizeA);
  // Appends a template: its bytes are 0 or 1 (above the middle of its value
  // range after scaling to unit length), a constant patch all 0.
  void addPatch(int16 idxA, const ebs_FloatArr& patchA, float facA, float thrA, const ebs_FloatArr& actArrA);

  ebs_ByteArr ptcArrE;
  ebs_ShortArr idxArrE;
  ebs_FloatArr facArrE;
  ebs_FloatArr thrArrE;
  ebs_FloatArr actArrE;
  int32 widthE = 0;
  int32 heightE = 0;
  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  int32 tblSizeE = 0;

 private:
  // Whether every array fits the template count and every template lies in
  // the patch.
  bool consistent() const;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_GLPFEATURE_H_
