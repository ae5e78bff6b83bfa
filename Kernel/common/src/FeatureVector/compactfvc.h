// vfv_CompactFvc: a reference graph normalised to an eye distance is
// fitted rigidly to the face's landmarks; the face region (the cue points
// with their kernel radii) is cut out of the image, block-averaged by an
// integer factor when the face is large; a radial-basis map corrects the
// refit toward the landmarks; one absolute Gabor jet per cue (and, when
// symmetric, per mirror image) is normalised, weighted by how far its
// posed normal turns from the viewing axis, and the jets are concatenated
// and optionally mapped. Refused before any working member changes: a
// non-byte image, a missing or foreign cue model or vector map, an empty
// or foreign reference graph, one without eye nodes or with coinciding
// eyes, an eye distance that is not a positive number. A face rectangle
// that is not finite, wider or taller than vfr_kMaxWorkWidth (copied whole)
// or a factor without an int32 value raises; rectangle pixels outside the
// image are 0, and a factor beyond the image's section leaves the work
// image empty. Working members: one thread per creator.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_COMPACTFVC_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_COMPACTFVC_H_

#include <vector>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/gabor.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Image/histequalization.h"

class vfv_CompactFvc : public vfv_CueModelFvc {
 public:

  vfv_CompactFvc() {}
  vfv_CompactFvc(const vfv_CompactFvc& creatorA) : ert_RefCounted(), vfv_CueModelFvc() { operator=(creatorA); }
  explicit vfv_CompactFvc(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_CompactFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModelFvc& operator=(const vfv_CueModelFvc& creatorA) override;
  virtual vfv_CompactFvc& operator=(const vfv_CompactFvc& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;
  const vfv_CueModel& cueModel() const override;
  void cueModel(const vfv_CueModel& cueModelA) override { cueModelE.assign(cueModelA); }
  // The entries cue indexA contributes (twice with symmetricE); virtual,
  // after the typed assignment.
  virtual int32 vecSize(int32 indexA) const;

  // The working image and graph of the last call.
  const eim_ByteImage& workImage() const { return workImageE; }
  const egp_SpatialGraph& workGraph() const { return workGraphE; }
  // Where the work image's origin lies in the input image, and the
  // downscale factor, of the last call.
  int32 workX0() const { return workX0E; }
  int32 workY0() const { return workY0E; }
  int32 factor() const { return factorE; }

  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 0.0f;
  float scaleMarginE = 0.0f;
  ebs_ObjectRef cueModelE;
  bool symmetricE = false;
  bool histEqualizationE = false;
  float maxDepthAngleE = 0.0f;
  float weightInfluenceE = 1.0f;
  ebs_ObjectRef vectorMapE;

 private:
  mutable egp_SpatialGraph workGraphE;
  mutable ege_RBFMap2D rbfMapE;
  mutable eim_ByteImage workImageE;
  mutable eim_HistEqualization histEqualizerE;
  // In int64: a factor above 2902 sums more than k * k * 255 > 2^31 grey
  // levels into one entry.
  mutable std::vector<int64> rowSumsE;
  mutable vfv_Gabor gaborE;
  mutable int32 workX0E = 0;
  mutable int32 workY0E = 0;
  mutable int32 factorE = 1;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_COMPACTFVC_H_
