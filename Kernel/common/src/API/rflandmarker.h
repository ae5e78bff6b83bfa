// epi_RFLandmarker: a module that places a landmark graph on a face. From a
// rough graph in the carrier it predicts where each local rectangle feature
// of its feature set lies, searches each in a window on the integral image,
// fits the set's reference graph onto the best finds with a radial-basis
// map, optionally replaces the result by its nearest shape in a linear (PCA)
// shape model, and writes the graph (or an out graph warped the same way)
// to the carrier's main and toolkit graphs with a confidence; the carrier
// is always approved. Optionally the search runs in a square work image in
// which the eye nodes (ids 0 and 1) lie a set distance apart, of a side
// from 1 to 4096 (a stored width beyond is read back, refused by the run).
// Every input (feature set, carrier entries, shape model, eye nodes) is
// checked for class and size before use. Processes approved carriers only
// by default. One thread at a time.
#ifndef KERNEL_COMMON_SRC_API_RFLANDMARKER_H_
#define KERNEL_COMMON_SRC_API_RFLANDMARKER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

class erf_LocalFeatureSet;

class epi_RFLandmarker : public epi_Module {
 public:
  epi_RFLandmarker();
  epi_RFLandmarker(const epi_RFLandmarker& markerA);
  ~epi_RFLandmarker() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  // Empties the four references.
  void free() override;
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The module part and the stored fields (references clone); work data stays.
  virtual epi_RFLandmarker& operator=(const epi_RFLandmarker& markerA);

  // The landmark search: fills resultA with the reference graph placed on
  // the finds and the activity array; returns the confidence.
  float findLandmarks(const erf_LocalFeatureSet& setA, const eim_IntImage& integralA,
                      const egp_SpatialGraph& startA, egp_SpatialGraph& resultA) const;
  // The nearest shape of the model; inA and outA may be one graph.
  void constrainShape(const egp_SpatialGraph& inA, egp_SpatialGraph& outA) const;
  const ebs_FloatArr& activities() const { return activityArrE; }

  ebs_ObjectRef featureRefE;
  ebs_ObjectRef pcaMapRefE;
  int32 dimPcaSubSpaceE;
  ebs_ObjectRef outGraphRefE;
  ebs_ObjectRef sdkGraphRefE;
  int32 workWidthE;
  float workEyeDistanceE;
  bool softConfidenceE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  const erf_LocalFeatureSet& featureSet() const;
  // The graph held by an out or sdk graph reference, null when empty.
  const egp_SpatialGraph* layoutGraph(const ebs_ObjectRef& refA, const char* whatA) const;
  void writeGraph(uint32 idA, const egp_SpatialGraph* layoutA, const egp_SpatialGraph& resultA, bool backA) const;

  // Work data: never stored, copied or compared.
  mutable eim_ByteImage workImageE;
  mutable eim_IntImage integralE;
  mutable egp_SpatialGraph imageGraphE;
  mutable ege_RBFMap2D landmarkMapE;
  mutable ets_Float2DAlt backTransformE;
  mutable ebs_FloatArr activityArrE;
  mutable ets_Float3DVecArr positionArrE;
};

#endif  // KERNEL_COMMON_SRC_API_RFLANDMARKER_H_
