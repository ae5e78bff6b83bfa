// Fits between the common nodes of two spatial graphs: the ids of the first
// graph's nodes (non-zero group bits, node order) that the second graph also
// holds, ids below 0 dropped, paired by id. Radial-basis maps, transforms of
// a chosen type, the rigid pose onto image positions and the x-y similarity
// score. Too few common nodes are reported by the geometry fits themselves.
// The graphs are only read, but their node indices may be rebuilt: one
// thread at a time.
#ifndef KERNEL_COMMON_SRC_GRAPH_FITS_H_
#define KERNEL_COMMON_SRC_GRAPH_FITS_H_

#include <utility>
#include <vector>

#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/rbfmap3d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

// Work room of the fits for a caller that fits every frame: kept by the
// caller and passed again, it keeps its capacity, so a fit of graphs no
// larger than before allocates nothing. Run state only (never stored);
// after a call index1E / index2E hold the common nodes' indices in the two
// graphs, in graph1A's node order.
struct egp_FitWork {
  std::vector<std::pair<int32, int32>> sorted1E;  // (id, index) of the nodes with group bits
  std::vector<std::pair<int32, int32>> sorted2E;
  ebs_IntArr index1E;
  ebs_IntArr index2E;
  ege_Cluster2D xy1E;
  ege_Cluster2D xy2E;
  ege_Cluster3D xyz1E;
  ege_Cluster3D xyz2E;
};

// The common ids of the two graphs, in graph1A's node order.
ebs_IntArr egp_commonIds(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A);

void egp_rbfMap2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ege_RBFMap2D& mapA,
                  ets_AltType altTypeA, ege_RBFType rbfTypeA);
ege_RBFMap2D egp_rbfMap2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA,
                          ege_RBFType rbfTypeA);
void egp_rbfMap3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ege_RBFMap3D& mapA,
                  ets_AltType altTypeA, ege_RBFType rbfTypeA);
ege_RBFMap3D egp_rbfMap3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA,
                          ege_RBFType rbfTypeA);
ets_Float2DAlt egp_alt2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA);
// The same with the result in an out argument (the form later modules call).
void egp_alt2D(ets_Float2DAlt& outA, const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
               ets_AltType altTypeA);
ets_Float3DAlt egp_alt3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA);
ets_Float3DAlt egp_alt3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA,
                         egp_FitWork& workA);
// graph1A's common 3-D positions onto graph2A's common x-y positions.
ets_Float3DAlt egp_rigidAlt(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A);
// m / ( d + m ): m the smaller root-mean-square spread of the two common
// x-y point sets, d their root-mean-square distance; 0 for fewer than two
// common ids or a spread below 1e-10. No alignment first; z plays no part.
float egp_similarityXY(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A);
float egp_similarityXY(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, egp_FitWork& workA);
// The name later modules use for the same score.
inline float egp_fit2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) {
  return egp_similarityXY(graph1A, graph2A);
}
inline float egp_fit2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, egp_FitWork& workA) {
  return egp_similarityXY(graph1A, graph2A, workA);
}

#endif  // KERNEL_COMMON_SRC_GRAPH_FITS_H_
