// vtr_StdTracker follows one object (track id 0) through an image stream:
// the owned detector finds it, the owned flow moves its graph from image to
// image, the owned revisor re-finds it near its graph and the owned filter
// smooths the graph. Quality picks the detection and revision intervals
// within their ranges, smoothness the graph similarity threshold. The four
// components, the ranges and the settings are stored (1.00) and cloned on
// assignment; the run state (time, track graph, last detection and
// revision times, confidence, detection list) is neither stored nor copied.
// The revisor borrows the tracker's detector: whenever the detector object
// is replaced (read, assignment) the revisor is handed the new one (or
// null) at once. Revisor, flow and filter references of another family are
// refused on read. A revised graph, and a detected one while the object is
// followed, replaces the track graph when its similarity to it lies below
// the threshold (an empty one, when nothing was found, has similarity 0);
// while lost, a detection's graph always does. Images without a time stamp
// advance the clock by 1 / frame rate, whatever the frame rate (0 gives
// inf, a negative one moves it back).
#ifndef KERNEL_COMMON_SRC_TRACKER_STDTRACKER_H_
#define KERNEL_COMMON_SRC_TRACKER_STDTRACKER_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/tracker.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tracker/interfaces.h"
#include "Kernel/common/src/Tracker/range.h"

class vtr_StdTracker : public vde_Tracker {
 public:
  vtr_StdTracker() {}
  vtr_StdTracker(const vtr_StdTracker& trackerA);
  explicit vtr_StdTracker(const ebs_Object& objectA);
  ~vtr_StdTracker() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vde_Tracker& operator=(const vde_Tracker& trackerA) override;
  // Not found: time 0, both last times far past, confidence -1, filter
  // reset; the track graph, detection list and configuration stay.
  void reset() override;
  int32 process(const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA) const override;
  bool setRegion(const ets_IntRect& regionA) override;
  bool setScaleRange(float minA, float maxA) override;
  bool setRollRange(float startA, float widthA) override;
  bool setPanRange(float startA, float widthA) override;
  bool setTiltRange(float startA, float widthA) override;
  bool setSensitivity(float sensitivityA) override;
  // 0 .. 1, else raises; handed to the filter (false without one).
  bool setSmoothness(float smoothnessA) override;
  // 0 .. 1, else raises.
  bool setQuality(float qualityA) override;
  virtual vtr_StdTracker& operator=(const vtr_StdTracker& trackerA);

  double time() const { return timeE; }
  double confidence() const { return confE; }
  const egp_SpatialGraph& trackGraph() const { return graphE; }

  ebs_ObjectRef detectorE;
  ebs_ObjectRef revisorE;
  ebs_ObjectRef flowE;
  ebs_ObjectRef filterE;
  vtr_Range graphSimThrE;
  vtr_Range detectionIntervalE;
  vtr_Range revisionIntervalE;
  ets_IntRect regionE;
  vtr_Range scaleRangeE;
  vtr_Range rollRangeE;
  vtr_Range panRangeE;
  vtr_Range tiltRangeE;
  float detectorSensitivityE = 0.0f;
  float detectorSensitivityOffsetE = 0.0f;
  float qualityE = 1.0f;
  float smoothnessE = 0.0f;
  float frameRateE = 30.0f;

 private:
  // The revisor borrows the current detector object (or none).
  void handDetectorToRevisor();
  // The detection's confidence; graphA keeps its content when nothing is found.
  double detect(vde_Detector& detectorA, const eim_Image& imageA, egp_SpatialGraph& graphA) const;

  mutable double timeE = 0.0;
  mutable egp_SpatialGraph graphE;
  mutable double lastDetectionE = -3.4028234663852886e38;
  mutable double lastRevisionE = -3.4028234663852886e38;
  mutable double confE = -1.0;
  mutable vde_DetInfoArr detectionsE;
  // Run state: room reused by every step's fits (never stored or copied).
  mutable egp_FitWork fitWorkE;
  // Run state: the step's work graph, kept so that a followed frame (whose
  // filter output has the track graph's nodes) reuses its nodes; emptied
  // before the step's first revisor or detector writes it (never stored or copied).
  mutable egp_SpatialGraph workE;
};

#endif  // KERNEL_COMMON_SRC_TRACKER_STDTRACKER_H_
