/*
 * Pairs the nodes of two graphs by id and hands their positions, as point clusters of equal
 * length, to alignment fits, radial basis function maps or a similarity score. Every public call
 * first runs commonNodes, which leaves two index arrays in an egp_FitWork; entry k of one
 * corresponds to entry k of the other. The clusters are then built in that order, so the
 * correspondence rests on position alone. Overloads that take a work object reuse its arrays,
 * while the others create one per call.
 */
#include "Kernel/common/src/Graph/fits.h"

#include <cmath>

#include "Kernel/common/src/Geometry/rigidalt.h"

#include <algorithm>

namespace {

// (id, index) of every node with a group bit, by id, equal ids by index.
void sortedIds(const egp_SpatialGraph& graphA, std::vector<std::pair<int32, int32>>& outA) {
  // A reused work object still holds the pairs of the previous call.
  outA.clear();
  int32 n = graphA.numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (graphA.node(i).groupBF.word != 0) outA.emplace_back(graphA.node(i).id, i);
  }
  // Pairs compare by id and then by index, so the first entry of a run of equal ids has the lowest
  // index; lowestIndex relies on this.
  std::sort(outA.begin(), outA.end());
}

// The lowest index of a node with idA, or -1.
int32 lowestIndex(const std::vector<std::pair<int32, int32>>& sortedA, int32 idA) {
  // The -1 sorts before any real index, so the search lands on the first pair with this id. With
  // (4,0), (7,2), (7,5), id 7 gives 2, while id 5 lands on (7,2), whose id differs, and gives -1.
  auto found = std::lower_bound(sortedA.begin(), sortedA.end(), std::pair<int32, int32>(idA, -1));
  return found != sortedA.end() && found->first == idA ? found->second : -1;
}

// Each node of graph1A with a group bit and an id of 0 or more that graph2A
// holds too, in node order (a repeated id each time), paired with the
// lowest index of that id in either graph.
void commonNodes(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, egp_FitWork& workA) {
  sortedIds(graph1A, workA.sorted1E);
  sortedIds(graph2A, workA.sorted2E);
  int32 n = graph1A.numberOfNodes();
  // Each node of graph1A adds at most one pair, so n entries suffice; both arrays are cut to the k
  // used at the end.
  workA.index1E.size(n);
  workA.index2E.size(n);
  int32 k = 0;
  for (int32 i = 0; i < n; ++i) {
    const egp_RawNode& node = graph1A.node(i);
    if (node.groupBF.word == 0 || node.id < 0) continue;
    int32 other = lowestIndex(workA.sorted2E, node.id);
    if (other < 0) continue;
    // Nodes 2 and 5 sharing id 7 give two entries, both naming node 2, so a repeated id counts
    // twice in a fit but node 5's position is not used.
    workA.index1E[k] = lowestIndex(workA.sorted1E, node.id);
    workA.index2E[k] = other;
    ++k;
  }
  workA.index1E.size(k);
  workA.index2E.size(k);
}

void fillXY(const egp_SpatialGraph& graphA, const ebs_IntArr& indexArrA, ege_Cluster2D& outA) {
  outA.size(indexArrA.size());
  for (int32 k = 0; k < indexArrA.size(); ++k) {
    const ets_Float3DVec& p = graphA.node(indexArrA[k]).position;
    outA[k] = ets_Float2DVec(p.x, p.y);
  }
}

// The similarity score in double, for spreads past the float range: their
// root-mean-square radii came out infinite and m / ( d + m ) NaN.
float similarityInDouble(const ege_Cluster2D& cluster1A, const ege_Cluster2D& cluster2A) {
  // Both clusters must have this same, nonzero size: n also bounds the loops over cluster2A and
  // divides the sums.
  int32 n = cluster1A.size();
  auto rmsRadius = [n](const ege_Cluster2D& clusterA) {
    double cx = 0, cy = 0;
    for (int32 i = 0; i < n; ++i) {
      cx += clusterA[i].x;
      cy += clusterA[i].y;
    }
    cx /= n;
    cy /= n;
    double sum = 0;
    for (int32 i = 0; i < n; ++i) {
      double dx = clusterA[i].x - cx, dy = clusterA[i].y - cy;
      sum += dx * dx + dy * dy;
    }
    return std::sqrt(sum / n);
  };
  double m = std::min(rmsRadius(cluster1A), rmsRadius(cluster2A));
  double sum = 0;
  for (int32 i = 0; i < n; ++i) {
    double dx = static_cast<double>(cluster1A[i].x) - cluster2A[i].x;
    double dy = static_cast<double>(cluster1A[i].y) - cluster2A[i].y;
    sum += dx * dx + dy * dy;
  }
  return static_cast<float>(m / (std::sqrt(sum / n) + m));
}

void fillXYZ(const egp_SpatialGraph& graphA, const ebs_IntArr& indexArrA, ege_Cluster3D& outA) {
  outA.size(indexArrA.size());
  for (int32 k = 0; k < indexArrA.size(); ++k) outA[k] = graphA.node(indexArrA[k]).position;
}

}  // namespace

ebs_IntArr egp_commonIds(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) {
  egp_FitWork work;
  commonNodes(graph1A, graph2A, work);
  ebs_IntArr ids;
  ids.size(work.index1E.size());
  for (int32 k = 0; k < ids.size(); ++k) ids[k] = graph1A.node(work.index1E[k]).id;
  return ids;
}

void egp_rbfMap2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ege_RBFMap2D& mapA,
                  ets_AltType altTypeA, ege_RBFType rbfTypeA) {
  egp_FitWork nodes;
  commonNodes(graph1A, graph2A, nodes);
  // Both types and both clusters are set before init, which comes last.
  mapA.type(rbfTypeA);
  mapA.altType(altTypeA);
  mapA.srcCluster(graph1A.cluster2D(nodes.index1E), true);
  mapA.dstCluster(graph2A.cluster2D(nodes.index2E), true);
  mapA.init();
}

ege_RBFMap2D egp_rbfMap2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA,
                          ege_RBFType rbfTypeA) {
  ege_RBFMap2D map;
  egp_rbfMap2D(graph1A, graph2A, map, altTypeA, rbfTypeA);
  return map;
}

void egp_rbfMap3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ege_RBFMap3D& mapA,
                  ets_AltType altTypeA, ege_RBFType rbfTypeA) {
  egp_FitWork nodes;
  commonNodes(graph1A, graph2A, nodes);
  mapA.type(rbfTypeA);
  mapA.altType(altTypeA);
  mapA.srcCluster(graph1A.cluster3D(nodes.index1E));
  mapA.dstCluster(graph2A.cluster3D(nodes.index2E));
  mapA.init();
}

ege_RBFMap3D egp_rbfMap3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA,
                          ege_RBFType rbfTypeA) {
  ege_RBFMap3D map;
  egp_rbfMap3D(graph1A, graph2A, map, altTypeA, rbfTypeA);
  return map;
}

ets_Float2DAlt egp_alt2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA) {
  egp_FitWork nodes;
  commonNodes(graph1A, graph2A, nodes);
  return graph1A.cluster2D(nodes.index1E).alt(graph2A.cluster2D(nodes.index2E), altTypeA);
}

void egp_alt2D(ets_Float2DAlt& outA, const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
               ets_AltType altTypeA) {
  outA = egp_alt2D(graph1A, graph2A, altTypeA);
}

ets_Float3DAlt egp_alt3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA) {
  egp_FitWork work;
  return egp_alt3D(graph1A, graph2A, altTypeA, work);
}

ets_Float3DAlt egp_alt3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA,
                         egp_FitWork& workA) {
  // Overwrites the indices and 3D points in workA, so calls running at the same time each need
  // their own.
  commonNodes(graph1A, graph2A, workA);
  fillXYZ(graph1A, workA.index1E, workA.xyz1E);
  fillXYZ(graph2A, workA.index2E, workA.xyz2E);
  return workA.xyz1E.alt(workA.xyz2E, altTypeA);
}

ets_Float3DAlt egp_rigidAlt(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) {
  egp_FitWork nodes;
  commonNodes(graph1A, graph2A, nodes);
  // Fits 3D points of graph1A to 2D points of graph2A, whose z plays no part.
  return ege_rigidAlt(graph1A.cluster3D(nodes.index1E), graph2A.cluster2D(nodes.index2E));
}

float egp_similarityXY(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) {
  egp_FitWork work;
  return egp_similarityXY(graph1A, graph2A, work);
}

// The score is m / (d + m), with m the smaller rms radius and d the rms distance between paired
// points, not aligned beforehand, so a mere shift lowers it. Points (0,0), (2,0) against (0,1),
// (2,1) have m = 1 and d = 1, giving 0.5; coinciding points give 1.
float egp_similarityXY(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, egp_FitWork& workA) {
  commonNodes(graph1A, graph2A, workA);
  int32 n = workA.index1E.size();
  // One point has no spread to measure the distance against, and none would divide by zero below.
  if (n < 2) return 0;
  ege_Cluster2D& cluster1 = workA.xy1E;
  ege_Cluster2D& cluster2 = workA.xy2E;
  fillXY(graph1A, workA.index1E, cluster1);
  fillXY(graph2A, workA.index2E, cluster2);
  float e1 = cluster1.rmsRadius();
  float e2 = cluster2.rmsRadius();
  float m = e1 < e2 ? e1 : e2;
  // Nodes piled on one spot score 0 even when both graphs agree, which also keeps 0 / 0 out of the
  // final division.
  if (static_cast<double>(m) < 1e-10) return 0;
  // The smaller radius is infinite only if both are; with one infinite, the finite one serves as
  // m.
  if (std::isinf(m)) return similarityInDouble(cluster1, cluster2);
  float sum = 0;
  for (int32 i = 0; i < n; ++i) sum = static_cast<float>(sum + (cluster1[i] - cluster2[i]).norm2());
  float d = sqrtf(sum / static_cast<float>(n));
  // Radii taken in double where their float sums overflow come back finite,
  // while the distances' float sum may still overflow (far graphs scored 0).
  if (std::isinf(d)) return similarityInDouble(cluster1, cluster2);
  return m / (d + m);
}
