// egc_DispGraphImageRelator: a bunch graph against a jet image. Each node's
// bunch is matched with the image's jet at the node's position (best member
// by displacement estimation, optionally only on the best-ranked fraction of
// members, optionally leaving out the highest or lowest frequency levels);
// per node the similarity and the displacement towards the best match, as a
// whole their mean. On the assigned graph and image a small per-node cache
// of evaluated positions spares repeated searches; assigning empties it.
// A missing graph or image, a graph that is not a bunch graph, jets of
// another class and node indexes beyond the graph or the caches raise
// ert_Error; a fraction that is not a number is refused by the bunch search. Stored: the four settings. One
// thread at a time per relator (and per graph).
#ifndef KERNEL_COMMON_SRC_GABORCUE_DISPGRAPHIMAGERELATOR_H_
#define KERNEL_COMMON_SRC_GABORCUE_DISPGRAPHIMAGERELATOR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/GaborCue/aphbunchgraph.h"
#include "Kernel/common/src/VisualCue/graphimagerelator.h"

class egc_DispGraphImageRelator : public evc_GraphImageRelator {
 public:
  egc_DispGraphImageRelator() {}
  egc_DispGraphImageRelator(const egc_DispGraphImageRelator& relatorA);
  explicit egc_DispGraphImageRelator(const ebs_Object& objectA);
  ~egc_DispGraphImageRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  bool isCompatibleCue1(const ebs_ClassId& classIdA) const override;
  bool isCompatibleCue2(const ebs_ClassId& classIdA) const override;
  using evc_GraphImageRelator::sim;
  using evc_GraphImageRelator::disp;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  evc_GraphImageRelator& operator=(const evc_GraphImageRelator& relatorA) override;
  float sim(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA, const evc_CueImage& cueImageA) const override;
  float disp(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA, const evc_CueImage& cueImageA,
             ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const override;
  void assign(const evc_CueGraphPtr& cueGraphPtrA) const override;
  void assign(const evc_CueImagePtr& cueImagePtrA) const override;
  float sim(const ege_Cluster2D& clusterA) const override;
  float disp(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const override;
  float disp(ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const override;
  float sim(int32 nodeIndexA, const ets_Float2DVec& posA) const override;
  float disp(int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& dispA) const override;

  virtual egc_DispGraphImageRelator& operator=(const egc_DispGraphImageRelator& relatorA);

  float fastDispFractionE = 1.0f;
  int32 ignoreHighLevelsE = 0;
  int32 ignoreLowLevelsE = 0;
  int32 cachedPositionsE = 1;
  mutable ets_Float2DVecArr resultDispArrE;
  mutable ebs_FloatArr resultSimArrE;

 private:
  float nodeMatch(const evc_Cue& bunchA, const evc_CueImage& imageA, const ets_Float2DVec& posA, int32 beginA,
                  int32 countA, ets_Float2DVec& dispA) const;
  void levelRange(const egc_GaborParam& paramA, int32& beginA, int32& countA) const;
  void resetCache() const;

  mutable ebs_FloatArr memberSimArrE;
  mutable ebs_IntArr memberOrderArrE;
  mutable ert_TmplArr<ets_Float2DVecArr> posCacheE;
  mutable ert_TmplArr<ets_Float2DVecArr> dispCacheE;
  mutable ert_TmplArr<ebs_FloatArr> simCacheE;
  mutable ebs_IntArr fillIndexArrE;
  mutable int32 cacheSlotsE = 0;  // slots a node may fill, set at the last reset
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_DISPGRAPHIMAGERELATOR_H_
