// vfv_CueModelFvc: the abstract base of the creators that sample a face at
// the places a cue model describes: the cue-model getter and setter (each
// creator keeps a clone), the typed assignments retargeted onto the checked
// one, and graph builders that turn a cue model into a graph of cue
// positions (every node id -1, so such graphs pair with no landmark graph).
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_CUEMODELFVC_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_CUEMODELFVC_H_

#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/FeatureVector/cuemodel.h"

class vfv_CueModelFvc : public vfr_FeatureVectorCreator {
 public:
  vfv_CueModelFvc() {}
  vfv_CueModelFvc(const vfv_CueModelFvc&) : ert_RefCounted(), vfr_FeatureVectorCreator() {}
  // Through the checked assignment: only a cue-model creator is taken.
  explicit vfv_CueModelFvc(const ebs_Object& objectA) { vfv_CueModelFvc::operator=(objectA); }
  ~vfv_CueModelFvc() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfr_FeatureVectorCreator& operator=(const vfr_FeatureVectorCreator& creatorA) override;
  virtual vfv_CueModelFvc& operator=(const vfv_CueModelFvc&) { return *this; }
  const ebs_ClassId& classId() const override;
  void free() override {}

  virtual const vfv_CueModel& cueModel() const = 0;
  virtual void cueModel(const vfv_CueModel& cueModelA) = 0;

  // One node per cue info at its position.
  static egp_SpatialGraph cueGraph(const vfv_CueModel& cueModelA);
  // Only the cue infos whose k lies in [minKA, maxKA).
  static egp_SpatialGraph cueGraph(const vfv_CueModel& cueModelA, float minKA, float maxKA);
  // Nodes 2i and 2i + 1: cue i and its mirror image about x = 0.
  static egp_SpatialGraph symCueGraph(const vfv_CueModel& cueModelA);
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_CUEMODELFVC_H_
