// vbf_AdvancedLocalScanDetector refines the nodes of a face graph as
// vbf_LocalScanDetector does, with several feature stages (each its own bit
// parameters and per-node features), either the best response over all
// stages and sub-sampling offsets (scan) or stages that filter the
// candidates in sequence (sequentialScan, scale exp 0 only), an outlier test
// against a rigid fit of the found nodes, nodes not found either kept at
// their prediction or left out of the correction, and the input nodes the
// model lacks optionally kept. Its scanner is a vbf_LocalScanner working at
// 1 / 2^scale exp of the warped crop.
//
// init and read refuse what a search cannot run: bit parameters that are no
// vbf_BitParam, fewer feature stages than bit parameters, stage arrays
// without a bit feature per scan node no wider than the patch (a higher
// one reads the rows below it), names or states that do not match the scan
// nodes, a scale exp outside 0..30 (read checks what is set;
// init also needs scan nodes, a reference graph and bit parameters). scan
// starts the found positions at the predicted ones; combine refuses an empty
// collection and elements that are not single-stage advanced detectors;
// setNodeFeature refuses an index outside the scan nodes.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_ADVANCEDLOCALSCANDETECTOR_H_
#define KERNEL_COMMON_SRC_BITFEATURE_ADVANCEDLOCALSCANDETECTOR_H_

#include <vector>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/localscandetector.h"
#include "Kernel/common/src/BitFeature/localscanner.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"

class vbf_AdvancedLocalScanDetector : public vbf_LocalDetector {
 public:
  vbf_AdvancedLocalScanDetector() {}
  vbf_AdvancedLocalScanDetector(const vbf_AdvancedLocalScanDetector& detectorA)
      : ert_RefCounted(), vbf_LocalDetector() {
    operator=(detectorA);
  }
  explicit vbf_AdvancedLocalScanDetector(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_AdvancedLocalScanDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vbf_LocalDetector& operator=(const vbf_LocalDetector& detectorA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  ebs_FloatArr actArr() const override { return actArrE; }
  float process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override;
  virtual vbf_AdvancedLocalScanDetector& operator=(const vbf_AdvancedLocalScanDetector& detectorA);

  void init() const;
  vbf_BitParam getBitParam(int32 indexA) const;
  void sequentialScan(const eim_ByteImage& imageA, const ebs_ObjectArr& bitParamArrA,
                      const ebs_ObjectArr& featureArrArrA, const ege_Cluster2D& inClusterA,
                      ege_Cluster2D& outClusterA, ebs_FloatArr& actArrA) const;
  void scan(const eim_ByteImage& imageA, const ebs_ObjectArr& bitParamArrA, const ebs_ObjectArr& featureArrArrA,
            const ege_Cluster2D& inClusterA, ege_Cluster2D& outClusterA, ebs_FloatArr& actArrA) const;
  void applyShapeMap(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const;
  void combine(const ebs_ObjectCollection& detectorArrA);
  void setNodeFeature(int32 indexA, const ebs_Object& featureA, const ebs_String& nameA);
  void removeDroppedNodes();

  const ebs_IntArr& keptNodes() const { return keptE; }
  const ebs_ObjectArr& bitParamArr() const { return bitParamArrE; }
  const ebs_ObjectArr& featureArrArr() const { return featureArrArrE; }

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  int32 scanWidthE = 0;
  int32 scanHeightE = 0;
  int32 scaleExpE = 0;
  bool interpolatedWarpingE = true;
  float warpScaleThresholdE = 2.0f;
  ebs_ObjectRef refGraphE;
  ege_Cluster2D scanNodesE;
  ebs_ObjectRef featureArrE;
  ebs_ObjectRef bitParamE;
  float outlierDistanceE = -1.0f;
  bool sequentialFilterE = false;
  ebs_ObjectRef pcaMapE;
  int32 dimPcaSubSpaceE = 0;
  ebs_StringList nodeNamesE;
  ebs_StringList nodeStatesE;
  bool resetUndetectedPositionsE = false;
  bool keepInputNodesE = false;
  bool weightedPositionE = false;

 private:
  // What read can check: the set members agree with each other.
  void checkStored(const char* signatureA) const;
  // The node window at p for the scanner, in crop coordinates.
  void scanWindow(const ets_Float2DVec& pA) const;

  mutable egp_SpatialGraph workGraphE;
  mutable ege_Cluster2D selectedE;
  mutable ege_Cluster2D predictedE;
  mutable ege_Cluster2D foundE;
  mutable eim_ByteImage workImageE;
  mutable vbf_LocalScanner scannerE;
  mutable ebs_FloatArr actArrE;
  mutable ebs_IntArr keptE;
  mutable ege_RBFMap2D mapE;
  mutable std::vector<vbf_LocalScanInfo> scanInfoE;
  mutable ebs_ByteArr warpBufferE;
  mutable ebs_ObjectArr bitParamArrE;
  mutable ebs_ObjectArr featureArrArrE;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_ADVANCEDLOCALSCANDETECTOR_H_
