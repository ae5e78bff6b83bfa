// vpf_LocalDetector: refines a landmark graph that a coarser stage placed on
// a face. The input is aligned to the reference graph (rigid with
// mirroring), the reference graph is warped onto it by a linear radial-basis
// map, and the image section that holds every scan node's search window is
// resampled into the reference frame. Each scan node's pose feature is
// evaluated at every window of its search range (windows below the contrast
// limit score -1); responses tanh(0.01 a / 2) above 0 add up to the node's
// activity and, optionally, weight its found position. Outliers against a
// rigid fit lose their activity; a second radial-basis map from expected to
// found positions (at least half of the nodes, best first) warps the
// reference graph, which is brought back into the image, optionally joined
// by the input's other nodes and constrained by the shape map. The
// confidence grows with the number of detected nodes and their activities.
//
// The stored model (sizes, switches, reference graph, scan node positions
// with their features and texts, shape map, reference pose) is kept apart
// from the working members; every change of the model clears initializedE,
// and init prepares the feature array (compact features when asked) and is
// marked done only when it succeeded. Reading takes versions 1.00 to 1.03,
// the "scan nodes:" block and a list of detectors to combine; it writes
// 1.03. Counts, text lists shorter than the nodes, negative or too wide
// patch sizes and the old pca map's entries are checked when read (scan
// sizes, longer lists and the held objects are taken as stored, and nodes
// dropped as skipped take their features along only from a collection
// that reaches them); a refused read leaves the detector as it was. The
// search refuses a missing reference graph and a feature array that does
// not hold one pose feature per scan node, returns confidence 0 and the
// fitted reference graph without scan nodes, and writes outGraphA only at
// its end (it may be inGraphA). process is const but rewrites the working
// members: one detector serves one thread.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_LOCALDETECTOR_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_LOCALDETECTOR_H_

#include <vector>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/PoseFeature/localscanner.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ebs_ObjectCollection;

class vpf_LocalDetector : public vde_LocalDetector {
 public:
  vpf_LocalDetector() {}
  vpf_LocalDetector(const vpf_LocalDetector& detectorA) : ert_RefCounted(), vde_LocalDetector() {
    operator=(detectorA);
  }
  // A local detector is copied, a collection of them combined (create).
  explicit vpf_LocalDetector(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_LocalDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vde_LocalDetector::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  vde_LocalDetector& operator=(const vde_LocalDetector& detectorA) override {
    operator=(static_cast<const ebs_Object&>(detectorA));
    return *this;
  }
  // (tilt, pan) of the reference pose.
  ets_Float2DVec offset() const override;
  using vde_LocalDetector::process;
  float process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override;
  virtual vpf_LocalDetector& operator=(const vpf_LocalDetector& detectorA);
  // The node activities of the last search.
  virtual ebs_FloatArr activityArr() const { return activityArrE; }
  // Appends another detector's scan nodes and features; sizes and warping
  // must agree, and both or neither must carry features.
  virtual void merge(const vde_LocalDetector& detectorA);

  // This detector becomes the combination of all detectors of the
  // collection (nested collections are combined first).
  void create(const ebs_ObjectCollection& detectorArrA);
  // Geometry of an untrained detector for images scaled by factorA (> 0).
  void scale(float factorA);
  void init() const;
  // Feature (or one feature per set) and label of scan node nodeIndexA.
  void setNodeFeature(int32 nodeIndexA, const ebs_Object& featureA, const ebs_String& labelA);
  int32 nodeCount() const { return nodePosArrE.size(); }
  bool initialized() const { return initializedE; }

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  int32 scanWidthE = 0;
  int32 scanHeightE = 0;
  bool interpolatedWarpingE = true;
  float warpScaleThresholdE = 2.0f;
  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph
  ege_Cluster2D nodePosArrE;
  // A collection: feature i of scan node i, or (set form) collections of one
  // feature per node. init may replace it by its compact form.
  mutable ebs_ObjectRef featureArrE;
  float outlierDistanceE = -1.0f;
  ebs_ObjectRef shapeMapE;  // an egp_SpatialMap
  ebs_StringList labelListE;
  ebs_StringList statusListE;
  ebs_StringList remarkListE;
  bool resetUndetectedPositionsE = false;
  bool keepInputNodesE = false;
  bool weightedPositionE = false;
  bool compactFeaturesE = false;
  float minContrastE = 0.0f;
  ets_Float3DVec refPoseE;

 private:
  // The stored form into this detector as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  // Drops the nodes whose status is "-" with their features and texts.
  void removeSkippedNodes();
  // Raises "<signatureA>:\n..." unless the texts have one entry per node.
  void checkLists(const char* signatureA) const;
  // The stored fields of a text form after the class tag and version.
  void readFields(esm_InStream& inA, int32 versionA, ebs_ObjectRef& pcaMapA, int32& pcaDimA);
  void readNodes(esm_InStream& inA);
  // Raises merge's refusals for otherA, changing nothing.
  void checkMergeable(const vpf_LocalDetector& otherA) const;
  // The nodes, texts and features of the checked othersA appended in turn
  // (what merging them one after the other gives), then init.
  void append(const std::vector<const vpf_LocalDetector*>& othersA);
  void writeNodes(esm_OutStream& outA) const;
  // The old pca map as an eigen-shape map.
  void takePcaMap(const ebs_ObjectRef& pcaMapA, int32 pcaDimA);
  // Found positions and activities of every scan node in the work image.
  void scanNodes() const;
  // Steps after the final warp: input nodes kept, shape map, output.
  void finish(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const;

  mutable egp_SpatialGraph workGraphE;
  mutable ege_Cluster2D tmpPosArrE;
  mutable ege_Cluster2D expectedPosArrE;
  mutable ege_Cluster2D foundPosArrE;
  mutable eim_ByteImage workImageE;
  mutable vpf_LocalScanner scannerE;
  mutable ebs_FloatArr activityArrE;
  mutable ebs_IntArr selectionArrE;
  mutable ege_RBFMap2D rbfMapE;
  mutable ebs_ObjectArr workFeatureArrE;
  mutable ebs_ByteArr warpBufferE;
  mutable bool initializedE = false;
};

// The search's confidence from its node activities: with c of the n at 0
// or more, summing to s, (c - 1 + s / c) / n (s / c in float, the rest in
// double); 0 when none is.
float vpf_localConfidence(const ebs_FloatArr& actArrA);

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_LOCALDETECTOR_H_
