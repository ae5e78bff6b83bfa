// The two gallery searchers. vcs_Exhaustive compares a probe with every cue
// of the assigned gallery through a clone of the assigned relator and
// answers the best matches, best first; it shares the gallery's cues by
// counted reference, so the gallery collection may go away after assign.
// vcs_RandomFlatCluster keeps only its three stored parameters: this build
// has no threads support, so its clustering operations fail and, never
// having a relator, its search does too. Copies and clones of either hold no
// relator and no gallery; reading never touches them either.
#ifndef KERNEL_COMMON_SRC_SEARCHER_SEARCHERS_H_
#define KERNEL_COMMON_SRC_SEARCHER_SEARCHERS_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/VisualCue/searcher.h"

class vcs_Exhaustive : public evc_Searcher {
 public:
  vcs_Exhaustive() {}
  vcs_Exhaustive(const vcs_Exhaustive& searcherA);
  explicit vcs_Exhaustive(const ebs_Object& objectA);
  ~vcs_Exhaustive() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // The relator and the gallery stay.
  void free() override {}

  evc_Searcher& operator=(const evc_Searcher& searcherA) override;
  // Members are taken as given (not tested to be cues); search refuses one
  // that is no cue when it comes to compare it.
  void assign(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA) override;
  // A negative sizeA counts as 0.
  int32 search(const evc_Cue& probeA, int32 sizeA, ebs_IntArr& idxArrA, ebs_FloatArr& simArrA) const override;

  virtual vcs_Exhaustive& operator=(const vcs_Exhaustive& searcherA);

  int32 gallerySize() const { return cueArrE.size(); }

 private:
  ebs_ObjectRef relatorE;
  ert_TmplArr<ebs_ObjectPtr> cueArrE;
};

class vcs_RandomFlatCluster : public evc_Searcher {
 public:
  vcs_RandomFlatCluster() {}
  vcs_RandomFlatCluster(const vcs_RandomFlatCluster& searcherA);
  explicit vcs_RandomFlatCluster(const ebs_Object& objectA);
  ~vcs_RandomFlatCluster() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Searcher& operator=(const evc_Searcher& searcherA) override;
  void assign(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA) override;
  int32 clusterStep(float* progressA) override;
  void saveClusterData(esm_OutStream& outA) const override;
  void loadClusterData(esm_InStream& inA) override;
  using evc_Searcher::loadClusterData;
  using evc_Searcher::saveClusterData;
  int32 search(const evc_Cue& probeA, int32 sizeA, ebs_IntArr& idxArrA, ebs_FloatArr& simArrA) const override;

  virtual vcs_RandomFlatCluster& operator=(const vcs_RandomFlatCluster& searcherA);

  uint32 randomSeedE = 0;
  int32 clustersE = 0;
  float searchDensityE = 0.0f;

 private:
  // Never set: no operation of this build fills it.
  ebs_ObjectRef relatorE;
};

#endif  // KERNEL_COMMON_SRC_SEARCHER_SEARCHERS_H_
