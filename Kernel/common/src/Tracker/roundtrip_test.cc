// Every class the tracking library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form, written again to the same bytes; then hostile mutations of
// those streams through the same reader. A class joins by getting a filler
// here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/Tracker/gaborflow.h"
#include "Kernel/common/src/Tracker/multitracker.h"
#include "Kernel/common/src/Tracker/range.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/scanrevisor.h"
#include "Kernel/common/src/Tracker/stdtrack.h"
#include "Kernel/common/src/Tracker/stdtracker.h"
#include "Kernel/common/src/Tracker/testing/tr_sequence.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

class TrackerRoundTrip : public vtr_test::TrackerTest {};

// One body fills both rigid filter classes. Scale and tilt share one set of Kalman parameters
// while roll keeps the zero defaults, so the stored r is 20 for scale and 0 for roll. The pInit
// entries have to be finite, since vtr_KalmanScalarFilter::write throws on an infinite or NaN one.
template <class FilterA>
void fillRigid(FilterA& filterA) {
  filterA.refGraphE.assign(vtr_test::graphOf({{1, 2, 3}, {-4, 5, 0.5f, 0x80000000u}, {7, -8, 9}}));
  vtr_KalmanScalarFilter kalman;
  kalman.pInit = ets_Float3DVec(1, 1, 0);
  kalman.r = 20;
  filterA.scaleFilterE.assign(kalman);
  filterA.rollFilterE.assign(vtr_KalmanScalarFilter());
  filterA.smoothnessE = 0.1f;
  // tiltFilterE is named only through vtr_RigidFilter, so FilterA itself need not have that member
  // for the template to compile. An object that is no vtr_RigidFilter gives a null pointer and is
  // left without a tilt filter.
  if (vtr_RigidFilter* rigid = dynamic_cast<vtr_RigidFilter*>(&filterA)) rigid->tiltFilterE.assign(kalman);
}

const fa_test::Fillers& fillers() {
  // Built on the first call and shared by later ones. Each filler receives the object as
  // ebs_Object& and casts it down without a run-time check, so the class id of an entry and the
  // type in its cast must name the same class.
  static const fa_test::Fillers table = {
      {vtr_CID_Range,
       [](ebs_Object& o) {
         vtr_Range& r = static_cast<vtr_Range&>(o);
         r.min = -0.25f, r.max = 1e7f;
       }},
      {vtr_CID_KalmanScalarFilter,
       [](ebs_Object& o) {
         vtr_KalmanScalarFilter& k = static_cast<vtr_KalmanScalarFilter&>(o);
         // Only the three parameters go into the stored form. The running state (value, rate,
         // covariance) is not written, so setting it here would test nothing.
         k.pInit = ets_Float3DVec(1, 2, -0.5f);
         k.q = ets_Float3DVec(0.125f, 3, 0);
         k.r = 20;
       }},
      {vtr_CID_GaborFlow,
       [](ebs_Object& o) {
         vtr_GaborFlow& f = static_cast<vtr_GaborFlow&>(o);
         f = vtr_test::modelFlow();
         // Set after the whole-object assignment, which could otherwise replace it.
         f.trackTypeE = ets_RIGID_MIRROR;
       }},
      {vtr_CID_ScanRevisor,
       [](ebs_Object& o) {
         vtr_ScanRevisor& r = static_cast<vtr_ScanRevisor&>(o);
         // The detector a revisor searches with is no part of its stored form, so a filler has
         // none to set.
         r.regionE.scale = 4;
         r.refDistanceE.set(240, 241, 2.5f);
         r.sizeRatioE = 1.2f, r.rollRangeE = 30, r.panRangeE = 180, r.sensitivityE = -2;
       }},
      {vtr_CID_StdTracker,
       [](ebs_Object& o) {
         vtr_StdTracker& t = static_cast<vtr_StdTracker&>(o);
         t.revisorE.assign(vtr_ScanRevisor());
         t.flowE.assign(vtr_test::modelFlow());
         vtr_RigidFilter filter;
         fillRigid(filter);
         t.filterE.assign(filter);
         t.graphSimThrE = vtr_Range(0.5f, 0.8f);
         t.detectionIntervalE = vtr_Range(2, 20);
         t.revisionIntervalE = vtr_Range(0.2f, 1);
         t.regionE = ets_IntRect(1, 2, 300, 400);
         t.scaleRangeE = vtr_Range(10, 100);
         t.rollRangeE = vtr_Range(-45, 45);
         t.detectorSensitivityE = -2, t.detectorSensitivityOffsetE = 0.5f;
         t.qualityE = 0.75f, t.smoothnessE = 0.1f, t.frameRateE = 25;
       }},
      {vtr_CID_StdTrack,
       [](ebs_Object& o) {
         vtr_StdTrack& t = static_cast<vtr_StdTrack&>(o);
         t.revisorE.assign(vtr_ScanRevisor());
         t.flowE.assign(vtr_test::modelFlow());
         vtr_RigidPlanarFilter filter;
         filter.smoothnessE = 0.3f;  // reading hands the track's smoothness on
         t.filterE.assign(filter);
         t.graphSimThrE = vtr_Range(0.2f, 0.8f);
         t.revisionIntervalE = vtr_Range(0.2f, 1.0f);
         // smoothnessE has to equal the 0.3 given to the filter above. With 0.5 in the filter, the
         // first writing would hold 0.5 there and the second 0.3, and the byte comparison would
         // fail.
         t.qualityE = 0.6f, t.smoothnessE = 0.3f;
       }},
      {vtr_CID_MultiTracker,
       [](ebs_Object& o) {
         vtr_MultiTracker& t = static_cast<vtr_MultiTracker&>(o);
         // Just the revisor is assigned, so this nested track goes through the stream with flowE
         // and filterE as constructed, unlike the vtr_StdTrack entry.
         vtr_StdTrack track;
         track.revisorE.assign(vtr_ScanRevisor());
         track.qualityE = 1;  // reading hands the tracker's quality on
         t.trackE.assign(track);
         t.matchGraphSimThrE = 0.3f, t.identityGraphSimThrE = 0.9f;
         t.detectionIntervalE = vtr_Range(0.2f, 1);
         t.regionE = ets_IntRect(0, 0, 640, 480);
         vde_BoxParam blind;
         blind.scale = 2;
         t.blindRegionE.assign(blind);
         t.tiltRangeE = vtr_Range(-20, 20);
         // qualityE is 1 to agree with the nested track's, for the same reason as the smoothness
         // in the vtr_StdTrack entry.
         t.detectorSensitivityE = 1, t.qualityE = 1, t.smoothnessE = 0.1f, t.frameRateE = 15;
       }},
      {vtr_CID_RigidFilter, [](ebs_Object& o) { fillRigid(static_cast<vtr_RigidFilter&>(o)); }},
      {vtr_CID_RigidPlanarFilter, [](ebs_Object& o) { fillRigid(static_cast<vtr_RigidPlanarFilter&>(o)); }},
  };
  return table;
}

TEST_F(TrackerRoundTrip, EveryCreatableClass) {
  // The two ids bound the classes walked, so a class numbered past vtr_CID_RigidPlanarFilter needs
  // this bound moved as well as a filler.
  fa_test::roundTripEveryClass(vtr_CID_NoClass, vtr_CID_RigidPlanarFilter, vtr_classIdOf, fillers());
}

}  // namespace
