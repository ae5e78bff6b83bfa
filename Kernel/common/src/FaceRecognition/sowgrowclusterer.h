// vfr_SowGrowClusterer groups cues into clusters judged by a relator's pair
// similarities: seeds where links above the threshold are densest, clusters
// grown along the strongest links, optionally fused, single-cue clusters
// dissolved and oversized ones split; free cues assigned to the existing
// clusters; representatives picked. Free cues go in blocks that bound the
// compared pairs. vfr_SowGrowStampClusterer does the same but keeps cues of
// one image (same non-zero image stamp of the relator) out of one cluster
// unless they are near-duplicates. Neither derives from the other: both
// are made from one template.
//
// Every negative id entry is free and kept when its cue gets no cluster; an
// id array of another size than the collection raises ert_RangeError; a
// create pairs cap of 0 is read as stored and refused when clusters are
// created (its blocks would hold no cue); negative create caps mean one
// block; assign caps that give no block
// assign nothing. The objects hold settings only: calls may run on several
// threads when the relator allows it.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROWCLUSTERER_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROWCLUSTERER_H_

#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/VisualCue/clustering.h"
#include "Kernel/common/src/VisualCue/cue.h"

namespace vfr_internal {

// Derived is the class itself; kClassId its table entry.
template <class Derived, uint32 kClassId, bool kStamps>
class SowGrowClustererOf : public evc_Clusterer {
 public:
  SowGrowClustererOf() {}
  SowGrowClustererOf(const SowGrowClustererOf& clustererA) : ert_RefCounted(), evc_Clusterer() {
    assignFields(clustererA);
  }
  ~SowGrowClustererOf() override {}
  // Assignment goes through the checked and the typed forms below.
  SowGrowClustererOf& operator=(const SowGrowClustererOf&) = delete;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override { return vfr_classIdOf(kClassId); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_Clusterer& operator=(const evc_Clusterer& clustererA) override;

  int32 createClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, ebs_IntArr& idArrA,
                       float thrA, int32 maxClusterSizeA) const override;
  int32 assignClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, ebs_IntArr& idArrA,
                       float thrA) const override;
  int32 selectCues(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, int32 countA,
                   ebs_IntArr& idxArrA) const override;

  virtual Derived& operator=(const Derived& clustererA) {
    if (this != &clustererA) assignFields(clustererA);
    return static_cast<Derived&>(*this);
  }

  float simThrE = 0.7f;
  float maxSimThrE = 0.98f;
  float fuseThrE = 1.0f;
  int32 createClustersPairsCapE = 25000000;
  int32 assignClustersPairsCapE = 25000000;

 private:
  void assignFields(const SowGrowClustererOf& otherA) {
    simThrE = otherA.simThrE;
    maxSimThrE = otherA.maxSimThrE;
    fuseThrE = otherA.fuseThrE;
    createClustersPairsCapE = otherA.createClustersPairsCapE;
    assignClustersPairsCapE = otherA.assignClustersPairsCapE;
  }
};

}  // namespace vfr_internal

class vfr_SowGrowClusterer
    : public vfr_internal::SowGrowClustererOf<vfr_SowGrowClusterer, vfr_CID_SowGrowClusterer, false> {
 public:
  vfr_SowGrowClusterer() {}
  vfr_SowGrowClusterer(const vfr_SowGrowClusterer& clustererA) : ert_RefCounted(), SowGrowClustererOf(clustererA) {}
  explicit vfr_SowGrowClusterer(const ebs_Object& objectA) { operator=(objectA); }
  using SowGrowClustererOf::operator=;
  vfr_SowGrowClusterer& operator=(const vfr_SowGrowClusterer& clustererA) override {
    return SowGrowClustererOf::operator=(clustererA);
  }
};

class vfr_SowGrowStampClusterer
    : public vfr_internal::SowGrowClustererOf<vfr_SowGrowStampClusterer, vfr_CID_SowGrowStampClusterer, true> {
 public:
  vfr_SowGrowStampClusterer() {}
  vfr_SowGrowStampClusterer(const vfr_SowGrowStampClusterer& clustererA)
      : ert_RefCounted(), SowGrowClustererOf(clustererA) {}
  explicit vfr_SowGrowStampClusterer(const ebs_Object& objectA) { operator=(objectA); }
  using SowGrowClustererOf::operator=;
  vfr_SowGrowStampClusterer& operator=(const vfr_SowGrowStampClusterer& clustererA) override {
    return SowGrowClustererOf::operator=(clustererA);
  }
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROWCLUSTERER_H_
