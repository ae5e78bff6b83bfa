// vfr_GaborFeatureVectorCreator: the face warped into a square working
// image by the normalised reference graph, the reference graph then bent
// onto the face's landmarks by a radial-basis map, optional background
// suppression outside its polygon and histogram equalisation inside its
// box, and one Gabor jet sampled at each selected node (flag word sharing a
// bit with the filter mask), optionally mirrored at the nodes with the
// mirror bit. The vector holds amplitudes, phases (radians) or both.
// Refused before any work member changes: the direct creator's faults,
// filter or mirror bits outside -1..31. process keeps intermediate results
// in the object: one thread per creator.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_GABORFEATUREVECTORCREATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_GABORFEATUREVECTORCREATOR_H_

#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/simnorm.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"

class vfr_GaborFeatureVectorCreator : public vfr_FeatureVectorCreator {
 public:
  vfr_GaborFeatureVectorCreator() {}
  vfr_GaborFeatureVectorCreator(const vfr_GaborFeatureVectorCreator& creatorA);
  explicit vfr_GaborFeatureVectorCreator(const ebs_Object& objectA);
  ~vfr_GaborFeatureVectorCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfr_FeatureVectorCreator& operator=(const vfr_FeatureVectorCreator& creatorA) override;
  virtual vfr_GaborFeatureVectorCreator& operator=(const vfr_GaborFeatureVectorCreator& creatorA);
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
  vfr_CmplVecDataType cmplVecDataTypeE = vfr_ABS_ONLY;
  ebs_ObjectRef vectorMapE;
  bool normalizeVectorE = true;

  // The jets of the last call (after mirroring).
  const egc_APhHomCueArr& jets() const { return cueArrE; }

 private:
  mutable egp_SpatialGraph inGraphE;
  mutable egp_SpatialGraph workGraphE;
  mutable ege_RBFMap2D rbfMapE;
  mutable eim_ByteImage workImageE;
  mutable eim_HistEqualization histEqE;
  mutable eim_ToneDownBckSpp bckSppE;
  mutable egc_APhSpcCueImg cueImageE;
  mutable egc_APhHomCueArr cueArrE;
};

// The jet creators' face preparation: imageA warped into the widthA-square
// working image by the rigid-or-mirrored fit of inGraphA (the input
// landmarks, moved along) onto workGraphA (the normalised reference), then
// workGraphA bent onto the landmarks by a linear radial-basis map; the
// background outside its node polygon toned down when suppressA, the
// histogram inside its box equalised when equalizeA.
void vfr_prepareJetFace(const eim_Image& imageA, int32 widthA, bool suppressA, bool equalizeA,
                        egp_SpatialGraph& inGraphA, egp_SpatialGraph& workGraphA, ege_RBFMap2D& rbfMapA,
                        eim_ByteImage& workImageA, eim_ToneDownBckSpp& bckSppA, eim_HistEqualization& histEqA);

// A jet of a compact kernel family mirrored left to right, level by level:
// directions k and D - k swapped (1 <= k < D - k), direction 0's phase
// negated.
void vfr_mirrorJet(ebs_AbsPhase* jetA, int32 levelsA, int32 directionsA);

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_GABORFEATUREVECTORCREATOR_H_
