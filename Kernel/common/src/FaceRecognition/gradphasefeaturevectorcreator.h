// vfr_GradPhaseFeatureVectorCreator: the Gabor creator's face preparation,
// then level by level, at every selected node, jets at the node and at
// "displacements" points on a ring of "radius" wavelengths; each value is
// how far a kernel's phase moves from the node to a ring point (and, with
// "triangles", from the previous ring point) beyond what its plane wave
// predicts, in radians of 16-bit phase codes. Mirrored nodes use the
// mirrored ring and kernel order. Refused before any work member changes:
// the direct creator's faults, bits outside -1..31, negative displacements
// (unless no kernel or node takes part: the vector is then empty), vectors
// above vfr_kMaxGradPhaseLength elements and more than
// vfr_kMaxGradPhaseWork level pixels (every level transforms the whole
// working image); an empty vector transforms nothing. Any radius is taken:
// the jet sampling refuses ring points that are not finite.
// process keeps intermediate results in the object: one thread
// per creator.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_GRADPHASEFEATUREVECTORCREATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_GRADPHASEFEATUREVECTORCREATOR_H_

#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"

// The largest vector a stored gradient-phase creator may ask for (each
// element costs a jet at a ring point; stored creators ask for thousands).
const int64 vfr_kMaxGradPhaseLength = 1 << 20;
// The most levels x working-image pixels one call may transform.
const int64 vfr_kMaxGradPhaseWork = 1 << 26;

// One value: ( toA - predictedA - fromA ) in 16-bit phase-code arithmetic,
// read signed, in radians.
float vfr_phaseStep(uint16 toA, int32 predictedA, uint16 fromA);

class vfr_GradPhaseFeatureVectorCreator : public vfr_FeatureVectorCreator {
 public:
  vfr_GradPhaseFeatureVectorCreator() {}
  vfr_GradPhaseFeatureVectorCreator(const vfr_GradPhaseFeatureVectorCreator& creatorA);
  explicit vfr_GradPhaseFeatureVectorCreator(const ebs_Object& objectA);
  ~vfr_GradPhaseFeatureVectorCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfr_FeatureVectorCreator& operator=(const vfr_FeatureVectorCreator& creatorA) override;
  virtual vfr_GradPhaseFeatureVectorCreator& operator=(const vfr_GradPhaseFeatureVectorCreator& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  int32 kernelCount() const override { return gaborParamE.size(); }
  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;

  egc_GaborParam gaborParamE;
  ebs_ObjectRef refGraphE;
  int32 filterBitE = -1;
  int32 mirrorBitE = -1;
  float eyeDistanceE = 100.0f;
  int32 workWidthE = 128;
  bool backgroundSuppressionE = false;
  bool histEqualizationE = false;
  float radiusE = 0.0f;
  int32 displacementsE = 0;
  bool trianglesE = false;
  ebs_ObjectRef vectorMapE;

 private:
  mutable egp_SpatialGraph inGraphE;
  mutable egp_SpatialGraph workGraphE;
  mutable ege_RBFMap2D rbfMapE;
  mutable eim_ByteImage workImageE;
  mutable eim_ToneDownBckSpp bckSppE;
  mutable eim_HistEqualization histEqE;
  mutable egc_APhSpcCueImg cueImageE;
  mutable egc_APhHomCueArr cueArrE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_GRADPHASEFEATUREVECTORCREATOR_H_
