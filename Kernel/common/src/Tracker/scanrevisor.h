// vtr_ScanRevisor re-detects a tracked face: around the track's graph it
// runs the borrowed detector in a window laid by "region", restricted to
// sizes within "size ratio" of the graph's reference distance and to roll
// and pan intervals centred on the graph's pose, and turns the strongest
// detection back into a graph with its confidence. The detector is
// borrowed (set by the owner, never owned, stored or copied); the stored
// fields are region, ref distance (1.01 only), size ratio, roll range, pan
// range and sensitivity (stored and settable, not handed to the detector).
// A graph without the reference nodes hands the detector the negative size
// range; one whose reference distance or window is not finite is not
// searched (result 0). Any two revisors compare equal (class only).
#ifndef KERNEL_COMMON_SRC_TRACKER_SCANREVISOR_H_
#define KERNEL_COMMON_SRC_TRACKER_SCANREVISOR_H_

#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/Tracker/interfaces.h"

class vtr_ScanRevisor : public vtr_Revisor {
 public:
  vtr_ScanRevisor() {}
  vtr_ScanRevisor(const vtr_ScanRevisor& revisorA);
  explicit vtr_ScanRevisor(const ebs_Object& objectA);
  ~vtr_ScanRevisor() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vtr_Revisor& operator=(const vtr_Revisor& revisorA) override;
  bool usesDetector() override { return true; }
  vde_Detector* detector() override { return detectorE; }
  void detector(vde_Detector* detectorPtrA) override { detectorE = detectorPtrA; }
  // Above 0: the detection's confidence, its graph in outGraphA; 0 nothing
  // detected (or nothing to search); -1 a rejected detection or no graph.
  float process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                egp_SpatialGraph& outGraphA) const override;
  bool setSensitivity(float sensitivityA) override {
    sensitivityE = sensitivityA;
    return true;
  }
  virtual vtr_ScanRevisor& operator=(const vtr_ScanRevisor& revisorA);

  vde_BoxParam regionE;
  vde_RefDistance refDistanceE;
  float sizeRatioE = 0.0f;
  float rollRangeE = 0.0f;
  float panRangeE = 0.0f;
  float sensitivityE = 0.0f;

 private:
  vde_Detector* detectorE = nullptr;
  mutable vde_DetInfoArr detectionsE;
};

#endif  // KERNEL_COMMON_SRC_TRACKER_SCANREVISOR_H_
