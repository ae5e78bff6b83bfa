// vgc_LogLossGaborFeature: a gender feature that warps the face onto a
// stored reference graph, takes Gabor jets at stored locations and answers
// a weighted sum of jet amplitudes and of products of two amplitudes,
// scaled by an adjust factor (not squashed). The preparation (kernels, work
// image, the model's checks) runs after every read and at the start of an
// evaluation while not prepared; assignment clears the prepared flag. One
// caller at a time: the evaluation writes the work data.
#ifndef KERNEL_COMMON_SRC_GENDERCLASSIFICATION_LOGLOSSGABORFEATURE_H_
#define KERNEL_COMMON_SRC_GENDERCLASSIFICATION_LOGLOSSGABORFEATURE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/intvecarr.h"

class vgc_LogLossGaborFeature : public ebs_Object {
 public:
  vgc_LogLossGaborFeature() { init(); }
  vgc_LogLossGaborFeature(const vgc_LogLossGaborFeature& featureA);
  explicit vgc_LogLossGaborFeature(const ebs_Object& objectA);
  ~vgc_LogLossGaborFeature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  virtual vgc_LogLossGaborFeature& operator=(const vgc_LogLossGaborFeature& featureA);

  // Defaults; the ref graph keeps its content.
  void init();
  float process(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA);
  // Kernels, work image and the model's checks; nothing while prepared.
  void prepare();
  bool prepared() const { return preparedE; }

  int32 featureDimensionE;
  ets_Int2DVecArr featureIndicesE;
  ebs_FloatArr featureWeightsE;
  ege_Cluster2D gaborLocationsE;
  egp_SpatialGraph refGraphE;
  int32 levelsE;
  int32 orientationsE;
  float maximumE;
  float factorE;
  float sigmaE;
  float precisionE;
  int32 workSizeE;
  float scoreAdjustFactorE;

  // Work data, after an evaluation: the jets at the locations.
  egc_APhHomCueArr cueArrE;

 private:
  bool preparedE = false;
  egc_APhSpcCueImg cueImageE;
  eim_ByteImage workImageE;
  egc_GaborParam gaborParamE;
};

#endif  // KERNEL_COMMON_SRC_GENDERCLASSIFICATION_LOGLOSSGABORFEATURE_H_
