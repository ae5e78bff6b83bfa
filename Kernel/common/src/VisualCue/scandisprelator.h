// evc_ScanDispGraphImageRelator: the graph-image relator that finds each
// node's displacement by search: around every node it scans a square window
// of the cue image on a regular grid (width and step are its stored
// settings), compares the node's cue with the image's cue at every grid
// point and reports the best grid point as a displacement with its
// similarity. The given position wins ties, and among grid points the first
// in row order. With use cache, a step of 1 and a cue image without sub-pixel
// precision, a cache keeps each node's last window so a repeated search with
// slightly moved nodes asks the cues only for the newly covered cells; it is
// rebuilt at every assign and whenever the node count, the width or the
// settings no longer fit it. A width not above 0 (NaN too) scans nothing
// whatever the step; a width above 0 that is infinite or has a step not
// above 0 is refused (the scan would not end); a row whose float steps stop
// advancing ends. One thread at a time.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_SCANDISPRELATOR_H_
#define KERNEL_COMMON_SRC_VISUALCUE_SCANDISPRELATOR_H_

#include "Kernel/common/src/VisualCue/graphimagerelator.h"

class evc_ScanDispGraphImageRelator : public evc_GraphImageRelator {
 public:
  evc_ScanDispGraphImageRelator();
  evc_ScanDispGraphImageRelator(const evc_ScanDispGraphImageRelator& relatorA);
  explicit evc_ScanDispGraphImageRelator(const ebs_Object& objectA);
  ~evc_ScanDispGraphImageRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  evc_GraphImageRelator& operator=(const evc_GraphImageRelator& relatorA) override;
  using evc_GraphImageRelator::disp;
  // The uncached scan of every node; answers the mean best similarity.
  float disp(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA, const evc_CueImage& cueImageA,
             ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const override;
  void assign(const evc_CueGraphPtr& cueGraphPtrA) const override;
  void assign(const evc_CueImagePtr& cueImagePtrA) const override;
  // The cached scan when the cache is active, else the uncached one.
  float disp(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const override;
  float disp(int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& dispA) const override;

  virtual evc_ScanDispGraphImageRelator& operator=(const evc_ScanDispGraphImageRelator& relatorA);

  float scanWidthE;
  float scanStepE;
  bool useCacheE;

  // The cache: working state, never stored, copied or compared.
  mutable ege_Cluster2D cacheOriginsE;
  mutable ebs_FloatArr cacheBestSimsE;
  mutable ege_Cluster2D cacheDispsE;
  mutable ebs_FloatArr cacheGridSimsE;
  mutable bool cacheActiveE;
  // Node count and window side the cache was built for.
  mutable int32 cacheNodesE;
  mutable int32 cacheSideE;

 private:
  // The assigned graph's node count, -1 without a graph or cluster.
  int32 assignedNodeCount() const;
  // Active only when the settings, the assigned objects and nodesA allow.
  void rebuildCache(int32 nodesA) const;
  bool cacheFits(int32 nodesA) const;
  // Node i's best similarity in the window around posA, its displacement
  // into dispA.
  float scanNode(const evc_Cue& memberA, const ets_Float2DVec& posA, const evc_CueImage& imageA,
                 ets_Float2DVec& dispA) const;
  float cachedScan(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const;
  void checkSettings(const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_SCANDISPRELATOR_H_
