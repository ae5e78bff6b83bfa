// egc_APhBunchGraph: a cue graph whose cue collection is a bunch jet array
// (one bunch per node). It adds its class, its version record, the Gabor
// parameters of its bunches and the transform that makes image jets
// comparable with them. A graph without a bunch jet array as collection
// raises ert_Error on gaborParam and trafo. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHBUNCHGRAPH_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHBUNCHGRAPH_H_

#include "Kernel/common/src/GaborCue/aphbunchcuearr.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"

class egc_APhBunchGraph : public evc_CueGraph {
 public:
  egc_APhBunchGraph() {}
  egc_APhBunchGraph(const egc_APhBunchGraph& graphA);
  explicit egc_APhBunchGraph(const ebs_Object& objectA);
  ~egc_APhBunchGraph() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  ebs_ObjectPtr trafo(int32 precisionA) const override;
  evc_CueGraph& operator=(const evc_CueGraph& graphA) override;

  virtual egc_APhBunchGraph& operator=(const egc_APhBunchGraph& graphA);

  const egc_GaborParam& gaborParam() const;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHBUNCHGRAPH_H_
