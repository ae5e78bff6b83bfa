#include "Kernel/common/src/Operator/eigenshapemap.h"

#include <cmath>

#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Operator/op_internal.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float3dalt.h"

using vop_internal::expectKey;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;
const uint32 kAllNodes = 0xFFFFFFFFu;

// The point list of the map has one point per reference node only when
// every node has a flag word; the shape vectors are two values a node.
void checkModel(const egp_SpatialGraph& refGraphA, const ets_FloatVec& avgA, const ets_FloatMat& eigenMatA,
                const char* signatureA) {
  const int32 n = refGraphA.numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (refGraphA.node(i).groupBF.word == 0) {
      throw ert_Error("%s:\nreference node %i has flag word 0", signatureA, i);
    }
  }
  if (avgA.size() != 0 && avgA.size() != 2 * n) {
    throw ert_Error("%s:\naverage has %i values, the %i reference nodes need %i", signatureA, avgA.size(), n, 2 * n);
  }
  for (int32 r = 0; r < eigenMatA.size(); ++r) {
    if (eigenMatA[r].size() != 2 * n) {
      throw ert_Error("%s:\neigen row %i has %i values, the %i reference nodes need %i", signatureA, r,
                      eigenMatA[r].size(), n, 2 * n);
    }
  }
}

bool allFinite(const ets_FloatVec& vA) {
  for (int32 i = 0; i < vA.size(); ++i) {
    if (!std::isfinite(vA[i])) return false;
  }
  return true;
}

}  // namespace

VOP_COMMON_MEMBERS(vop_EigenShapeMap, egp_SpatialMap, vop_CID_EigenShapeMap)

vop_EigenShapeMap& vop_EigenShapeMap::operator=(const vop_EigenShapeMap& mapA) {
  if (this == &mapA) return *this;
  egp_SpatialMap::operator=(static_cast<const egp_SpatialMap&>(mapA));
  refGraphE = mapA.refGraphE;
  avgE = mapA.avgE;
  eigenMatE = mapA.eigenMatE;
  subDimE = mapA.subDimE;
  return *this;
}

esm_OutStream& vop_EigenShapeMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  writeHead(*this, outA, kVersion);
  writeField(outA, "ref graph = ", [&] { refGraphE.write(outA); });
  writeField(outA, "avg =       ", [&] { avgE.write(outA); });
  writeField(outA, "eigen mat = ", [&] { eigenMatE.write(outA); });
  writeField(outA, "sub dim =   ", [&] { outA.write(subDimE); });
  return outA;
}

esm_InStream& vop_EigenShapeMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  readHead(*this, inA, kVersion);
  egp_SpatialGraph refGraph;
  ets_FloatVec avg;
  ets_FloatMat eigenMat;
  int32 subDim = -1;
  expectKey(inA, "ref graph =");
  refGraph.read(inA);
  expectKey(inA, "avg =");
  avg.read(inA);
  expectKey(inA, "eigen mat =");
  eigenMat.read(inA);
  expectKey(inA, "sub dim =");
  inA.read(subDim);
  checkModel(refGraph, avg, eigenMat, "esm_InStream& vop_EigenShapeMap::read( esm_InStream& inA )");
  refGraphE = refGraph;
  avgE = avg;
  eigenMatE = eigenMat;
  subDimE = subDim;
  return inA;
}

void vop_EigenShapeMap::map(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const {
  static const char* const kSignature =
      "void vop_EigenShapeMap::map( const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const";
  checkModel(refGraphE, avgE, eigenMatE, kSignature);
  const int32 n = refGraphE.numberOfNodes();
  const int32 k = eigenMatE.size();
  egp_SpatialGraph g(inGraphA);
  ets_Float2DAlt alt = egp_alt2D(g, refGraphE, ets_RIGID_MIRROR);
  g.map(ets_Float3DAlt(alt), g, kAllNodes);
  egp_rbfMap2D(refGraphE, g, warpE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  ege_Cluster2D points = refGraphE.cluster2D(kAllNodes);
  points.transform(warpE);

  ets_FloatVec shape;
  shape.size(2 * n);
  for (int32 i = 0; i < n; ++i) {
    shape[2 * i] = points[i].x;
    shape[2 * i + 1] = points[i].y;
  }
  bool finiteIn = allFinite(shape) && allFinite(avgE);
  for (int32 j = 0; j < k && finiteIn; ++j) finiteIn = allFinite(eigenMatE[j]);
  ets_FloatVec centred = shape;
  if (avgE.size() > 0) centred -= avgE;
  ets_FloatVec coeff = eigenMatE * centred;
  if (subDimE > 0 && subDimE < k) {
    for (int32 j = subDimE; j < k; ++j) coeff[j] = 0.0f;
  }
  if (k > 0) {
    shape = eigenMatE.transposed() * coeff;
  } else {
    shape.fill(0.0f);  // no eigen shape: nothing of the input's shape is kept
  }
  if (avgE.size() > 0) shape += avgE;
  for (int32 i = 0; i < n; ++i) points[i] = ets_Float2DVec(shape[2 * i], shape[2 * i + 1]);
  alt.invert();
  points.transform(alt);
  // A finite model and shape whose rebuilt shape, or its move back into the
  // input's frame, lies past the float range (eigen rows far from unit
  // length: 1e20 rebuilds 1e40 times the shape) gave positions inf and NaN,
  // handed back as mapped. No float holds them: refused, nothing written.
  for (int32 i = 0; i < n && finiteIn; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
      throw ert_Error("%s:\nthe rebuilt shape leaves the float range", kSignature);
    }
  }

  outGraphA = refGraphE;
  for (int32 i = 0; i < n; ++i) outGraphA.node(i).position = ets_Float3DVec(points[i].x, points[i].y, 0.0f);
}
