/*
 * Finds, for each node of a cue graph, the displacement at which the node's cue is most similar to
 * the cue image, by trying the points of a square window around the node. The settings are checked
 * first; scanNode then walks one window, and the cluster forms of disp answer the mean of the best
 * similarities. With an assigned graph and image and whole-pixel steps of 1, cachedScan can reuse
 * the similarities of an earlier scan where the windows overlap. assign must come before the forms
 * that take no graph or image, and it also renews the cache. The cache is working state and is not
 * stored.
 */
#include "Kernel/common/src/VisualCue/scandisprelator.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

// Grid points a side of one node's window; the windows in use span a few
// dozen points.
const double kMaxGridSide = 1024.0;

// Version 101 added the cache flag; read takes that field only from streams above 100.
const int32 kScanRelatorVersion = 101;

// The window's lower corner (and upper end) in double, rounded to float.
float shifted(float centerA, double offsetA) { return static_cast<float>(static_cast<double>(centerA) + offsetA); }

// Window cells are matched by origins rounded to int16; an origin outside
// that range cannot be matched and the node is scanned in full.
bool fitsInt16(float valueA) { return std::fabs(valueA) < 32767.0f; }

}  // namespace

// With a width of 0 a scan compares just the node's own position, until the settings are changed.
evc_ScanDispGraphImageRelator::evc_ScanDispGraphImageRelator()
    : scanWidthE(0.0f), scanStepE(0.0f), useCacheE(false), cacheActiveE(false), cacheNodesE(0), cacheSideE(0) {}

evc_ScanDispGraphImageRelator::evc_ScanDispGraphImageRelator(const evc_ScanDispGraphImageRelator& relatorA)
    : ert_RefCounted(), evc_GraphImageRelator(), scanWidthE(0.0f), scanStepE(0.0f), useCacheE(false),
      cacheActiveE(false), cacheNodesE(0), cacheSideE(0) {
  // The settings come from the source, while the cache fields keep the inactive state given above,
  // so windows are not shared between copies.
  operator=(relatorA);
}

evc_ScanDispGraphImageRelator::evc_ScanDispGraphImageRelator(const ebs_Object& objectA)
    : ert_RefCounted(), evc_GraphImageRelator(), scanWidthE(0.0f), scanStepE(0.0f), useCacheE(false),
      cacheActiveE(false), cacheNodesE(0), cacheSideE(0) {
  operator=(objectA);
}

ebs_Object& evc_ScanDispGraphImageRelator::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_ScanDispGraphImageRelator);
  return operator=(static_cast<const evc_ScanDispGraphImageRelator&>(objectA));
}

evc_GraphImageRelator& evc_ScanDispGraphImageRelator::operator=(const evc_GraphImageRelator& relatorA) {
  // Routed over ebs_Object for the class test; a plain evc_GraphImageRelator has no scan settings
  // to copy.
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

evc_ScanDispGraphImageRelator& evc_ScanDispGraphImageRelator::operator=(
    const evc_ScanDispGraphImageRelator& relatorA) {
  if (&relatorA == this) return *this;
  evc_GraphImageRelator::operator=(static_cast<const evc_GraphImageRelator&>(relatorA));
  scanWidthE = relatorA.scanWidthE;
  scanStepE = relatorA.scanStepE;
  // The cache fields are not among the values copied here. cacheFits compares them with the
  // current settings at the next cluster scan.
  useCacheE = relatorA.useCacheE;
  return *this;
}

const ebs_ClassId& evc_ScanDispGraphImageRelator::classId() const {
  return evc_classIdOf(evc_CID_ScanDispGraphImageRelator);
}

esm_OutStream& evc_ScanDispGraphImageRelator::write(esm_OutStream& outA) const {
  evc_GraphImageRelator::write(outA);
  ebs_writeVersion(outA, classId(), kScanRelatorVersion, false);
  // The order of the fields and their labels must match read, which expects the same labels
  // without the trailing blanks.
  evc_internal::writeField(outA, "scan width = ", scanWidthE);
  evc_internal::writeField(outA, "scan step =  ", scanStepE);
  evc_internal::writeField(outA, "use cache = ", useCacheE);
  return outA;
}

esm_InStream& evc_ScanDispGraphImageRelator::read(esm_InStream& inA) {
  evc_GraphImageRelator::read(inA);
  int32 version = ebs_version(inA, classId(), kScanRelatorVersion, false);
  evc_internal::readField(inA, "scan width =", scanWidthE);
  evc_internal::readField(inA, "scan step =", scanStepE);
  // A version 100 stream has no such field, and useCacheE then keeps the value it had before the
  // read.
  if (version > 100) evc_internal::readField(inA, "use cache =", useCacheE);
  return inA;
}

// Called at the start of each public scan and not when a setting changes, because the fields can
// be written directly. Width 8 with step 0.5 asks 16 points a side and passes; width 1025 with
// step 1 is over the limit.
void evc_ScanDispGraphImageRelator::checkSettings(const char* sigA) const {
  // A width not above 0 (NaN too) scans nothing, whatever the step. A
  // window's grid never ends with a step not above 0 or an infinite width:
  // those would hang the scan, and are refused. So is a grid of more than
  // kMaxGridSide points a side: a stored width of 1e6 with a step of 1 (or
  // 4 with 0.001) asks 10^12 (16 million) similarities of every node.
  if (scanWidthE > 0.0f && (!(scanStepE > 0.0f) || std::isinf(scanWidthE) ||
                            static_cast<double>(scanWidthE) / scanStepE > kMaxGridSide)) {
    throw ert_Error("%s:\nscan width %g with scan step %g never ends", sigA, static_cast<double>(scanWidthE),
                    static_cast<double>(scanStepE));
  }
}

float evc_ScanDispGraphImageRelator::scanNode(const evc_Cue& memberA, const ets_Float2DVec& posA,
                                              const evc_CueImage& imageA, ets_Float2DVec& dispA) const {
  ets_Float2DVec best = posA;
  // The node's own position is the first candidate. As the loop needs a strictly greater value, a
  // tie leaves the displacement at zero.
  float bestSim = memberA.sim(imageA.cue(posA.x, posA.y));
  if (scanWidthE > 0.0f) {
    double half = 0.5 * static_cast<double>(scanWidthE);
    // The window is half open: position 10 with width 4 and step 1 tries 8, 9, 10 and 11, but not
    // 12.
    float x0 = shifted(posA.x, -half), xE = shifted(posA.x, half);
    float y0 = shifted(posA.y, -half), yE = shifted(posA.y, half);
    // Float steps that stop advancing (far from the origin) end the row.
    for (float y = y0; y < yE;) {
      for (float x = x0; x < xE;) {
        float v = memberA.sim(imageA.cue(x, y));
        if (v > bestSim) {
          best = ets_Float2DVec(x, y);
          bestSim = v;
        }
        float next = x + scanStepE;
        // At 16777216 a float step of 1 rounds back to the same number, and without this test the
        // row would never end.
        if (!(next > x)) break;
        x = next;
      }
      float next = y + scanStepE;
      if (!(next > y)) break;
      y = next;
    }
  }
  // Answers an offset, not a position: a best point at x = 11 for a node at x = 10 gives 1.
  dispA = ets_Float2DVec(best.x - posA.x, best.y - posA.y);
  return bestSim;
}

float evc_ScanDispGraphImageRelator::disp(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA,
                                          const evc_CueImage& cueImageA, ets_Float2DVecArr& dispArrA,
                                          ebs_FloatArr& simArrA) const {
  const char sig[] =
      "virtual float evc_ScanDispGraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& clusterA, "
      "const evc_CueImage& cueImageA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA ) const";
  // Comes before the arrays are touched, so refused settings leave the caller's results unchanged.
  checkSettings(sig);
  int32 n = clusterA.size();
  const evc_CueCollection& cues = nodeCues(graphA, n, sig);
  dispArrA.size(n);
  simArrA.size(n);
  // Works on the graph and image passed in and never reads the cache, which belongs to the
  // assigned pair.
  for (int32 i = 0; i < n; ++i) simArrA[i] = scanNode(cues.cue(i), clusterA[i], cueImageA, dispArrA[i]);
  return simArrA.mean();
}

float evc_ScanDispGraphImageRelator::disp(int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& dispA) const {
  const char sig[] =
      "virtual float evc_ScanDispGraphImageRelator::disp( int32 nodeIndexA, const ets_Float2DVec& posA, "
      "ets_Float2DVec& dispA ) const";
  checkSettings(sig);
  const evc_CueImage& image = assignedImage(sig);
  // A single node is scanned in full even while a cache is active, and leaves the cache as it is.
  return scanNode(nodeCue(assignedGraph(sig), nodeIndexA, sig), posA, image, dispA);
}

void evc_ScanDispGraphImageRelator::assign(const evc_CueGraphPtr& cueGraphPtrA) const {
  evc_GraphImageRelator::assign(cueGraphPtrA);
  // Must follow the base call, since the node count is read from graphE. Similarities found with
  // the previous graph no longer apply, so the cache starts empty.
  rebuildCache(assignedNodeCount());
}

void evc_ScanDispGraphImageRelator::assign(const evc_CueImagePtr& cueImagePtrA) const {
  evc_GraphImageRelator::assign(cueImagePtrA);
  // A new image makes the kept similarities stale in the same way; the node count still comes from
  // the assigned graph.
  rebuildCache(assignedNodeCount());
}

// Answers -1 where there is no graph or no 3D cluster to count, which rebuildCache takes as a
// reason to stay inactive. The class is tested before cluster() is used. A count of 0 is a valid
// answer.
int32 evc_ScanDispGraphImageRelator::assignedNodeCount() const {
  if (graphE.isNull()) return -1;
  const ebs_ObjectRef& cluster = graphE->clusterRefE;
  if (cluster.isNull() || !cluster.get()->isA(ege_classIdOf(ege_CID_Cluster3D))) return -1;
  return graphE->cluster().size();
}

void evc_ScanDispGraphImageRelator::rebuildCache(int32 nodesA) const {
  // Cleared first, so that the early returns and the error below leave the cache off.
  cacheActiveE = false;
  // Only whole-pixel windows of step 1 line up cell for cell between scans.
  if (!useCacheE || nodesA < 0 || cueImageE.isNull() || scanStepE != 1.0f || !(scanWidthE > 0.0f) ||
      !std::isfinite(scanWidthE) || cueImageE->subPixelPrecision()) {
    return;
  }
  // Rounds up as the plain scan does: width 6.5 with step 1 takes the offsets 0 to 6, which makes
  // 7 points a side.
  double side = std::ceil(static_cast<double>(scanWidthE));
  // The extra window is the scratch space of cachedScan. For 48 nodes and a side of 7 this is 49 *
  // 49 = 2401 values. Computed in double, the product cannot wrap around before it is compared
  // with the int32 limit.
  double cells = (static_cast<double>(nodesA) + 1.0) * side * side;
  if (cells > 2147483647.0) {
    throw ert_Error("void evc_ScanDispGraphImageRelator::rebuildCache( int32 nodesA ) const:\na cache of %i windows of "
                    "%.0f x %.0f similarities exceeds the array limit",
                    nodesA + 1, side, side);
  }
  // A window wider than any scan takes (disp refuses it) is not cached: a
  // stored width of 32000 would allocate 8 GB here for nothing.
  if (side > kMaxGridSide) return;
  cacheSideE = static_cast<int32>(side);
  cacheNodesE = nodesA;
  cacheOriginsE.size(nodesA);
  cacheDispsE.size(nodesA);
  cacheBestSimsE.size(nodesA);
  // A best similarity of 0 marks a node without an entry, so its origin and window need no
  // starting values.
  for (int32 i = 0; i < nodesA; ++i) cacheBestSimsE[i] = 0.0f;
  cacheGridSimsE.size(static_cast<int32>(cells));
  // Set last: if one of the allocations raises, the cache stays inactive.
  cacheActiveE = true;
}

// Repeats the conditions rebuildCache relied on, because settings may have changed since then. An
// infinite width needs no test of its own, as it cannot equal the stored side.
bool evc_ScanDispGraphImageRelator::cacheFits(int32 nodesA) const {
  return useCacheE && nodesA == cacheNodesE && scanStepE == 1.0f && scanWidthE > 0.0f &&
         std::ceil(static_cast<double>(scanWidthE)) == static_cast<double>(cacheSideE) && !cueImageE.isNull() &&
         !cueImageE->subPixelPrecision();
}

float evc_ScanDispGraphImageRelator::disp(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA,
                                          ebs_FloatArr& simArrA) const {
  const char sig[] =
      "virtual float evc_ScanDispGraphImageRelator::disp( const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, "
      "ebs_FloatArr& simArrA ) const";
  checkSettings(sig);
  const evc_CueGraph& graph = assignedGraph(sig);
  const evc_CueImage& image = assignedImage(sig);
  // A cache built for another node count, width or setting starts afresh.
  if (cacheActiveE && !cacheFits(clusterA.size())) rebuildCache(clusterA.size());
  // Also reached when the rebuild just above declined. An inactive cache is not tried again here;
  // the next assign is what can bring it back.
  if (!cacheActiveE) return disp(graph, clusterA, image, dispArrA, simArrA);
  return cachedScan(clusterA, dispArrA, simArrA);
}

// Expects an active cache that fits the cluster, which disp has made sure of. The windows lie one
// after another in cacheGridSimsE, one block of side * side values per node, stored row by row.
float evc_ScanDispGraphImageRelator::cachedScan(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA,
                                                ebs_FloatArr& simArrA) const {
  const char sig[] =
      "virtual float evc_ScanDispGraphImageRelator::disp( const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, "
      "ebs_FloatArr& simArrA ) const";
  int32 n = clusterA.size();
  const evc_CueCollection& cues = nodeCues(*graphE, n, sig);
  const evc_CueImage& image = *cueImageE;
  dispArrA.size(n);
  simArrA.size(n);
  const int32 side = cacheSideE;
  const int64 blockSize = static_cast<int64>(side) * side;
  // Points at the window behind the n node blocks, the extra one that rebuildCache allocated.
  float* scratch = cacheGridSimsE.data + static_cast<int64>(n) * blockSize;
  double half = 0.5 * static_cast<double>(scanWidthE);
  for (int32 i = 0; i < n; ++i) {
    const evc_Cue& member = cues.cue(i);
    const ets_Float2DVec p = clusterA[i];
    float x0 = shifted(p.x, -half);
    float y0 = shifted(p.y, -half);
    const ets_Float2DVec origin = cacheOriginsE[i];
    // A best similarity of exactly 0 counts as no entry, so such a node is simply scanned again.
    bool hasEntry = cacheBestSimsE[i] != 0.0f && fitsInt16(x0) && fitsInt16(y0) && fitsInt16(origin.x) &&
                    fitsInt16(origin.y);
    // Tells how many whole cells the window has moved. If the origin goes from 8 to 10, offX is 2
    // and new column 0 is old column 2; with a side of 7, columns 5 and 6 have no old value and
    // are computed.
    int32 offX = hasEntry ? ebs_nearestInt16(x0) - ebs_nearestInt16(origin.x) : 0;
    int32 offY = hasEntry ? ebs_nearestInt16(y0) - ebs_nearestInt16(origin.y) : 0;
    // A window whose rounded origin has not moved costs no comparison: the displacement and
    // similarity of the earlier scan are answered as they are.
    if (!hasEntry || offX != 0 || offY != 0) {
      float* block = cacheGridSimsE.data + static_cast<int64>(i) * blockSize;
      ets_Float2DVec best = p;
      // Computed afresh even with an entry, since the node's own position need not fall on a cell
      // of the window.
      float bestSim = member.sim(image.cue(p.x, p.y));
      for (int32 r = 0; r < side; ++r) {
        float y = y0 + static_cast<float>(r);
        int32 oldRow = r + offY;
        for (int32 c = 0; c < side; ++c) {
          float x = x0 + static_cast<float>(c);
          int32 oldColumn = c + offX;
          // Both old coordinates must lie inside the former window. Testing just the combined
          // index would let a column beyond the edge read from a neighbouring row.
          bool known = hasEntry && oldRow >= 0 && oldRow < side && oldColumn >= 0 && oldColumn < side;
          float v = known ? block[static_cast<int64>(oldRow) * side + oldColumn] : member.sim(image.cue(x, y));
          // Written to scratch and not to block, because later cells still read the old values
          // from block at shifted places.
          scratch[static_cast<int64>(r) * side + c] = v;
          // Strictly greater, as in scanNode, so ties are settled the same way with and without
          // the cache.
          if (v > bestSim) {
            best = ets_Float2DVec(x, y);
            bestSim = v;
          }
        }
      }
      cacheDispsE[i] = ets_Float2DVec(best.x - p.x, best.y - p.y);
      cacheBestSimsE[i] = bestSim;
      cacheOriginsE[i] = ets_Float2DVec(x0, y0);
      // The old window is no longer needed once the loops are done, and the new one takes its
      // place together with the new origin.
      memcpy(block, scratch, sizeof(float) * static_cast<size_t>(blockSize));
    }
    dispArrA[i] = cacheDispsE[i];
    simArrA[i] = cacheBestSimsE[i];
  }
  // The mean covers reused and newly scanned nodes alike.
  return simArrA.mean();
}
