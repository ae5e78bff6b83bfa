// vfv_ImageTrafoFixedPatchFvc: gray patches at fixed cue positions. An
// optional image transform makes the gray work image (else the input as
// gray bytes); at every cue info of the cue model a square patch of side
// round(2 radius) is warped out around the cue's position, foreshortened by
// its surface normal and turned by its angle, mirrored for a negative spin,
// and turned into a vector (zero mean, length 1; or an image vector map's
// output) and the cue's own map. With "symmetrize model" each cue is
// sampled with its mirror image about the work image's vertical centre
// line. Local, confidence and global maps as in the other image-transform
// creators. Refused before sampling: a transform, cue model or maps of the
// wrong kinds; while sampling: a radius below 1 or not a number, a patch
// side above vfv_kMaxPatchSide, a vector above vfv_kMaxVectorSize. The
// patch, warp buffer and vector are working members: one thread per
// creator.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOFIXEDPATCHFVC_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOFIXEDPATCHFVC_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"
#include "Kernel/common/src/Image/byteimage.h"

class vfv_ImageTrafoFixedPatchFvc : public vfv_CueModelFvc {
 public:
  vfv_ImageTrafoFixedPatchFvc() {}
  vfv_ImageTrafoFixedPatchFvc(const vfv_ImageTrafoFixedPatchFvc& creatorA);
  explicit vfv_ImageTrafoFixedPatchFvc(const ebs_Object& objectA);
  ~vfv_ImageTrafoFixedPatchFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModelFvc& operator=(const vfv_CueModelFvc& creatorA) override;
  virtual vfv_ImageTrafoFixedPatchFvc& operator=(const vfv_ImageTrafoFixedPatchFvc& creatorA);
  const ebs_ClassId& classId() const override;
  // Text: no braces, keys padded to 20 characters. Reading takes the keys
  // in their order, each optional, optionally between "{" and "}".
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;
  // The held model; "cue model missing" / "invalid cue model" without one.
  const vfv_CueModel& cueModel() const override;
  void cueModel(const vfv_CueModel& cueModelA) override { cueModelE.assign(cueModelA); }
  // The vector of infoA's patch in imageA.
  void getData(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, ets_FloatVec& vecA) const;

  // The patch of the last getData.
  const eim_ByteImage& patchImage() const { return patchImageE; }

  ebs_ObjectRef imageTrafoE;
  ebs_ObjectRef cueModelE;
  bool symmetrizeModelE = false;
  ebs_ObjectRef localImgVecMapE;
  ebs_ObjectRef localVectorMapE;
  ebs_ObjectRef confMapE;
  ebs_ObjectRef globalVectorMapE;

 private:
  mutable eim_ByteImage patchImageE;
  mutable ebs_ByteArr warpBufferE;
  mutable ets_FloatVec featureVecE;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOFIXEDPATCHFVC_H_
