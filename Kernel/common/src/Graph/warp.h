// The least-squares 3x3 map between two position sets (egp_transformMat),
// which also sets a graph's principal matrix from a reference graph
// (egp_SpatialGraph::alignPrincipalMat), and the similarity warps of
// egp_SpatialGraph (warpSimilar in x-y, warpSimilarXY in 3-D), declared with
// the class. Sizes are checked first and raise ert_Error with nothing
// changed. Stateless; the graphs follow the one-thread rule of the class.
#ifndef KERNEL_COMMON_SRC_GRAPH_WARP_H_
#define KERNEL_COMMON_SRC_GRAPH_WARP_H_

#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/mat3d.h"

// M with M · ( p1 − mean1 ) ≈ p2 − mean2; the zero matrix for a degenerate
// first set. With completeZA and a second set in a plane z = constant the
// third row is filled so the third column is orthogonal to the first two
// (skipped, row 0, when that would divide by zero or give no number).
ets_Float3DMat egp_transformMat(const ets_Float3DVecArr& posArr1A, const ets_Float3DVecArr& posArr2A,
                                bool completeZA);
// All nodes of graph1A paired with the first nodes of graph2A, which must
// have at least as many.
ets_Float3DMat egp_transformMat(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, bool completeZA);

#endif  // KERNEL_COMMON_SRC_GRAPH_WARP_H_
