// The image-transform Gabor creators. vfv_ImageTrafoFixedGaborFvc: an
// optional image transform turns the input into a gray work image; at each
// cue info's position there (and, with "symmetrize model", at its mirror
// image about the work image's vertical centre line) a jet of Gabor
// amplitudes is sampled with the kernels foreshortened by the cue's surface
// normal and scaled to length 1; a local vector map takes each jet (or jet
// pair), a confidence map the concatenation, a global vector map makes the
// result. vfv_ImageTrafoMappedGaborFvc places the cue positions instead
// through a radial-basis map fitted from a scaled reference graph (its
// frame optionally centred on an origin node) to the transformed graph.
// Refused before anything is sampled: a transform, cue model or maps of the
// wrong classes; for the mapped creator also an empty or foreign reference
// graph and a reference distance of -1, 0 or not finite in it; any
// distance value is taken (0 collapses the frame to a point, a negative
// one turns it through its centre). The bank and buffers are working
// members: one thread per creator.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOGABORFVC_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOGABORFVC_H_

#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/gabor.h"

class vfv_ImageTrafoFixedGaborFvc : public vfv_CueModelFvc {
 public:
  vfv_ImageTrafoFixedGaborFvc() {}
  vfv_ImageTrafoFixedGaborFvc(const vfv_ImageTrafoFixedGaborFvc& creatorA)
      : ert_RefCounted(), vfv_CueModelFvc() {
    operator=(creatorA);
  }
  explicit vfv_ImageTrafoFixedGaborFvc(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_ImageTrafoFixedGaborFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModelFvc& operator=(const vfv_CueModelFvc& creatorA) override;
  virtual vfv_ImageTrafoFixedGaborFvc& operator=(const vfv_ImageTrafoFixedGaborFvc& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;
  const vfv_CueModel& cueModel() const override;
  void cueModel(const vfv_CueModel& cueModelA) override { cueModelE.assign(cueModelA); }
  // The unit-length jet at the cue's own position in imageA (gaborA ready).
  void getJet(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const vfv_Gabor& gaborA,
              ets_FloatVec& jetA) const;
  void init() { symmetrizeModelE = false; }

  ebs_ObjectRef imageTrafoE;
  ebs_ObjectRef cueModelE;
  bool symmetrizeModelE = false;
  ebs_ObjectRef localVectorMapE;
  ebs_ObjectRef confMapE;
  ebs_ObjectRef globalVectorMapE;

 private:
  mutable vfv_Gabor gaborE;
};

class vfv_ImageTrafoMappedGaborFvc : public vfv_CueModelFvc {
 public:
  vfv_ImageTrafoMappedGaborFvc() {}
  vfv_ImageTrafoMappedGaborFvc(const vfv_ImageTrafoMappedGaborFvc& creatorA)
      : ert_RefCounted(), vfv_CueModelFvc() {
    operator=(creatorA);
  }
  explicit vfv_ImageTrafoMappedGaborFvc(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_ImageTrafoMappedGaborFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModelFvc& operator=(const vfv_CueModelFvc& creatorA) override;
  virtual vfv_ImageTrafoMappedGaborFvc& operator=(const vfv_ImageTrafoMappedGaborFvc& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;
  const vfv_CueModel& cueModel() const override;
  void cueModel(const vfv_CueModel& cueModelA) override { cueModelE.assign(cueModelA); }
  void getJet(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const vfv_Gabor& gaborA,
              ets_FloatVec& jetA) const;
  void init() {
    originIdE = -1;
    symmetrizeModelE = false;
  }

  ebs_ObjectRef imageTrafoE;
  ebs_ObjectRef refGraphE;
  vde_RefDistance refDistanceE{0, 1, 0.0f};
  int32 originIdE = -1;
  ebs_ObjectRef cueModelE;
  bool symmetrizeModelE = false;
  ebs_ObjectRef localVectorMapE;
  ebs_ObjectRef confMapE;
  ebs_ObjectRef globalVectorMapE;

 private:
  mutable vfv_Gabor gaborE;
  mutable ets_FloatVec featureVecE;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOGABORFVC_H_
