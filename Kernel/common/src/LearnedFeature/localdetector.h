// vlf_LocalDetector: a landmark detector that moves the nodes of a reference
// graph to their best places in a gray image. Each tagged scan node has a
// position in the reference frame and one staged feature that recognises
// the patch there; process (localdetector_process.cc) normalises the input
// graph onto the reference, cuts one window, scans every node's area,
// deforms the reference graph onto the detections and maps it back. init
// shares the feature collection's elements in a table; it sets its flag
// first, so a refused collection leaves the table empty. process checks its parts (reference graph, scan nodes, a
// staged feature no larger than the patch size for every one, stride, shape
// map, a finite window of at most 4096 pixels a side) before it writes the
// output. Stored forms: version 101 (1.00 without stride and dense conf thr,
// and the older "scan data:" block, are read). process and init change
// working members inside const: one caller at a time. Any two local
// detectors compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALDETECTOR_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALDETECTOR_H_

#include "Kernel/common/src/Basic/boolarr.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"

class vlf_Feature;
class vlf_Specs;

class vlf_LocalDetector : public vde_LocalDetector {
 public:
  vlf_LocalDetector() {}
  vlf_LocalDetector(const vlf_LocalDetector& detectorA);
  explicit vlf_LocalDetector(const ebs_Object& objectA);
  ~vlf_LocalDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Forwards to the class-checked assignment.
  vde_LocalDetector& operator=(const vde_LocalDetector& detectorA) override;
  // (tilt, pan) of specs().
  ets_Float2DVec offset() const override;
  using vde_LocalDetector::process;
  float process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override;
  // Copies every stored field (references cloned); the table is rebuilt.
  virtual vlf_LocalDetector& operator=(const vlf_LocalDetector& detectorA);
  // The per-scan-node confidences of the last process call.
  ebs_FloatArr confidenceArr() const { return confArrE; }
  // What the last process call left: the detected flags per scan node and
  // the points of the final fit (projected and detected, in the window).
  const ebs_BoolArr& detectedArr() const { return detectedArrE; }
  const ege_Cluster2D& projCluster() const { return projClusterE; }
  const ege_Cluster2D& detCluster() const { return detClusterE; }

  // Fills the feature table once (sharing the collection's elements); an
  // object that is no collection raises once and leaves the table empty.
  void init() const;
  const vlf_Feature& feature(const ebs_String& tagA) const;
  // specsRefE's object, else the first feature's specification.
  const vlf_Specs& specs() const;

  vlf_PatchSize patchSizeE;
  int32 scanWidthE = 0;
  int32 scanHeightE = 0;
  int32 strideE = 1;
  float denseConfThrE = 0.0f;
  bool interpolatedWarpingE = true;
  float warpScaleThresholdE = 2.0f;
  ebs_ObjectRef refGraphE;
  ege_Cluster2D scanPosClusterE;
  ebs_ObjectRef featureArrE;
  float stageBaseE = 0.5f;
  float outlierDistanceE = -1.0f;
  ebs_StringList scanTagListE;
  bool resetUndetectedPositionsE = false;
  bool keepInputNodesE = false;
  ebs_ObjectRef specsRefE;
  ebs_ObjectRef shapeMapE;

 private:
  void scan(const eim_ByteImage& windowA, const ege_Cluster2D& inA, ege_Cluster2D& outA, ebs_FloatArr& confA,
            ebs_BoolArr& detectedA) const;
  // Raises (with process's signature) unless the table holds a staged
  // feature no larger than the patch size for each of the nA scan nodes.
  void checkFeatures(int32 nA) const;

  mutable egp_SpatialGraph workGraphE;
  mutable ege_Cluster2D subsetClusterE;
  mutable ege_Cluster2D projClusterE;
  mutable ege_Cluster2D detClusterE;
  mutable eim_ByteImage warpImageE;
  mutable ebs_FloatArr confArrE;
  mutable ebs_BoolArr detectedArrE;
  mutable ebs_IntArr orderArrE;
  mutable ege_RBFMap2D rbfMapE;
  mutable ebs_ObjectArr featureTableE;
  mutable ebs_ByteArr warpBufferE;
  mutable bool initializedE = false;
  mutable eim_IntImage sumImageE;
  mutable eim_IntImage sqrSumImageE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_LOCALDETECTOR_H_
