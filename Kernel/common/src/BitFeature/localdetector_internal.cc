#include "Kernel/common/src/BitFeature/localdetector_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/feature.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace vbf_internal {

namespace {

bool isGraph(const ebs_ObjectRef& refA) {
  return !refA.isNull() && refA.get()->isA(egp_classIdOf(egp_CID_SpatialGraph));
}

const egp_SpatialGraph& graphOf(const ebs_ObjectRef& refA) { return static_cast<const egp_SpatialGraph&>(*refA.get()); }

}  // namespace

void checkNodeFeatures(const ebs_Object& stageA, int32 nodesA, int32 patchWidthA, const char* signatureA) {
  if (!stageA.isA(ebs_basicClassId(ebs_CID_ObjectCollection))) refuse(signatureA, "feature arr is no collection");
  const ebs_ObjectCollection& features = static_cast<const ebs_ObjectCollection&>(stageA);
  if (features.size() < nodesA) refuse(signatureA, "%i features for %i scan nodes", features.size(), nodesA);
  for (int32 i = 0; i < nodesA; ++i) {
    if (features.objectPtr(i).isNull() || !features.object(i).isA(vbf_classIdOf(vbf_CID_Feature))) {
      refuse(signatureA, "feature %i is no bit feature", i);
    }
    const vbf_Feature& feature = static_cast<const vbf_Feature&>(features.object(i));
    // A feature reads patchWidth() column words from the window's column: a
    // wider one would read past the scanner's words at the region's last
    // columns. A higher one reads rows of the same 32-row words (the rows
    // below the window, 0 past the bit image) and is taken.
    if (feature.patchWidth() > patchWidthA) {
      refuse(signatureA, "feature %i does not fit the patch", i);
    }
  }
}

// Each stored count is bounded on its own (the nodes by the stream, a
// window side by the work image), but not their product: a stored scan of
// 40000 x 40000 rated 1.6 billion windows for each node, and a model of
// 10000 nodes with a scan of 2000 x 2000 forty billion, hours for one
// search. The built landmark models scan 14 to 16 positions a side; 2^24
// windows, a search of seconds, lie far beyond them.
const double kMaxSearchWindows = 16777216.0;

void checkSearchSize(int32 nodesA, int32 stagesA, int32 scanWidthA, int32 scanHeightA, const char* signatureA) {
  const double positions = std::max(0.0, static_cast<double>(scanWidthA) + 1.0) *
                           std::max(0.0, static_cast<double>(scanHeightA) + 1.0);
  const double windows = static_cast<double>(nodesA) * static_cast<double>(stagesA) * positions;
  if (windows > kMaxSearchWindows) {
    refuse(signatureA, "%.0f window positions (%i scan nodes, %i stages, scan %i x %i) pass 2^24", windows, nodesA,
           stagesA, scanWidthA, scanHeightA);
  }
}

void checkPcaMap(const ebs_ObjectRef& pcaMapA, const char* signatureA) {
  if (pcaMapA.isNull()) return;
  if (!pcaMapA.get()->isA(ebs_basicClassId(ebs_CID_ObjectSet))) refuse(signatureA, "pca map is no object set");
  const ebs_ObjectSet& set = static_cast<const ebs_ObjectSet&>(*pcaMapA.get());
  const ebs_ObjectRef& shape = set.objectRef(2);
  const ebs_ObjectRef& basis = set.objectRef(515);
  const ebs_ObjectRef& mean = set.objectRef(516);
  if (!isGraph(shape)) refuse(signatureA, "pca map entry 2 is no spatial graph");
  const int64 m2 = 2 * static_cast<int64>(graphOf(shape).numberOfNodes());
  if (basis.isNull() || !basis.get()->isA(ets_classIdOf(ets_CID_FloatMat))) {
    refuse(signatureA, "pca map entry 515 is no float matrix");
  }
  const ets_FloatMat& mat = static_cast<const ets_FloatMat&>(*basis.get());
  for (int32 r = 0; r < mat.size(); ++r) {
    if (mat[r].size() != m2) refuse(signatureA, "pca basis row %i has not %lli columns", r, static_cast<long long>(m2));
  }
  if (mean.isNull() || !mean.get()->isA(ets_classIdOf(ets_CID_FloatVec))) {
    refuse(signatureA, "pca map entry 516 is no float vector");
  }
  // An empty mean is a mean of zeros; any other length must be the shape's,
  // else the shape vector's subtraction refuses it.
  const int32 meanSize = static_cast<const ets_FloatVec&>(*mean.get()).size();
  if (meanSize != 0 && meanSize != m2) {
    throw ert_Error("%s:\nfloatVecA.sizeE (%i) != sizeE (%i)",
                    "ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA )", meanSize,
                    static_cast<int32>(m2));
  }
}

void applyShapeMap(const ebs_ObjectRef& pcaMapA, int32 dimA, ege_RBFMap2D& mapA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA) {
  const ebs_BitField kAllNodes(0xFFFFFFFFu);
  const ebs_ObjectSet& set = static_cast<const ebs_ObjectSet&>(*pcaMapA.get());
  const ets_FloatMat& basis = static_cast<const ets_FloatMat&>(*set.objectRef(515).get());
  const ets_FloatVec& mean = static_cast<const ets_FloatVec&>(*set.objectRef(516).get());
  const egp_SpatialGraph& shape = static_cast<const egp_SpatialGraph&>(*set.objectRef(2).get());
  egp_SpatialGraph t = inGraphA;
  const ets_Float2DAlt a = egp_alt2D(t, shape, ets_RIGID_MIRROR);
  t.mapXY(a, kAllNodes);
  egp_rbfMap2D(shape, t, mapA, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  ege_Cluster2D points = shape.cluster2D(kAllNodes);
  points.transform(mapA);
  const int32 m = points.size();
  const int32 rows = basis.size();
  // Coefficients M (v - mu), the first dim kept (a negative dim keeps none).
  const bool hasMean = mean.size() != 0;
  std::vector<float> centred(static_cast<size_t>(2 * m));
  for (int32 i = 0; i < m; ++i) {
    centred[static_cast<size_t>(2 * i)] = hasMean ? points[i].x - mean[2 * i] : points[i].x;
    centred[static_cast<size_t>(2 * i + 1)] = hasMean ? points[i].y - mean[2 * i + 1] : points[i].y;
  }
  std::vector<float> coeffs(static_cast<size_t>(rows), 0.0f);
  const int32 keep = std::min(std::max(dimA, 0), rows);
  for (int32 r = 0; r < keep; ++r) {
    float sum = 0.0f;
    for (int32 j = 0; j < 2 * m; ++j) sum = sum + basis[r][j] * centred[static_cast<size_t>(j)];
    coeffs[static_cast<size_t>(r)] = sum;
  }
  // v = M^T c + mu.
  for (int32 j = 0; j < 2 * m; ++j) {
    float sum = 0.0f;
    for (int32 r = 0; r < rows; ++r) sum = sum + basis[r][j] * coeffs[static_cast<size_t>(r)];
    const float v = hasMean ? sum + mean[j] : sum;
    if (j % 2 == 0) {
      points[j / 2].x = v;
    } else {
      points[j / 2].y = v;
    }
  }
  ets_Float2DAlt inverse = a;
  inverse.invert();
  points.transform(inverse);
  ets_Float2DVecArr positions;
  positions.size(m);
  for (int32 i = 0; i < m; ++i) positions[i] = points[i];
  outGraphA = shape;
  outGraphA.setPositionsXY(positions);
}

ets_Float2DAlt placeModel(const egp_SpatialGraph& inGraphA, const egp_SpatialGraph& refA,
                          const ege_Cluster2D& scanNodesA, float marginXA, float marginYA, egp_SpatialGraph& workA,
                          ege_Cluster2D& predictedA, ege_RBFMap2D& mapA, int32& widthA, int32& heightA,
                          const char* signatureA) {
  const ebs_BitField kAllNodes(0xFFFFFFFFu);
  ets_Float2DAlt alt = egp_alt2D(inGraphA, refA, ets_RIGID_MIRROR);
  workA = inGraphA;
  workA.mapXY(alt, kAllNodes);
  egp_rbfMap2D(refA, workA, mapA, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  mapA.project(scanNodesA, predictedA);
  workA = refA;
  workA.mapXY(mapA, kAllNodes);
  // A scan node mapped to no number (a stored node at 1e20, whose distances
  // to the reference nodes overflow the map) drops out of the bounding box:
  // the box passed, and the search answered a graph of NaN positions.
  for (int32 i = 0; i < predictedA.size(); ++i) {
    if (!std::isfinite(predictedA[i].x) || !std::isfinite(predictedA[i].y)) {
      refuse(signatureA, "the work region of the predicted nodes is not finite or too large");
    }
  }
  const ets_FloatRect box = predictedA.boundingBox();
  const float x1 = box.vecMin.x - marginXA, y1 = box.vecMin.y - marginYA;
  const float width = (box.vecMax.x + marginXA) - x1, height = (box.vecMax.y + marginYA) - y1;
  // No float-to-int conversion of a value int32 cannot hold.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !(width >= 0.0f && width < 2147483648.0f) ||
      !(height >= 0.0f && height < 2147483648.0f)) {
    refuse(signatureA, "the work region of the predicted nodes is not finite or too large");
  }
  for (int32 i = 0; i < predictedA.size(); ++i) {
    predictedA[i].x -= x1;
    predictedA[i].y -= y1;
  }
  workA.translateXY(ets_Float2DVec(-x1, -y1), kAllNodes);
  alt.vec.x -= x1;
  alt.vec.y -= y1;
  widthA = static_cast<int32>(width);
  heightA = static_cast<int32>(height);
  return alt;
}

void keepBest(const ebs_FloatArr& actA, ebs_IntArr& keptA, ege_Cluster2D& scratchA, ege_Cluster2D& predictedA,
              ege_Cluster2D& foundA) {
  const int32 n = actA.size();
  ebs_FloatArr sorted;
  keptA = sorted.sortWithIndex(actA, 1);
  int32 k = n / 2;
  while (k < n && sorted[k] >= 0.0f) ++k;
  keptA.fitMemory = false;
  keptA.size(k);
  scratchA.size(k);
  for (int32 j = 0; j < k; ++j) scratchA[j] = predictedA[keptA[j]];
  predictedA = scratchA;
  for (int32 j = 0; j < k; ++j) scratchA[j] = foundA[keptA[j]];
  foundA = scratchA;
}

float confidenceOf(int32 countA, float sumA, double exactSumA, int32 nodesA) {
  if (countA == 0) return 0.0f;
  // Finite activities whose float sum passed the float range (two nodes of
  // 3e38, as node features with a large stored activity factor give them)
  // made the confidence inf: their mean, which fits in float, is taken from
  // the sum in double.
  const double mean = std::isfinite(sumA) ? static_cast<double>(sumA / static_cast<float>(countA))
                                          : exactSumA / static_cast<double>(countA);
  return static_cast<float>((static_cast<double>(countA - 1) + mean) / static_cast<double>(nodesA));
}

void followFound(ege_RBFMap2D& mapA, const ege_Cluster2D& predictedA, const ege_Cluster2D& foundA,
                 egp_SpatialGraph& workA, const ets_Float2DAlt& altA) {
  const ebs_BitField kAllNodes(0xFFFFFFFFu);
  mapA.type(ege_RBF_LINEAR);
  mapA.altType(ets_RIGID_MIRROR);
  mapA.srcCluster(predictedA, true);
  mapA.dstCluster(foundA, true);
  mapA.init();
  workA.mapXY(mapA, kAllNodes);
  ets_Float2DAlt inverse = altA;
  inverse.invert();
  workA.mapXY(inverse, kAllNodes);
}

void writeNodes(esm_OutStream& outA, const ege_Cluster2D& nodesA, const ebs_StringList& namesA,
                const ebs_StringList& statesA, const char* signatureA) {
  const int32 n = nodesA.size();
  outA.write("nodes = ");
  outA.write(n);
  outA.put('\n');
  // The reader ends each quoted string at its first double quote: a string
  // holding one would end early and the line not read back.
  for (int32 i = 0; i < n; ++i) {
    ebs_writeQuotedString(outA, i < statesA.size() ? statesA.element(i) : ebs_String(), signatureA);
    outA.put(' ');
    ebs_writeQuotedString(outA, i < namesA.size() ? namesA.element(i) : ebs_String(), signatureA);
    outA.put(' ');
    nodesA[i].write(outA);
    outA.put('\n');
  }
}

void readNodeLine(esm_InStream& inA, ege_Cluster2D& nodesA, ebs_StringList& namesA, ebs_StringList& statesA) {
  ebs_String state, name;
  ets_Float2DVec position;
  inA >> state;
  inA >> name;
  position.read(inA);
  statesA.append(state);
  namesA.append(name);
  // Appended keeping the nodes before it: grown by the size rule, the
  // cluster took a new block without them, and every node of an old
  // "scan nodes:" list but the last read back as another position.
  nodesA.add(position);
}

void readCountedNodes(esm_InStream& inA, ege_Cluster2D& nodesA, ebs_StringList& namesA, ebs_StringList& statesA,
                      const char* signatureA) {
  int32 n = 0;
  inA.read(n);
  // Each line holds at least two quoted strings and two numbers.
  inA.checkCount(n, 8, signatureA);
  nodesA.size(n);
  statesA.size(n);
  namesA.size(n);
  for (int32 i = 0; i < n; ++i) {
    inA >> statesA.element(i);
    inA >> namesA.element(i);
    nodesA[i].read(inA);
  }
}

}  // namespace vbf_internal

