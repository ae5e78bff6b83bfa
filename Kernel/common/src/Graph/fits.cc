#include "Kernel/common/src/Graph/fits.h"

#include <cmath>

#include "Kernel/common/src/Geometry/rigidalt.h"

namespace {

struct CommonNodes {
  ebs_IntArr index1;
  ebs_IntArr index2;
};

CommonNodes commonNodes(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) {
  ebs_IntArr common = egp_commonIds(graph1A, graph2A);
  CommonNodes nodes;
  nodes.index1 = graph1A.nodeIndexArr(common);
  nodes.index2 = graph2A.nodeIndexArr(common);
  return nodes;
}

}  // namespace

ebs_IntArr egp_commonIds(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) {
  ebs_IntArr common =
      ebs_IntArr::intersection(graph1A.nodeIdArr(ebs_BitField(0xffffffffu)), graph2A.nodeIdArr(ebs_BitField(0xffffffffu)));
  ebs_IntArr kept;
  kept.select(common, common.indicesAbove(-1));
  return kept;
}

void egp_rbfMap2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ege_RBFMap2D& mapA,
                  ets_AltType altTypeA, ege_RBFType rbfTypeA) {
  CommonNodes nodes = commonNodes(graph1A, graph2A);
  mapA.type(rbfTypeA);
  mapA.altType(altTypeA);
  mapA.srcCluster(graph1A.cluster2D(nodes.index1), true);
  mapA.dstCluster(graph2A.cluster2D(nodes.index2), true);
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
  CommonNodes nodes = commonNodes(graph1A, graph2A);
  mapA.type(rbfTypeA);
  mapA.altType(altTypeA);
  mapA.srcCluster(graph1A.cluster3D(nodes.index1));
  mapA.dstCluster(graph2A.cluster3D(nodes.index2));
  mapA.init();
}

ege_RBFMap3D egp_rbfMap3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA,
                          ege_RBFType rbfTypeA) {
  ege_RBFMap3D map;
  egp_rbfMap3D(graph1A, graph2A, map, altTypeA, rbfTypeA);
  return map;
}

ets_Float2DAlt egp_alt2D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA) {
  CommonNodes nodes = commonNodes(graph1A, graph2A);
  return graph1A.cluster2D(nodes.index1).alt(graph2A.cluster2D(nodes.index2), altTypeA);
}

void egp_alt2D(ets_Float2DAlt& outA, const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A,
               ets_AltType altTypeA) {
  outA = egp_alt2D(graph1A, graph2A, altTypeA);
}

ets_Float3DAlt egp_alt3D(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, ets_AltType altTypeA) {
  CommonNodes nodes = commonNodes(graph1A, graph2A);
  return graph1A.cluster3D(nodes.index1).alt(graph2A.cluster3D(nodes.index2), altTypeA);
}

ets_Float3DAlt egp_rigidAlt(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) {
  CommonNodes nodes = commonNodes(graph1A, graph2A);
  return ege_rigidAlt(graph1A.cluster3D(nodes.index1), graph2A.cluster2D(nodes.index2));
}

float egp_similarityXY(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A) {
  CommonNodes nodes = commonNodes(graph1A, graph2A);
  int32 n = nodes.index1.size();
  if (n < 2) return 0;
  ege_Cluster2D cluster1 = graph1A.cluster2D(nodes.index1);
  ege_Cluster2D cluster2 = graph2A.cluster2D(nodes.index2);
  float e1 = cluster1.rmsRadius();
  float e2 = cluster2.rmsRadius();
  float m = e1 < e2 ? e1 : e2;
  if (static_cast<double>(m) < 1e-10) return 0;
  float sum = 0;
  for (int32 i = 0; i < n; ++i) sum = static_cast<float>(sum + (cluster1[i] - cluster2[i]).norm2());
  float d = sqrtf(sum / static_cast<float>(n));
  return m / (d + m);
}
