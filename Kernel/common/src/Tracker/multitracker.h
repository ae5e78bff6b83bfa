// vtr_MultiTracker follows any number of faces: each frame it advances its
// tracks (clones of a prototype vtr_Track), runs the owned detector on a
// schedule chosen by quality, whenever a track lost its face and whenever
// it has no track, pairs detections with tracks by graph similarity (the
// most similar pairs first), refreshes paired tracks, starts a track per
// unpaired detection, drops unconfirmed tracks (unless their area was left
// out of the search) and, of two tracks on one face, the younger. The
// configuration is stored (1.00) and cloned on assignment; the run state
// (clock, tracks, detections, next id) is neither stored nor copied, and a
// read or an assignment leaves it as it was. Each track holds on to the
// detector it was started with, so one that a read or an assignment
// replaced lives on as long as a track borrows it. With no track left the
// untracked detections are reported with id -1 and their number is
// returned. Images without a time stamp advance the clock by 1 / frame
// rate, whatever the frame rate.
#ifndef KERNEL_COMMON_SRC_TRACKER_MULTITRACKER_H_
#define KERNEL_COMMON_SRC_TRACKER_MULTITRACKER_H_

#include <vector>

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/tracker.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tracker/interfaces.h"
#include "Kernel/common/src/Tracker/range.h"

class vtr_MultiTracker : public vde_Tracker {
 public:
  vtr_MultiTracker() {}
  vtr_MultiTracker(const vtr_MultiTracker& trackerA);
  explicit vtr_MultiTracker(const ebs_Object& objectA);
  ~vtr_MultiTracker() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vde_Tracker& operator=(const vde_Tracker& trackerA) override;
  // Drops every track; clock 0, last detection far past, next id 0.
  void reset() override;
  int32 process(const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA) const override;
  bool setRegion(const ets_IntRect& regionA) override;
  // The tracker's size range (the "set range" command reaches it too).
  bool setScaleRange(float minA, float maxA) override;
  bool setRange(float minA, float maxA) { return setScaleRange(minA, maxA); }
  bool setRollRange(float startA, float widthA) override;
  bool setPanRange(float startA, float widthA) override;
  bool setTiltRange(float startA, float widthA) override;
  bool setSensitivity(float sensitivityA) override;
  bool setSmoothness(float smoothnessA) override;
  bool setQuality(float qualityA) override;
  virtual vtr_MultiTracker& operator=(const vtr_MultiTracker& trackerA);

  double clock() const { return clockE; }
  int32 trackCount() const { return static_cast<int32>(tracksE.size()); }
  const vtr_Track& track(int32 indexA) const { return tracksE[indexA].track(); }

  ebs_ObjectRef detectorE;
  ebs_ObjectRef trackE;
  float matchGraphSimThrE = 0.0f;
  float identityGraphSimThrE = 0.0f;
  vtr_Range detectionIntervalE;
  ets_IntRect regionE;
  ebs_ObjectRef blindRegionE;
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
  // A track and the detector it borrows (handed to its init). Holding the
  // detector here keeps it alive after a read or an assignment replaced
  // detectorE: the kept track's revisions would otherwise search with a
  // deleted detector. The track goes first, then the detector.
  struct FollowedFace {
    // A clone of the prototype, which the run checked to be a vtr_Track.
    vtr_Track& track() const { return *static_cast<vtr_Track*>(trackE.get()); }
    ebs_ObjectPtr lenderE;
    ebs_ObjectPtr trackE;
  };

  mutable double clockE = 0.0;
  mutable double lastDetectionE = -3.4028234663852886e+38;
  mutable vde_DetInfoArr detectionsE;
  mutable std::vector<FollowedFace> tracksE;
  mutable int32 nextIdE = 0;
};

#endif  // KERNEL_COMMON_SRC_TRACKER_MULTITRACKER_H_
