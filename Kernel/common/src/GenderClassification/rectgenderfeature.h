// vgc_RectGenderFeature: a gender feature that fits its reference graph
// (patch coordinates) onto the face's landmarks, places an upright window
// of the fitted scale on the face and lets its first pose feature rate that
// window through a summed-area-table scanner, on the whole image or on a
// histogram-equalised sub-image around the window; the rating a gives
// tanh(a / 200) in the two-branch form. A face smaller than the patch, and a
// window that does not fit the scanner's image, give 0. The evaluation
// changes nothing in the object.
#ifndef KERNEL_COMMON_SRC_GENDERCLASSIFICATION_RECTGENDERFEATURE_H_
#define KERNEL_COMMON_SRC_GENDERCLASSIFICATION_RECTGENDERFEATURE_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

class vgc_RectGenderFeature : public ebs_Object {
 public:
  vgc_RectGenderFeature() {}
  vgc_RectGenderFeature(const vgc_RectGenderFeature& featureA);
  explicit vgc_RectGenderFeature(const ebs_Object& objectA);
  ~vgc_RectGenderFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  virtual vgc_RectGenderFeature& operator=(const vgc_RectGenderFeature& featureA);

  // The value in (-1, 1), or 0 (see above). Raises when the first element
  // of the feature array is no pose feature.
  float process(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA) const;
  // The window the fit places: its top-left corner in the image and its
  // scale (x, y, s); false for a face smaller than the patch or a fit
  // without a finite scale.
  bool windowPosition(const egp_SpatialGraph& graphA, ets_Float3DVec& positionA) const;
  float activity(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA) const { return process(imageA, graphA); }

  ebs_ObjectArr featureArrE;  // the first element, a vpf_Feature, is used
  int32 patchWidthE = 28;
  int32 patchHeightE = 28;
  float scaleStepE = 1.18921f;
  int32 borderWidthE = 2;
  int32 borderHeightE = 2;
  egp_SpatialGraph refGraphE;
  bool useSubimageE = false;
};

#endif  // KERNEL_COMMON_SRC_GENDERCLASSIFICATION_RECTGENDERFEATURE_H_
