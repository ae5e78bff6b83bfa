// vfv_PatchFvc: gray patches on the normalised face. The face is warped
// into the canonical frame of the reference graph (eyes "eye distance"
// apart, the head's roll removed; the shared face normalisation), and at
// every cue point of the cue model and at its mirror image about x = 0 a
// square patch of side round(2 radius) is taken in the surface's tangent
// plane, carried into the warped image by the pose and the residual map,
// its normal held within "max depth angle" of the viewing axis. Each patch
// becomes a zero-mean unit vector (then the cue's own map), the two patches
// of a pair are weighted by how much each point faces the camera (the
// shares sum to 1), and all are concatenated, cue by cue, the mirror's
// after the cue's; "vector map" maps the whole. All cue infos must share
// one radius. Refused: an empty cue model, radii that differ, a radius
// below 1 or not a number, sides above vfv_kMaxPatchSide, vectors above
// vfv_kMaxVectorSize, a vector map of another kind, and the normalisation's
// faults. The warped image, patch and fits are working members: one thread
// per creator.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_PATCHFVC_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_PATCHFVC_H_

#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/facenorm.h"

class vfv_PatchFvc : public vfv_CueModelFvc {
 public:
  vfv_PatchFvc() {}
  vfv_PatchFvc(const vfv_PatchFvc& creatorA);
  explicit vfv_PatchFvc(const ebs_Object& objectA);
  ~vfv_PatchFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModelFvc& operator=(const vfv_CueModelFvc& creatorA) override;
  virtual vfv_PatchFvc& operator=(const vfv_PatchFvc& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  // imageA must be a byte image; returns 1.
  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;
  // The held model; "cue model missing" / "invalid cue model" without one.
  const vfv_CueModel& cueModel() const override;
  void cueModel(const vfv_CueModel& cueModelA) override { cueModelE.assign(cueModelA); }
  // Twice the held model's entry count of cue indexA (not the length of
  // this creator's patch vectors).
  int32 jetSize(int32 indexA) const;
  // The patch vector of infoA in the warped image through the pose and the
  // residual map.
  void getData(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const ets_Float3DAlt& poseA,
               const ege_RBFMap2D& mapA, ets_FloatVec& vecA) const;

  // The working state of the last process: the warped face, its pose and
  // residual map, the last patch.
  const vfv_FaceNormalizer& normalizer() const { return normE; }
  const eim_ByteImage& patchImage() const { return patchImageE; }

  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 50.0f;
  float borderE = 0.0f;
  ebs_ObjectRef cueModelE;
  bool histEqualizationE = true;
  float maxDepthAngleE = 200.0f;
  float weightExpE = 1.0f;
  ebs_ObjectRef vectorMapE;

 private:
  mutable vfv_FaceNormalizer normE;
  mutable eim_ByteImage patchImageE;
  mutable ebs_ByteArr patchBufferE;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_PATCHFVC_H_
