// What the two local detectors share: the checks of their per-node feature
// stages and of the shape model, the shape step itself, and the text lines
// of their scan nodes (state, name, model position).
#ifndef KERNEL_COMMON_SRC_BITFEATURE_LOCALDETECTOR_INTERNAL_H_
#define KERNEL_COMMON_SRC_BITFEATURE_LOCALDETECTOR_INTERNAL_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace vbf_internal {

// stageA must be a collection holding a vbf_Feature for each of the nodesA
// scan nodes, each fitting the patch.
void checkNodeFeatures(const ebs_Object& stageA, int32 nodesA, int32 patchWidthA, int32 patchHeightA,
                       const char* signatureA);
// Empty, or a set with basis 515 (rows of 2m), mean 516 (2m) and shape graph
// 2 (m nodes).
void checkPcaMap(const ebs_ObjectRef& pcaMapA, const char* signatureA);
// The shape step: inGraphA aligned rigidly onto the shape graph, the shape
// graph's positions through a radial-basis refit (into mapA), projected onto
// the first dimA coefficients and placed back; outGraphA becomes the shape
// graph with those positions (z 0).
void applyShapeMap(const ebs_ObjectRef& pcaMapA, int32 dimA, ege_RBFMap2D& mapA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA);
// "nodes = n" and n lines.
void writeNodes(esm_OutStream& outA, const ege_Cluster2D& nodesA, const ebs_StringList& namesA,
                const ebs_StringList& statesA);
// The count (checked against the stream) and that many lines, after "nodes =".
void readCountedNodes(esm_InStream& inA, ege_Cluster2D& nodesA, ebs_StringList& namesA, ebs_StringList& statesA,
                      const char* signatureA);
// One line appended.
void readNodeLine(esm_InStream& inA, ege_Cluster2D& nodesA, ebs_StringList& namesA, ebs_StringList& statesA);

}  // namespace vbf_internal

#endif  // KERNEL_COMMON_SRC_BITFEATURE_LOCALDETECTOR_INTERNAL_H_
