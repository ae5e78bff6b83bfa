// vfr_LiveCheckModule tells a live face from a still picture over a run of
// frames: each frame's face is brought onto the reference graph (rigid fit,
// then the reference bent onto the landmarks), Gabor amplitudes at its
// nodes (flag word not zero) are made unit length and projected through the
// analyzer's two vector maps (set members 0 and 1); the last "buf size"
// projections of each are kept in rings. Once both rings are full the
// confidence is 1 / (1 + exp((vB - vA) * fermi)), vA and vB the spread of
// the two rings (summed squared distances to the mean over n - 1), so above
// 0.5 means map 0's projection moves more. Until then, and without an
// analyzer, the confidence is 0. "reset" (and reset()) restart the count.
// Refused before anything changes: a missing byte image or spatial graph,
// an empty or foreign reference graph, an analyzer that is not an
// ebs_ObjectSet or whose members are no vector maps, a buffer size outside
// 2 .. kMaxBufSize, a work width outside 1 .. 4096 (both read as stored). One frame
// at a time (the rings and the working state are members).
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_LIVECHECKMODULE_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_LIVECHECKMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

class vfr_LiveCheckModule : public epi_Module {
 public:
  // The largest ring a stored module may ask for.
  static const int32 kMaxBufSize = 65536;

  vfr_LiveCheckModule() {}
  vfr_LiveCheckModule(const vfr_LiveCheckModule& moduleA);
  explicit vfr_LiveCheckModule(const ebs_Object& objectA);
  ~vfr_LiveCheckModule() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  // The pipeline's state reset: the frame count starts again.
  void reset() override { frameCountE = 0; }
  ebs_ObjectPtr execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vfr_LiveCheckModule& operator=(const vfr_LiveCheckModule& moduleA);

  // Frames since the last reset, and the last frame's unit amplitude vector.
  int32 frameCount() const { return frameCountE; }
  const ets_FloatVec& amplitudeVec() const { return amplitudeVecE; }
  // The spread of n vectors: sum of squared distances to their mean, over
  // n - 1 (the mean's factor 1 / n taken in double, applied as a float).
  // Vectors of different sizes raise the vector's size error.
  static float variability(const ets_FloatVecArr& vecsA);
  // The confidence of two full rings: 1 / (1 + exp((spread B - spread A) x
  // the factor)).
  static float confidenceOf(const ets_FloatVecArr& ringAA, const ets_FloatVecArr& ringBA, float fermiFactorA);

  ebs_ObjectRef refGraphE;
  float scaleFactorE = 1.0f;
  int32 workWidthE = 128;
  bool histEqualizationE = true;
  egc_GaborParam gaborParamE;
  ebs_ObjectRef analyzerRefE;
  int32 bufSizeE = 10;
  float fermiFactorE = 500.0f;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  mutable bool initializedE = false;
  mutable int32 frameCountE = 0;
  mutable ets_FloatVecArr bufferAE;
  mutable ets_FloatVecArr bufferBE;
  mutable egp_SpatialGraph inGraphE;
  mutable egp_SpatialGraph workGraphE;
  mutable ege_RBFMap2D rbfMapE;
  mutable eim_ByteImage workImageE;
  mutable eim_HistEqualization histEqE;
  mutable eim_ToneDownBckSpp bckSppE;
  mutable egc_APhSpcCueImg cueImageE;
  mutable egc_APhHomCueArr cueArrE;
  mutable ets_FloatVec amplitudeVecE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_LIVECHECKMODULE_H_
