// vfv_ImageTrafoCueModelFvc: an image transform in front of another
// feature-vector creator. The transform (optional) turns the input image and
// graph into a byte image and a graph, on which the inner creator runs; its
// vector and value are the result. The cue-model operations go to the inner
// creator, which must then be a cue-model creator itself. The transform and
// the inner creator are owned (copies clone them); process changes nothing,
// its intermediate image and graph are locals.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOCUEMODELFVC_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOCUEMODELFVC_H_

#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"

class vfv_ImageTrafoCueModelFvc : public vfv_CueModelFvc {
 public:
  vfv_ImageTrafoCueModelFvc() {}
  vfv_ImageTrafoCueModelFvc(const vfv_ImageTrafoCueModelFvc& creatorA);
  explicit vfv_ImageTrafoCueModelFvc(const ebs_Object& objectA);
  ~vfv_ImageTrafoCueModelFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModelFvc& operator=(const vfv_CueModelFvc& creatorA) override;
  virtual vfv_ImageTrafoCueModelFvc& operator=(const vfv_ImageTrafoCueModelFvc& creatorA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Text: a brace block whose two keys may come in any order or repeat.
  esm_InStream& read(esm_InStream& inA) override;

  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;
  const vfv_CueModel& cueModel() const override;
  void cueModel(const vfv_CueModel& cueModelA) override;

  // The inner creator as a cue-model creator; "missing or incorrect fvcE"
  // when there is none or it is of another kind.
  virtual const vfv_CueModelFvc& cueModelFvc() const;
  vfv_CueModelFvc& cueModelFvc();

  ebs_ObjectRef imageTrafoE;
  ebs_ObjectRef fvcE;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_IMAGETRAFOCUEMODELFVC_H_
