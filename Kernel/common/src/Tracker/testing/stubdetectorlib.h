// A test-only library (type 0x40e, prefix vtt_) with one detector class that
// model streams can name: vtt_StubDetector answers every scan with one
// record of its stored activity and turns it into its stored graph with
// that confidence. It stands in for the face finder's detector in the
// finder-shaped stream. Stored form 1.00: "act =" float, "graph =" a
// spatial graph.
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_STUBDETECTORLIB_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_STUBDETECTORLIB_H_

#include "Kernel/common/src/DetectionFramework/detector.h"

class vtt_StubDetector : public vde_Detector {
 public:
  vtt_StubDetector() {}
  vtt_StubDetector(const vtt_StubDetector& detectorA) : ert_RefCounted(), vde_Detector(detectorA) {
    operator=(detectorA);
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  virtual vtt_StubDetector& operator=(const vtt_StubDetector& detectorA);
  int32 patchWidth() const override { return 24; }
  int32 patchHeight() const override { return 24; }
  using vde_Detector::process;
  int32 process(const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override;
  bool setScaleRange(float minA, float maxA) override;
  bool createGraph(const vde_DetInfo& infoA, const eim_Image& imageA, egp_SpatialGraph& graphA,
                   float* confPtrA) const override;

  float act = 0.9f;
  egp_SpatialGraph graph;
  float scaleMin = 0.0f, scaleMax = 0.0f;  // the last scale range set
};

void vtt_init();

#endif  // KERNEL_COMMON_SRC_TRACKER_TESTING_STUBDETECTORLIB_H_
