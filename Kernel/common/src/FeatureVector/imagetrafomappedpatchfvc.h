// vfv_ImageTrafoMappedPatchFvc: gray patches at cue positions carried onto
// the face. An optional image transform makes the work image and graph;
// the reference graph, scaled to the reference distance and optionally
// centred on an origin node, is the frame of the cue positions, and a
// radial-basis map fitted from it to the work graph places every cue (and,
// with "symmetrize model", its mirror image about x = 0 of that frame) in
// the work image. There a patch of side round(2 radius) is taken,
// foreshortened by the surface normal and turned by the cue's angle,
// mirrored for a negative spin, and turned into a vector as in the fixed
// patch creator; local, confidence and global maps as in the other
// image-transform creators. Radii may differ per cue. Refused before
// sampling: a transform, cue model or maps of the wrong kinds, an empty or
// foreign reference graph, a reference distance of -1, 0 or not finite in
// it, an origin id no node has (any distance value is taken: 0 collapses
// the frame to a point, a negative one turns it through its centre); while sampling the patch sampler's faults. Working members:
// one thread per creator.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOMAPPEDPATCHFVC_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOMAPPEDPATCHFVC_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"
#include "Kernel/common/src/Image/byteimage.h"

class vfv_ImageTrafoMappedPatchFvc : public vfv_CueModelFvc {
 public:
  vfv_ImageTrafoMappedPatchFvc() {}
  vfv_ImageTrafoMappedPatchFvc(const vfv_ImageTrafoMappedPatchFvc& creatorA);
  explicit vfv_ImageTrafoMappedPatchFvc(const ebs_Object& objectA);
  ~vfv_ImageTrafoMappedPatchFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModelFvc& operator=(const vfv_CueModelFvc& creatorA) override;
  virtual vfv_ImageTrafoMappedPatchFvc& operator=(const vfv_ImageTrafoMappedPatchFvc& creatorA);
  const ebs_ClassId& classId() const override;
  // Text: a brace block whose keys may come in any order, repeat or miss.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;
  // The held model; "cue model missing" / "invalid cue model" without one.
  const vfv_CueModel& cueModel() const override;
  void cueModel(const vfv_CueModel& cueModelA) override { cueModelE.assign(cueModelA); }
  // The vector of infoA's patch, its position already in imageA's
  // coordinates.
  void getData(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, ets_FloatVec& vecA) const;

  // The patch of the last getData.
  const eim_ByteImage& patchImage() const { return patchImageE; }

  ebs_ObjectRef imageTrafoE;
  ebs_ObjectRef refGraphE;
  vde_RefDistance refDistanceE{0, 1, 0.0f};
  int32 originIdE = -1;
  ebs_ObjectRef cueModelE;
  bool symmetrizeModelE = false;
  ebs_ObjectRef localImgVecMapE;
  ebs_ObjectRef localVectorMapE;
  ebs_ObjectRef confMapE;
  ebs_ObjectRef globalVectorMapE;

 private:
  mutable eim_ByteImage patchImageE;
  mutable ebs_ByteArr warpBufferE;
  mutable ets_FloatVec workVecE;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOMAPPEDPATCHFVC_H_
