// vfv_AdvancedFvc: the face normalised into the canonical frame of the
// shared face normalisation, then at every cue point and its mirror image
// a jet of Gabor amplitudes whose kernels lie in the surface's tangent
// plane, posed into the image (tilted back toward the camera beyond the
// depth limit) and scaled to length 1; the two jets of a pair weighted by
// how much each point faces the camera (shares summing to 1), concatenated
// and optionally mapped. Refused before any working member changes: a
// non-byte image, a missing or foreign cue model, an empty or foreign
// reference graph, one without eye nodes or with coinciding eyes, an eye
// distance that is not finite, a vector map of another class.
// The working members are overwritten by every call: one thread per
// creator.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_ADVANCEDFVC_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_ADVANCEDFVC_H_

#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/facenorm.h"
#include "Kernel/common/src/FeatureVector/gabor.h"

class vfv_AdvancedFvc : public vfv_CueModelFvc {
 public:
  vfv_AdvancedFvc() {}
  vfv_AdvancedFvc(const vfv_AdvancedFvc& creatorA) : ert_RefCounted(), vfv_CueModelFvc() { operator=(creatorA); }
  explicit vfv_AdvancedFvc(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_AdvancedFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModelFvc& operator=(const vfv_CueModelFvc& creatorA) override;
  virtual vfv_AdvancedFvc& operator=(const vfv_AdvancedFvc& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;
  const vfv_CueModel& cueModel() const override;
  void cueModel(const vfv_CueModel& cueModelA) override { cueModelE.assign(cueModelA); }
  // The unit-length jet of one cue: kernels in its surface plane posed by
  // poseA, sampled at the posed position carried through warpA.
  void getJet(const vfv_CueInfo& cueInfoA, const eim_ByteImage& imageA, const ets_Float3DAlt& poseA,
              const ets_VectorMap2D& warpA, vfv_Gabor& gaborA, ets_FloatVec& jetA) const;

  // The canonical image, pose and residual map of the last call.
  const vfv_FaceNormalizer& normalizer() const { return normE; }

  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 50.0f;
  float borderE = 0.0f;
  ebs_ObjectRef cueModelE;
  bool histEqualizationE = true;
  float maxGaborDepthAngleE = 200.0f;
  float weightExpE = 1.0f;
  ebs_ObjectRef vectorMapE;

 private:
  mutable vfv_FaceNormalizer normE;
  mutable vfv_Gabor gaborE;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_ADVANCEDFVC_H_
