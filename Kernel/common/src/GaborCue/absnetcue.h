// The amplitude net cues: egc_AbsNetCue stands for a neural net that judges
// amplitude jets (its similarity to a jet is the net's first output for the
// jet's amplitudes), egc_AbsNetCueArr holds one net per graph node with one
// Gabor parameter set and hands out one member cue re-bound to net i, and
// egc_AbsNetGraph is a cue graph over such an array. A cue without a net, a
// jet of another class, indexes outside the array and graphs without a net
// array raise ert_Error. The view of a jet's amplitudes ends with the call.
// Scratch state changes in const comparisons: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_ABSNETCUE_H_
#define KERNEL_COMMON_SRC_GABORCUE_ABSNETCUE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"

class egc_AbsNetCue : public evc_Cue {
 public:
  egc_AbsNetCue() {}
  egc_AbsNetCue(const egc_AbsNetCue& cueA);
  explicit egc_AbsNetCue(const ebs_Object& objectA);
  ~egc_AbsNetCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Cue& operator=(const evc_Cue& cueA) override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;
  ebs_ObjectPtr trafo(int32 precisionA) const override;

  virtual egc_AbsNetCue& operator=(const egc_AbsNetCue& cueA);

  float sim(const egc_AbsCue& cueA) const;
  float sim(const egc_APhCue& cueA) const;

  egc_GaborParam gaborParamE;
  ebs_ObjectRef netRefE;

 private:
  float activity() const;
  mutable ebs_FloatArr inputE;
};

class egc_AbsNetCueArr : public evc_CueCollection {
 public:
  egc_AbsNetCueArr() {}
  egc_AbsNetCueArr(const egc_AbsNetCueArr& arrA);
  explicit egc_AbsNetCueArr(const ebs_Object& objectA);
  ~egc_AbsNetCueArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override {}
  void free() override {}

  ebs_ObjectPtr trafo(int32 precisionA) const override;
  evc_CueCollection& operator=(const evc_CueCollection& collectionA) override;
  int32 size() const override { return netArrE.size(); }
  const evc_Cue& cue(int32 indexA) const override;

  virtual egc_AbsNetCueArr& operator=(const egc_AbsNetCueArr& arrA);

  void size(int32 sizeA, const egc_GaborParam& gaborParamA);
  const egc_GaborParam& gaborParam() const { return memberE.gaborParamE; }

  ebs_ObjectArr netArrE;
  mutable egc_AbsNetCue memberE;
};

class egc_AbsNetGraph : public evc_CueGraph {
 public:
  egc_AbsNetGraph() {}
  egc_AbsNetGraph(const egc_AbsNetGraph& graphA);
  explicit egc_AbsNetGraph(const ebs_Object& objectA);
  ~egc_AbsNetGraph() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using evc_CueGraph::sim;
  float sim(const evc_Cue& cueA) const override { return evc_Cue::sim(cueA); }
  ebs_ObjectPtr trafo(int32 precisionA) const override;
  evc_CueGraph& operator=(const evc_CueGraph& graphA) override;

  virtual egc_AbsNetGraph& operator=(const egc_AbsNetGraph& graphA);
  virtual const egc_GaborParam& gaborParam() const;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_ABSNETCUE_H_
