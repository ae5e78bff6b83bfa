// evc_Searcher: the interface of gallery searchers (the search module's
// exhaustive and cluster searchers derive from it). A searcher is given a
// gallery of cues and the relator that compares them (assign), may prepare
// the gallery in steps (clusterStep) and keep that preparation in a stream or
// a file (saveClusterData, loadClusterData), and answers the gallery cues
// most similar to a probe (search). The base holds nothing: assign and search
// raise "not implemented" naming the actual class, the preparation steps do
// nothing and report completion. Any two searchers compare equal. A derived
// class that overrides the stream forms of the cluster-data operations
// brings the file forms in with a using-declaration.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_SEARCHER_H_
#define KERNEL_COMMON_SRC_VISUALCUE_SEARCHER_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_ObjectCollection;
class evc_Cue;
class evc_Relator;

class evc_Searcher : public ebs_Object {
 public:
  evc_Searcher() {}
  evc_Searcher(const evc_Searcher& searcherA);
  explicit evc_Searcher(const ebs_Object& objectA);
  ~evc_Searcher() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual evc_Searcher& operator=(const evc_Searcher& searcherA);
  virtual void assign(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA);
  // One preparation step; stores the share done (1.0 complete) through a
  // non-null progressA and answers 0 when no further step is needed.
  virtual int32 clusterStep(float* progressA);
  virtual void saveClusterData(esm_OutStream& outA) const;
  virtual void loadClusterData(esm_InStream& inA);
  // The min( sizeA, gallery size ) most similar gallery cues, best first:
  // their positions into idxArrA, their similarities into simArrA.
  virtual int32 search(const evc_Cue& probeA, int32 sizeA, ebs_IntArr& idxArrA, ebs_FloatArr& simArrA) const;

  // The stream forms over the named file (form detected on loading); the
  // file's opening errors pass on, and the file is closed also on error.
  void loadClusterData(const char* fileNameA);
  void saveClusterData(const char* fileNameA, esm_IOType ioTypeA) const;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_SEARCHER_H_
