// vgc_GaborGenderFeature: a gender feature that warps the face into a
// normalised 128 x 128 work image, takes Gabor jets on a regular grid there,
// lays their amplitudes out as an 8-bit mosaic patch (one block per level
// and orientation) and lets its first patch feature rate it; the rating a
// gives tanh(a / 200), computed by a two-branch form that never overflows.
// The preparation refuses stored sizes the mosaic cannot be built from. One
// caller at a time: the evaluation writes the work data.
#ifndef KERNEL_COMMON_SRC_GENDERCLASSIFICATION_GABORGENDERFEATURE_H_
#define KERNEL_COMMON_SRC_GENDERCLASSIFICATION_GABORGENDERFEATURE_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

class vgc_GaborGenderFeature : public ebs_Object {
 public:
  vgc_GaborGenderFeature() { init(); }
  vgc_GaborGenderFeature(const vgc_GaborGenderFeature& featureA);
  explicit vgc_GaborGenderFeature(const ebs_Object& objectA);
  ~vgc_GaborGenderFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  virtual vgc_GaborGenderFeature& operator=(const vgc_GaborGenderFeature& featureA);

  void init();
  float process(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA);
  // Patch, work image, grid and kernels; nothing while prepared.
  void prepare();
  bool prepared() const { return preparedE; }
  // tanh( activityA / 200 ) in the two-branch form.
  static float squash(float activityA);

  ebs_ObjectArr featureArrE;
  int32 patchWidthE;
  int32 patchHeightE;
  egp_SpatialGraph refGraphE;
  int32 levelsE;
  int32 orientationsE;

  // Work data, after an evaluation.
  ebs_ByteArr patchE;
  egc_APhHomCueArr cueArrE;
  ege_Cluster2D gridE;
  int32 gridStepE;

 private:
  bool preparedE = false;
  egc_APhSpcCueImg cueImageE;
  eim_ByteImage workImageE;
  int32 workSizeE = 128;
  egc_GaborParam gaborParamE;
};

#endif  // KERNEL_COMMON_SRC_GENDERCLASSIFICATION_GABORGENDERFEATURE_H_
