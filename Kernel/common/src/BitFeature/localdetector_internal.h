// What the local detectors share (the bit-feature ones all of it, the pose
// detector the model placement, node selection, confidence and final warp):
// the checks of their per-node feature stages and of the shape model, the
// shape step itself, and the text lines of their scan nodes (state, name,
// model position).
#ifndef KERNEL_COMMON_SRC_BITFEATURE_LOCALDETECTOR_INTERNAL_H_
#define KERNEL_COMMON_SRC_BITFEATURE_LOCALDETECTOR_INTERNAL_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

namespace vbf_internal {

// stageA must be a collection holding a vbf_Feature for each of the nodesA
// scan nodes, each no wider than the patch.
void checkNodeFeatures(const ebs_Object& stageA, int32 nodesA, int32 patchWidthA, const char* signatureA);
// The windows one search rates, nodesA x stagesA x (scanWidthA + 1) x
// (scanHeightA + 1), at most 2^24, else "<signatureA>:\n<count> window
// positions (...) pass 2^24".
void checkSearchSize(int32 nodesA, int32 stagesA, int32 scanWidthA, int32 scanHeightA, const char* signatureA);
// Empty, or a set with basis 515 (rows of 2m), mean 516 (2m) and shape graph
// 2 (m nodes).
void checkPcaMap(const ebs_ObjectRef& pcaMapA, const char* signatureA);
// The shape step: inGraphA aligned rigidly onto the shape graph, the shape
// graph's positions through a radial-basis refit (into mapA), projected onto
// the first dimA coefficients and placed back; outGraphA becomes the shape
// graph with those positions (z 0).
void applyShapeMap(const ebs_ObjectRef& pcaMapA, int32 dimA, ege_RBFMap2D& mapA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA);
// The model placed on inGraphA and the crop around the predicted scan
// nodes: the rigid fit of inGraphA onto refA (mirrors allowed), the
// radial-basis fit of refA onto it (into mapA), the scan nodes through that
// map (predictedA) and the model bent likewise (workA), the box of the
// predicted nodes grown by marginXA, marginYA and everything moved into it.
// Returns the transform from image to crop; widthA, heightA get the crop
// size. A predicted node or a box that is not finite, or a box beyond
// int32, raises.
ets_Float2DAlt placeModel(const egp_SpatialGraph& inGraphA, const egp_SpatialGraph& refA,
                          const ege_Cluster2D& scanNodesA, float marginXA, float marginYA, egp_SpatialGraph& workA,
                          ege_Cluster2D& predictedA, ege_RBFMap2D& mapA, int32& widthA, int32& heightA,
                          const char* signatureA);
// The better half of the nodes by activity and every further node not
// below 0 (keptA, best first); predictedA and foundA keep those nodes in
// that order (scratchA is work space).
void keepBest(const ebs_FloatArr& actA, ebs_IntArr& keptA, ege_Cluster2D& scratchA, ege_Cluster2D& predictedA,
              ege_Cluster2D& foundA);
// ((c - 1) + s / c) / n in double as float; 0 for c = 0. exactSumA is the
// same sum in double, taken where the float sum is not finite.
float confidenceOf(int32 countA, float sumA, double exactSumA, int32 nodesA);
// The model follows the found nodes (radial-basis fit predicted -> found)
// and goes back to image coordinates through the inverse of altA.
void followFound(ege_RBFMap2D& mapA, const ege_Cluster2D& predictedA, const ege_Cluster2D& foundA,
                 egp_SpatialGraph& workA, const ets_Float2DAlt& altA);

// "nodes = n" and n lines; a state or name holding a double quote is refused
// with an error naming signatureA (the writer).
void writeNodes(esm_OutStream& outA, const ege_Cluster2D& nodesA, const ebs_StringList& namesA,
                const ebs_StringList& statesA, const char* signatureA);
// The count (checked against the stream) and that many lines, after "nodes =".
void readCountedNodes(esm_InStream& inA, ege_Cluster2D& nodesA, ebs_StringList& namesA, ebs_StringList& statesA,
                      const char* signatureA);
// One line appended.
void readNodeLine(esm_InStream& inA, ege_Cluster2D& nodesA, ebs_StringList& namesA, ebs_StringList& statesA);

}  // namespace vbf_internal

#endif  // KERNEL_COMMON_SRC_BITFEATURE_LOCALDETECTOR_INTERNAL_H_
