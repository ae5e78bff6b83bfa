// vbf_LocalScanDetector refines the landmarks of a face graph: it aligns its
// reference model to the given graph (rigid, mirroring allowed), warps the
// region around the predicted scan nodes into a work image, searches a
// small window of patch positions around every predicted node with that
// node's bit feature, bends the model onto the best half of the nodes (and
// every node scoring 0 or more) and returns the placed model graph with the
// confidence ((c - 1) + s / c) / n of the c nodes whose best activity is not
// negative. An optional shape model (pca map: basis 515, mean 516, shape
// graph 2) pulls the result into its first dim coefficients.
//
// vbf_LocalScanInfo is the per-node record of the advanced detector's
// level-by-level search: live candidate indices, their activities, the best
// candidate and the final position.
//
// read takes what is stored; process (and the shape step) refuse a
// configuration they cannot run: no scan nodes, a patch not of 1 to 32
// rows, a feature arr without one vbf_Feature per scan node no wider than
// the patch (a higher one reads the rows below it), a bit param that is no
// vbf_BitParam, an empty ref graph, a pca map whose basis, mean or shape
// graph do not match; a negative dim pca sub space counts as 0; non-finite
// positions and work images beyond int32 raise.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_LOCALSCANDETECTOR_H_
#define KERNEL_COMMON_SRC_BITFEATURE_LOCALSCANDETECTOR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/BitFeature/localscanner.h"
#include "Kernel/common/src/BitFeature/scanner.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class vbf_LocalScanDetector : public vbf_LocalDetector {
 public:
  vbf_LocalScanDetector() {}
  vbf_LocalScanDetector(const vbf_LocalScanDetector& detectorA) : ert_RefCounted(), vbf_LocalDetector() {
    operator=(detectorA);
  }
  explicit vbf_LocalScanDetector(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_LocalScanDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vbf_LocalDetector& operator=(const vbf_LocalDetector& detectorA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  ebs_FloatArr actArr() const override { return actArrE; }
  float process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override;
  virtual vbf_LocalScanDetector& operator=(const vbf_LocalScanDetector& detectorA);

  void applyShapeMap(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const;
  // The configuration checks of read and process ("<signature>:\n<reason>").
  void check(const char* signatureA) const;
  // Work members of the last search, for inspection.
  const ebs_IntArr& keptNodes() const { return keptE; }
  const eim_ByteImage& workImage() const { return workImageE; }

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  int32 scanWidthE = 0;
  int32 scanHeightE = 0;
  ebs_ObjectRef refGraphE;
  ege_Cluster2D scanNodesE;
  ebs_ObjectRef featureArrE;
  ebs_ObjectRef bitParamE;
  ebs_ObjectRef pcaMapE;
  int32 dimPcaSubSpaceE = 0;
  ebs_StringList nodeNamesE;
  ebs_StringList nodeStatesE;

 private:
  mutable egp_SpatialGraph workGraphE;
  mutable ege_Cluster2D selectionE;
  mutable ege_Cluster2D predictedE;
  mutable ege_Cluster2D foundE;
  mutable eim_ByteImage workImageE;
  mutable vbf_Scanner scannerE;
  mutable ebs_FloatArr actArrE;
  mutable ebs_IntArr keptE;
  mutable ege_RBFMap2D mapE;
};

class vbf_LocalScanInfo : public ebs_Object {
 public:
  vbf_LocalScanInfo() {}
  vbf_LocalScanInfo(const vbf_LocalScanInfo& infoA) : vbf_LocalScanInfo() { operator=(infoA); }
  explicit vbf_LocalScanInfo(const ebs_Object& objectA) : vbf_LocalScanInfo() { operator=(objectA); }
  ~vbf_LocalScanInfo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vbf_LocalScanInfo& operator=(const vbf_LocalScanInfo& infoA);

  void reset();
  void add(int32 indexA, float actA);
  // entryA must be a live entry (raises otherwise).
  void update(int32 levelA, int32 entryA, float actA);
  void finish(int32 levelA, const vbf_LocalScanner& scannerA);
  // best act when above 0, else (best lvl + best act + 1) / levels - 1
  // (raises with levels 0: no level evaluated).
  float score() const;

  ebs_IntArr idxArrE;
  ebs_FloatArr actArrE;
  int32 bestIdxE = 0;
  float bestActE = -1.0f;
  int32 bestLvlE = 0;
  int32 levelsE = 0;
  ets_Float2DVec bestPosE;
  bool weightedBestPositionE = false;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_LOCALSCANDETECTOR_H_
