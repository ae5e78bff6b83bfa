// vfr_DirectFeatureVectorCreator: the face brought into a square gray
// working image (the reference graph scaled to the target eye distance and
// centred; the face fitted onto it by one rigid-or-mirrored transform, or by
// a radial-basis map over all common landmarks), its gray values less their
// mean as the vector: row-major, or left halves then mirrored right halves.
// A missing or foreign reference graph or vector map, a graph without eyes
// or with coinciding eyes, an eye distance that is not positive and widths
// outside 1 .. vfr_kMaxWorkWidth are refused before any work member changes.
// process keeps its intermediate results in the object: one thread per
// creator.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_DIRECTFEATUREVECTORCREATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_DIRECTFEATUREVECTORCREATOR_H_

#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Image/byteimage.h"

class vfr_DirectFeatureVectorCreator : public vfr_FeatureVectorCreator {
 public:
  vfr_DirectFeatureVectorCreator() {}
  vfr_DirectFeatureVectorCreator(const vfr_DirectFeatureVectorCreator& creatorA);
  explicit vfr_DirectFeatureVectorCreator(const ebs_Object& objectA);
  ~vfr_DirectFeatureVectorCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfr_FeatureVectorCreator& operator=(const vfr_FeatureVectorCreator& creatorA) override;
  virtual vfr_DirectFeatureVectorCreator& operator=(const vfr_DirectFeatureVectorCreator& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;

  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 100.0f;
  int32 imageWidthE = 128;
  bool normalizeLandmarksE = false;
  bool separateSymmetricHalvesE = false;
  ebs_ObjectRef vectorMapE;
  bool normalizeVectorE = true;

 private:
  mutable egp_SpatialGraph workGraphE;
  mutable ege_RBFMap2D rbfMapE;
  mutable eim_ByteImage workImageE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_DIRECTFEATUREVECTORCREATOR_H_
