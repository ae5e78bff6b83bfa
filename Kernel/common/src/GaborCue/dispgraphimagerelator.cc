/*
 * Scores how well a graph of jet bunches fits a jet image, giving a similarity and a displacement
 * per node and the mean similarity as a whole. Evaluations over a cluster meet in the
 * five-argument disp, single-node ones in disp with a node index; both hand the matching to
 * nodeMatch. Only the single-node way uses the cache, and a cluster evaluation takes it when it is
 * given the very graph and image that were assigned. Const methods write the mutable cache,
 * scratch and result arrays, so a const call still changes the relator. Node evaluation needs both
 * assign calls first, in either order.
 */
#include "Kernel/common/src/GaborCue/dispgraphimagerelator.h"

#include <algorithm>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kRelatorVersion = 100;
const char kNodeSig[] =
    "float egc_DispGraphImageRelator::disp( int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& dispA ) "
    "const";

// The class is tested first because static_cast checks nothing at run time. The result is the
// caller's own object, not a copy; sigA only names the calling method in the message.
const egc_APhBunchCue& bunchOf(const evc_Cue& cueA, const char* sigA) {
  if (!cueA.isA(egc_classIdOf(egc_CID_APhBunchCue))) {
    throw ert_Error("%s:\nthe graph's cue '%s' is not a bunch", sigA, cueA.classId().name);
  }
  return static_cast<const egc_APhBunchCue&>(cueA);
}

const egc_APhCue& jetOf(const evc_Cue& cueA, const char* sigA) {
  if (!cueA.isA(egc_classIdOf(egc_CID_APhCue))) {
    throw ert_Error("%s:\nthe image's cue '%s' is not an amplitude-and-phase jet", sigA, cueA.classId().name);
  }
  return static_cast<const egc_APhCue&>(cueA);
}

// Sizes a node's cache array to sizeA, its entries kept, taking a block of
// capacityA when the present one is too small.
template <class Type>
void growKeeping(ert_TmplArr<Type>& arrA, int32 sizeA, int32 capacityA) {
  // The test is on the allocated size, not on the used one: an array with 4 entries allocated and
  // 1 in use goes to 2 without a new block. capacityA must be at least sizeA.
  if (arrA.allocatedSize < sizeA) {
    ert_TmplArr<Type> grown;
    grown.size(capacityA);
    for (int32 i = 0; i < arrA.size(); ++i) grown[i] = arrA[i];
    ebs_takeBlock(arrA, grown);
  }
  // The new block was sized to its full capacity, so the size is set back to the slots in use. The
  // caller compares its slot with this size to see whether it must grow.
  arrA.sizeE = sizeA;
}

}  // namespace

// Only the settings come over, through the assignment below. The copy has no graph or image of its
// own yet, so its node evaluations throw until both are assigned.
egc_DispGraphImageRelator::egc_DispGraphImageRelator(const egc_DispGraphImageRelator& relatorA)
    : ert_RefCounted(), evc_GraphImageRelator() {
  operator=(relatorA);
}

egc_DispGraphImageRelator::egc_DispGraphImageRelator(const ebs_Object& objectA)
    : ert_RefCounted(), evc_GraphImageRelator() {
  operator=(objectA);
}

ebs_Object& egc_DispGraphImageRelator::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_DispGraphImageRelator);
  return operator=(static_cast<const egc_DispGraphImageRelator&>(objectA));
}

evc_GraphImageRelator& egc_DispGraphImageRelator::operator=(const evc_GraphImageRelator& relatorA) {
  // The cast picks the ebs_Object overload, whose class check then guards this way in too; without
  // it the call would come back to this same operator.
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

egc_DispGraphImageRelator& egc_DispGraphImageRelator::operator=(const egc_DispGraphImageRelator& relatorA) {
  if (&relatorA == this) return *this;
  fastDispFractionE = relatorA.fastDispFractionE;
  ignoreHighLevelsE = relatorA.ignoreHighLevelsE;
  ignoreLowLevelsE = relatorA.ignoreLowLevelsE;
  cachedPositionsE = relatorA.cachedPositionsE;
  // Cached similarities were computed under the old settings and may not outlive them. The target
  // keeps its own assigned graph and image.
  resetCache();
  return *this;
}

// Two relators are equal when their four settings are; assigned objects, cache and last results do
// not count.
bool egc_DispGraphImageRelator::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(classId())) return false;
  const egc_DispGraphImageRelator& other = static_cast<const egc_DispGraphImageRelator&>(objectA);
  return fastDispFractionE == other.fastDispFractionE && ignoreHighLevelsE == other.ignoreHighLevelsE &&
         ignoreLowLevelsE == other.ignoreLowLevelsE && cachedPositionsE == other.cachedPositionsE;
}

const ebs_ClassId& egc_DispGraphImageRelator::classId() const {
  return egc_classIdOf(egc_CID_DispGraphImageRelator);
}

bool egc_DispGraphImageRelator::isCompatibleCue1(const ebs_ClassId& classIdA) const {
  return classIdA.isA(egc_classIdOf(egc_CID_APhBunchGraph));
}

bool egc_DispGraphImageRelator::isCompatibleCue2(const ebs_ClassId& classIdA) const {
  return classIdA.isA(evc_classIdOf(evc_CID_CueImage));
}

void egc_DispGraphImageRelator::levelRange(const egc_GaborParam& paramA, int32& beginA, int32& countA) const {
  beginA = paramA.highLevelBeginIndex(ignoreHighLevelsE);
  countA = paramA.lowLevelEndIndex(ignoreLowLevelsE) - beginA;
  // When the ignored high and low levels meet or overlap, the end lies at or before the beginning:
  // begin 24 and end 16 give -8, which becomes an empty range.
  if (countA < 0) countA = 0;
}

// Chooses one of four bunch searches: whole jets or a range of kernels, with all members or a
// ranked fraction of them. beginA and countA are read only when some level is ignored, so callers
// leave them at 0 otherwise.
float egc_DispGraphImageRelator::nodeMatch(const evc_Cue& bunchA, const evc_CueImage& imageA,
                                           const ets_Float2DVec& posA, int32 beginA, int32 countA,
                                           ets_Float2DVec& dispA) const {
  static const char kSig[] = "float egc_DispGraphImageRelator::nodeMatch() const";
  const egc_APhBunchCue& bunch = bunchOf(bunchA, kSig);
  bool whole = ignoreHighLevelsE < 1 && ignoreLowLevelsE < 1;
  // An exact comparison: any value other than 1, not-a-number included, goes to the ranked
  // searches, which are the ones that take the fraction and check it.
  bool every = fastDispFractionE == 1.0f;
  if (whole) {
    const egc_APhCue& jet = jetOf(imageA.cue(posA.x, posA.y), kSig);
    if (every) return bunch.disp(jet, dispA);
    return bunch.simArr(jet, fastDispFractionE, dispA, memberSimArrE, memberOrderArrE);
  }
  const evc_Cue* cue = nullptr;
  // This image class can be asked for the needed kernels alone; other images hand out the jet at
  // the position without a range. Either way the bunch search gets the range again.
  if (imageA.isA(egc_classIdOf(egc_CID_APhSpcCueImg))) {
    cue = &static_cast<const egc_APhSpcCueImg&>(imageA).cue(posA, beginA, countA);
  } else {
    cue = &imageA.cue(posA.x, posA.y);
  }
  const egc_APhCue& jet = jetOf(*cue, kSig);
  if (every) return bunch.disp(jet, beginA, countA, dispA);
  return bunch.dispSimArr(jet, beginA, countA, fastDispFractionE, dispA, memberSimArrE, memberOrderArrE);
}

float egc_DispGraphImageRelator::disp(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA,
                                      const evc_CueImage& cueImageA, ets_Float2DVecArr& dispArrA,
                                      ebs_FloatArr& simArrA) const {
  static const char kSig[] =
      "float egc_DispGraphImageRelator::sim( const evc_CueGraph& cueGraphA, const ege_Cluster2D& clusterA, const "
      "evc_CueImage& cueImageA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA ) const";
  int32 n = clusterA.size();
  // Both results are sized before the empty case returns, so an empty cluster leaves empty arrays
  // and the mean is never divided by 0.
  dispArrA.size(n);
  simArrA.size(n);
  if (n == 0) return 0.0f;
  float sum = 0.0f;
  // Compares addresses, not contents: an equal copy of the assigned graph is evaluated directly,
  // past the cache.
  if (graphE.get() == &graphA && cueImageE.get() == &cueImageA) {
    for (int32 i = 0; i < n; ++i) {
      simArrA[i] = disp(i, clusterA[i], dispArrA[i]);
      sum += simArrA[i];
    }
    return sum / static_cast<float>(n);
  }
  int32 begin = 0;
  int32 count = 0;
  // The range is worked out once for all nodes from the graph's parameters, which only a bunch
  // graph has. With whole jets the graph's class is not tested here; nodeMatch still checks each
  // bunch.
  if (ignoreHighLevelsE >= 1 || ignoreLowLevelsE >= 1) {
    if (!graphA.isA(egc_classIdOf(egc_CID_APhBunchGraph))) {
      throw ert_Error("%s:\ncueGraphA '%s' is not a bunch graph", kSig, graphA.classId().name);
    }
    levelRange(static_cast<const egc_APhBunchGraph&>(graphA).gaborParam(), begin, count);
  }
  const evc_CueCollection& bunches = nodeCues(graphA, n, kSig);
  for (int32 i = 0; i < n; ++i) {
    simArrA[i] = nodeMatch(bunches.cue(i), cueImageA, clusterA[i], begin, count, dispArrA[i]);
    sum += simArrA[i];
  }
  return sum / static_cast<float>(n);
}

float egc_DispGraphImageRelator::sim(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA,
                                     const evc_CueImage& cueImageA) const {
  // The per-node results stay readable in the two public result arrays until the next evaluation
  // that uses them.
  return disp(graphA, clusterA, cueImageA, resultDispArrE, resultSimArrE);
}

float egc_DispGraphImageRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  static const char kSig[] = "float egc_DispGraphImageRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  if (!cue1A.isA(evc_classIdOf(evc_CID_CueGraph)) || !cue2A.isA(evc_classIdOf(evc_CID_CueImage))) {
    throw ert_Error("%s:\ncannot lay '%s' onto '%s'", kSig, cue1A.classId().name, cue2A.classId().name);
  }
  const evc_CueGraph& graph = static_cast<const evc_CueGraph&>(cue1A);
  ege_Cluster2D positions(graph.cluster());
  return disp(graph, positions, static_cast<const evc_CueImage&>(cue2A), resultDispArrE, resultSimArrE);
}

void egc_DispGraphImageRelator::assign(const evc_CueGraphPtr& cueGraphPtrA) const {
  // Refused before anything is changed, so after the throw the earlier graph and its cache still
  // stand.
  if (cueGraphPtrA.isNull() || !cueGraphPtrA->isA(egc_classIdOf(egc_CID_APhBunchGraph))) {
    throw ert_Error("void egc_DispGraphImageRelator::assign( const evc_CueGraphPtr& cueGraphPtrA ) const: cannot "
                    "assign graph '%s' to '%s' for",
                    cueGraphPtrA.isNull() ? "NULL" : cueGraphPtrA->classId().name, classId().name);
  }
  graphE = cueGraphPtrA;
  resetCache();
}

void egc_DispGraphImageRelator::assign(const evc_CueImagePtr& cueImagePtrA) const {
  // The image is taken without a check; the class of its jets is tested in jetOf when a node is
  // matched.
  cueImageE = cueImagePtrA;
  resetCache();
}

void egc_DispGraphImageRelator::resetCache() const {
  // The cache belongs to a pair of graph and image, so the first of the two assign calls does
  // nothing here and the second one sizes it.
  if (cachedPositionsE == 0 || graphE.isNull() || cueImageE.isNull()) return;
  int32 nodes = graphE->cluster().size();
  int32 slots = cachedPositionsE > 0 ? cachedPositionsE : 0;
  posCacheE.size(nodes);
  dispCacheE.size(nodes);
  simCacheE.size(nodes);
  fillIndexArrE.size(nodes);
  // A node's slots are taken as it fills them: a stored capacity near
  // INT32_MAX took gigabytes a node here before one position was evaluated.
  cacheSlotsE = slots;
  for (int32 i = 0; i < nodes; ++i) {
    posCacheE[i].size(0);
    dispCacheE[i].size(0);
    simCacheE[i].size(0);
    // -1 means no slot is filled: the search loop then runs zero times and the next entry goes to
    // slot 0.
    fillIndexArrE[i] = -1;
  }
}

float egc_DispGraphImageRelator::sim(const ege_Cluster2D& clusterA) const {
  static const char kSig[] = "float egc_DispGraphImageRelator::sim( const ege_Cluster2D& clusterA ) const";
  // These are the assigned objects themselves, so the address test in disp holds and the nodes are
  // answered through the cache.
  return disp(assignedGraph(kSig), clusterA, assignedImage(kSig), resultDispArrE, resultSimArrE);
}

float egc_DispGraphImageRelator::disp(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA,
                                      ebs_FloatArr& simArrA) const {
  static const char kSig[] =
      "float egc_DispGraphImageRelator::sim( const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, "
      "ebs_FloatArr& simArrA ) const";
  return disp(assignedGraph(kSig), clusterA, assignedImage(kSig), dispArrA, simArrA);
}

float egc_DispGraphImageRelator::disp(ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const {
  static const char kSig[] =
      "float egc_DispGraphImageRelator::sim( ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA ) const";
  const evc_CueGraph& graph = assignedGraph(kSig);
  ege_Cluster2D positions(graph.cluster());
  return disp(graph, positions, assignedImage(kSig), dispArrA, simArrA);
}

float egc_DispGraphImageRelator::sim(int32 nodeIndexA, const ets_Float2DVec& posA) const {
  ets_Float2DVec scratch;
  return disp(nodeIndexA, posA, scratch);
}

float egc_DispGraphImageRelator::disp(int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& dispA) const {
  const evc_CueGraph& graph = assignedGraph(kNodeSig);
  const evc_CueImage& image = assignedImage(kNodeSig);
  const evc_Cue& bunch = nodeCue(graph, nodeIndexA, kNodeSig);
  bool cached = cachedPositionsE > 0;
  // The arrays have entries only for nodes counted at a reset. If the capacity was 0 at every
  // assignment there are none, and raising it later makes even node 0 end here until the next
  // reset.
  if (cached && nodeIndexA >= fillIndexArrE.size()) {
    throw ert_Error("%s:\nnode %i lies beyond the %i cached nodes", kNodeSig, nodeIndexA, fillIndexArrE.size());
  }
  if (cached) {
    int32 f = fillIndexArrE[nodeIndexA];
    for (int32 j = 0; j <= f; ++j) {
      // The vectors' comparison allows a small difference: the test asks for x = 30.00001 and gets
      // the answer stored for 30.
      if (posCacheE[nodeIndexA][j] == posA) {
        dispA = dispCacheE[nodeIndexA][j];
        return simCacheE[nodeIndexA][j];
      }
    }
  }
  int32 begin = 0;
  int32 count = 0;
  if (ignoreHighLevelsE >= 1 || ignoreLowLevelsE >= 1) levelRange(bunchOf(bunch, kNodeSig).gaborParam(), begin, count);
  // The match is written to a local vector, so posA still holds the position when it is stored
  // below, even if the caller passes one vector as both posA and dispA.
  ets_Float2DVec d;
  float s = nodeMatch(bunch, image, posA, begin, count, d);
  // The node's cache holds the slots sized at the last reset: a capacity
  // raised since then (the setting is a plain field) must not write past them.
  int32 capacity = cached ? std::min(cachedPositionsE, cacheSlotsE) : 0;
  if (capacity > 0) {
    int32 slot = fillIndexArrE[nodeIndexA] + 1;
    // A full cache overwrites its last slot and keeps the earlier ones. With capacity 3 the
    // positions go to slots 0, 1, 2, 2, 2, so the first two stay until a reset; with capacity 1
    // the latest position is kept.
    if (slot > capacity - 1) slot = capacity - 1;
    if (slot >= posCacheE[nodeIndexA].size()) {
      // Blocks grow by doubling, up to the capacity: slot 0 takes 4 entries, slot 4 takes 8, slot
      // 8 takes 16, while a capacity of 3 takes 3 at once. The doubling is done in int64 because
      // twice a large slot would overflow int32.
      int32 grown = static_cast<int32>(std::min<int64>(capacity, std::max<int64>(4, 2 * static_cast<int64>(slot))));
      growKeeping(posCacheE[nodeIndexA], slot + 1, grown);
      growKeeping(dispCacheE[nodeIndexA], slot + 1, grown);
      growKeeping(simCacheE[nodeIndexA], slot + 1, grown);
    }
    posCacheE[nodeIndexA][slot] = posA;
    dispCacheE[nodeIndexA][slot] = d;
    simCacheE[nodeIndexA][slot] = s;
    fillIndexArrE[nodeIndexA] = slot;
  }
  dispA = d;
  return s;
}

esm_OutStream& egc_DispGraphImageRelator::write(esm_OutStream& outA) const {
  // The base part, the version and the four settings are read back in this same order, so a change
  // here needs the same change in read.
  evc_GraphImageRelator::write(outA);
  ebs_writeVersion(outA, classId(), kRelatorVersion, false);
  evc_internal::writeField(outA, "fast disp fraction = ", fastDispFractionE);
  evc_internal::writeField(outA, "ignore high levels = ", ignoreHighLevelsE);
  evc_internal::writeField(outA, "ignore low levels =  ", ignoreLowLevelsE);
  evc_internal::writeField(outA, "cached positions =   ", cachedPositionsE);
  return outA;
}

esm_InStream& egc_DispGraphImageRelator::read(esm_InStream& inA) {
  evc_GraphImageRelator::read(inA);
  ebs_version(inA, classId(), kRelatorVersion, false);
  // The settings are taken only once all four are read: a form cut after the
  // first ones changed them and left the cache holding similarities of the
  // old settings, which the next evaluation of a cached position answered.
  float fastDispFraction = 0.0f;
  int32 ignoreHighLevels = 0;
  int32 ignoreLowLevels = 0;
  int32 cachedPositions = 0;
  evc_internal::readField(inA, "fast disp fraction =", fastDispFraction);
  evc_internal::readField(inA, "ignore high levels =", ignoreHighLevels);
  evc_internal::readField(inA, "ignore low levels =", ignoreLowLevels);
  evc_internal::readField(inA, "cached positions =", cachedPositions);
  fastDispFractionE = fastDispFraction;
  ignoreHighLevelsE = ignoreHighLevels;
  ignoreLowLevelsE = ignoreLowLevels;
  cachedPositionsE = cachedPositions;
  // Comes after the settings are stored because the slots per node are taken from the new
  // capacity. The assigned graph and image remain.
  resetCache();
  return inA;
}
