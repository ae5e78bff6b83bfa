// vfr_HighResFeatureVectorCreator: the face brought into a working image
// around the scaled reference graph (the image bent onto the graph, or moved
// rigidly and the graph bent onto the face), a square patch at each
// selected node, and per patch the radius-weighted Fourier amplitudes of a
// ring of its half spectrum, scaled to length 1. The ring's frequencies
// count from 0 (its centre is the highest frequency in both directions),
// read at their place in the transform's centred spectrum. The confidence
// compares the patches' radial amplitude profile with a stored one through
// a logistic function (1 without a stored profile). Refused before any work
// member changes: the direct creator's reference faults, a patch bit
// outside -1..31, an all-zero stored profile, working sizes outside
// 1 .. vfr_kMaxWorkWidth (which also bounds the patch width), a warp whose
// working pixels times reference nodes pass a bound far above real faces.
// Refused when a patch is taken: an odd patch width (its patch is one column
// narrower than the ring); the transform refuses widths below 8 or no power
// of two. With no node selected no patch is taken. One thread per creator.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_HIGHRESFEATUREVECTORCREATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_HIGHRESFEATUREVECTORCREATOR_H_

#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Image/byteimage.h"

class vfr_HighResFeatureVectorCreator : public vfr_FeatureVectorCreator {
 public:
  vfr_HighResFeatureVectorCreator() {}
  vfr_HighResFeatureVectorCreator(const vfr_HighResFeatureVectorCreator& creatorA);
  explicit vfr_HighResFeatureVectorCreator(const ebs_Object& objectA);
  ~vfr_HighResFeatureVectorCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfr_FeatureVectorCreator& operator=(const vfr_FeatureVectorCreator& creatorA) override;
  virtual vfr_HighResFeatureVectorCreator& operator=(const vfr_HighResFeatureVectorCreator& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;

  // The working image of the last call, and the reference graph placed on
  // it (the patches' centres).
  const eim_ByteImage& workImage() const { return workImageE; }
  const egp_SpatialGraph& workGraph() const { return workGraphE; }

  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 100.0f;
  int32 patchWidthE = 32;
  int32 patchBitE = 12;
  bool warpImageE = true;
  float fMinE = 0.5f;
  float fMaxE = 1.5f;
  ebs_ObjectRef vectorMapE;
  bool normalizeVectorE = true;
  ets_FloatVec frqProfileVecE;
  float confFermiFactorE = 1.0f;

 private:
  mutable egp_SpatialGraph workGraphE;
  mutable ege_RBFMap2D rbfMapE;
  mutable eim_ByteImage workImageE;
  mutable ets_FloatVec patchVecE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_HIGHRESFEATUREVECTORCREATOR_H_
