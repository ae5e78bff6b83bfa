// vpf_PyramidSatDetector: the summed-area-table detector the multi-pose face
// finder drives channel by channel. It holds and stores the fields of
// vpf_SatDetector (same stored form under its own tag) and shares its scan,
// but it is no vde_Detector: its channels are built once (a pose feature
// flagged for mirroring adds a mirrored copy as a further channel) and kept
// until read; each channel gets its own size range (the minimum distance
// scaled by the pose feature's factor), and pyramidProcess suppresses
// overlaps only among detections of equal tilt and pan. It can be assigned
// from a vpf_SatDetector. The compact-features check runs after the
// channels are built: a refused set-up is refused once, and the channels
// then stay uncompacted. Like vpf_SatDetector's, init marks the preparation
// done before its checks.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_PYRAMIDSATDETECTOR_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_PYRAMIDSATDETECTOR_H_

#include "Kernel/common/src/PoseFeature/satdetector.h"

class vpf_PyramidSatDetector : public ebs_Object, public vpf_SatDetectorData {
 public:
  vpf_PyramidSatDetector() : vpf_SatDetectorData("vpf_PyramidSatDetector") {}
  vpf_PyramidSatDetector(const vpf_PyramidSatDetector& detectorA)
      : ert_RefCounted(), ebs_Object(), vpf_SatDetectorData("vpf_PyramidSatDetector") {
    operator=(detectorA);
  }
  explicit vpf_PyramidSatDetector(const ebs_Object& objectA) : vpf_SatDetectorData("vpf_PyramidSatDetector") {
    operator=(objectA);
  }
  ~vpf_PyramidSatDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override { init(); }
  void free() override {}
  // Keeps the channels.
  void uninit() override;
  virtual vpf_PyramidSatDetector& operator=(const vpf_PyramidSatDetector& detectorA);
  // The resolved patch size, clones of the graph and feature; a detector
  // without reference graph leaves the graph empty.
  virtual vpf_PyramidSatDetector& operator=(const vpf_SatDetector& detectorA);

  // The detection operations, virtual in this order after the assignments.
  virtual int32 patchWidth() const { return vpf_SatDetectorData::patchWidth(); }
  virtual int32 patchHeight() const { return vpf_SatDetectorData::patchHeight(); }
  virtual const egp_SpatialGraph& refGraph() const { return heldRefGraph(); }
  virtual const egp_SpatialGraph& refGraph(int32 indexA) const { return channelGraph(indexA); }
  virtual bool setRollRange(float rollStartA, float rollRangeA) { return takeRollRange(rollStartA, rollRangeA); }
  virtual int32 process(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const;
  virtual void setRange(float minDistA, float maxDistA) { setDistanceRange(minDistA, maxDistA); }

  void init() const;
  void setupFeature() const;
  void setChannelParameter(int32 channelA, float minDistA, float maxDistA);
  void setGraphId(int32 channelA, ebs_ObjectList& graphListA);
  int32 pyramidProcess(int32 channelA, const eim_ByteImage& imageA, const ets_IntRect& regionA,
                       vde_DetInfoArr& infoArrA) const;
  int32 process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                int32 negStepA) const;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_PYRAMIDSATDETECTOR_H_
