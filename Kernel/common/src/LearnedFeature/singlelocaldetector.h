// vlf_SingleLocalDetector refines where an object lies: its image transform
// normalises the image around the input graph, one staged feature is
// scanned over that image at the scales minScaleE, x scaleStepE, ... below
// maxScaleE (each a halved-then-resampled copy with its integral tables),
// every window weighs stageBaseE^(stages short) x its confidence (and, when
// it ended at most denseStageDropE stages short and the stride leaves room,
// its eight neighbours are weighed too), and the weighted mean centre and
// geometric mean scale place the reference graph, which is mapped back into
// the input image and optionally merged with the input graph. Returns the
// mean weight per window, through the optional confidence map. Refused
// before any work: missing or foreign parts (transform, feature,
// confidence map, graph merger, reference graph), a feature of negative
// size, and, when a scale is to be scanned, a stride below 1, a scale step
// not above 1 or a first scale below 1 or not finite; a transformed image of
// 65536 pixels or more per side, or more than 1000 scales that could hold a
// pixel of it, are refused before the scan. The output graph
// is written last. Work images make process const but not shareable: one
// call at a time. Any two local detectors compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_SINGLELOCALDETECTOR_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_SINGLELOCALDETECTOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"

class vlf_SingleLocalDetector : public vde_LocalDetector {
 public:
  vlf_SingleLocalDetector() {}
  vlf_SingleLocalDetector(const vlf_SingleLocalDetector& detectorA);
  explicit vlf_SingleLocalDetector(const ebs_Object& objectA);
  ~vlf_SingleLocalDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Text: "dense stage drop =" and "graph merger =" are optional (an absent
  // one keeps its field); the graph merger is stored before the confidence
  // map in both forms.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a detector of another class raises.
  vde_LocalDetector& operator=(const vde_LocalDetector& detectorA) override;
  using vde_LocalDetector::process;
  float process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override;
  virtual vlf_SingleLocalDetector& operator=(const vlf_SingleLocalDetector& detectorA);

  ebs_ObjectRef imageTrafoE;  // a vde_ImageTrafo
  ebs_ObjectRef featureE;     // a vlf_Feature
  float stageBaseE = 0.0f;
  float minScaleE = 0.0f;
  float maxScaleE = 0.0f;
  float scaleStepE = 0.0f;
  int32 strideE = 0;
  int32 denseStageDropE = -1;
  ebs_ObjectRef refGraphE;     // an egp_SpatialGraph in patch coordinates
  ebs_ObjectRef confMapE;      // optional ets_ScalarOperator
  ebs_ObjectRef graphMergerE;  // optional egp_GraphMerger

 private:
  // As long as 2^(halvings + 1) < scaleA, halve; then resample and build
  // the tables for scaleA.
  void prepareScale(float scaleA) const;
  // trafoImageE in place to its 2 x 2 means (odd last column and row
  // dropped).
  void halveImage() const;
  // trafoImageE resampled bilinearly in 16.16 fixed point by the factor
  // between 1 and 2 that the halvings leave.
  void rescaleImage() const;
  void createIntImages() const;

  mutable eim_ByteImage trafoImageE;
  mutable eim_ByteImage scaledImageE;
  mutable eim_IntImage sumImageE;
  mutable eim_IntImage sqrSumImageE;
  mutable ebs_ShortArr rowBufferE;
  mutable float scaleE = 1.0f;
  mutable int32 halvingsE = 0;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_SINGLELOCALDETECTOR_H_
