// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/Tracker/gaborflow.h"
#include "Kernel/common/src/Tracker/multitracker.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/stdtrack.h"
#include "Kernel/common/src/Tracker/stdtracker.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/Tracker/trackerlib.h"

namespace {

// Holds no state between tests; the set-up below serves the whole suite.
class TrackerAliasing : public testing::Test {
 protected:
  // gtest calls this once, before the suite's first test, so the tracker library is initialised
  // before a row makes or assigns an object.
  static void SetUpTestSuite() { vtr_init(); }
};

// Take vtr_GaborFlow: its refGraphE holds a second flow, and that flow is assigned to the outer
// one. Copying refGraphE drops the outer's reference to the source, perhaps the last one, while
// refDistanceE and the fields after it are still to be copied from it. The operator therefore
// keeps the former object in a local ebs_ObjectPtr until it returns. An assignment operator that
// loses this local, or takes it after the member is assigned, reads released memory. Running in a
// child keeps such a crash from ending the rows that follow.
TEST_F(TrackerAliasing, AssignedAnObjectTheyHold) {
  // A row is a label, class and member, and a function that runs the assignment for that pair. The
  // accessor returns the member by reference, so the helper works on the outer object's own member
  // and not on a copy. The members are generic ebs_ObjectRef, which is why one can hold an object
  // of its outer class even where a graph or a filter is expected in use. Nothing collects the
  // members by itself: a new object member needs its own row, and the label must be kept in step
  // with the accessor.
  fa_test::expectEachHoldsInChild({
      {"vtr_GaborFlow.refGraphE",
       [] { return fa_test::takesFromOwnRef<vtr_GaborFlow>([](vtr_GaborFlow& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vtr_MultiTracker.detectorE",
       [] { return fa_test::takesFromOwnRef<vtr_MultiTracker>([](vtr_MultiTracker& o) -> ebs_ObjectRef& { return o.detectorE; }); }},
      {"vtr_MultiTracker.trackE",
       [] { return fa_test::takesFromOwnRef<vtr_MultiTracker>([](vtr_MultiTracker& o) -> ebs_ObjectRef& { return o.trackE; }); }},
      {"vtr_MultiTracker.blindRegionE",
       [] { return fa_test::takesFromOwnRef<vtr_MultiTracker>([](vtr_MultiTracker& o) -> ebs_ObjectRef& { return o.blindRegionE; }); }},
      {"vtr_RigidFilter.panFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidFilter>([](vtr_RigidFilter& o) -> ebs_ObjectRef& { return o.panFilterE; }); }},
      {"vtr_StdTrack.revisorE",
       [] { return fa_test::takesFromOwnRef<vtr_StdTrack>([](vtr_StdTrack& o) -> ebs_ObjectRef& { return o.revisorE; }); }},
      {"vtr_StdTrack.flowE",
       [] { return fa_test::takesFromOwnRef<vtr_StdTrack>([](vtr_StdTrack& o) -> ebs_ObjectRef& { return o.flowE; }); }},
      {"vtr_StdTrack.filterE",
       [] { return fa_test::takesFromOwnRef<vtr_StdTrack>([](vtr_StdTrack& o) -> ebs_ObjectRef& { return o.filterE; }); }},
      {"vtr_StdTracker.detectorE",
       [] { return fa_test::takesFromOwnRef<vtr_StdTracker>([](vtr_StdTracker& o) -> ebs_ObjectRef& { return o.detectorE; }); }},
      {"vtr_StdTracker.revisorE",
       [] { return fa_test::takesFromOwnRef<vtr_StdTracker>([](vtr_StdTracker& o) -> ebs_ObjectRef& { return o.revisorE; }); }},
      {"vtr_StdTracker.flowE",
       [] { return fa_test::takesFromOwnRef<vtr_StdTracker>([](vtr_StdTracker& o) -> ebs_ObjectRef& { return o.flowE; }); }},
      {"vtr_StdTracker.filterE",
       [] { return fa_test::takesFromOwnRef<vtr_StdTracker>([](vtr_StdTracker& o) -> ebs_ObjectRef& { return o.filterE; }); }},
      {"vtr_RigidFilter.refGraphE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidFilter>([](vtr_RigidFilter& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vtr_RigidFilter.xFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidFilter>([](vtr_RigidFilter& o) -> ebs_ObjectRef& { return o.xFilterE; }); }},
      {"vtr_RigidFilter.yFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidFilter>([](vtr_RigidFilter& o) -> ebs_ObjectRef& { return o.yFilterE; }); }},
      {"vtr_RigidFilter.scaleFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidFilter>([](vtr_RigidFilter& o) -> ebs_ObjectRef& { return o.scaleFilterE; }); }},
      {"vtr_RigidFilter.rollFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidFilter>([](vtr_RigidFilter& o) -> ebs_ObjectRef& { return o.rollFilterE; }); }},
      {"vtr_RigidPlanarFilter.refGraphE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidPlanarFilter>([](vtr_RigidPlanarFilter& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vtr_RigidPlanarFilter.xFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidPlanarFilter>([](vtr_RigidPlanarFilter& o) -> ebs_ObjectRef& { return o.xFilterE; }); }},
      {"vtr_RigidPlanarFilter.yFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidPlanarFilter>([](vtr_RigidPlanarFilter& o) -> ebs_ObjectRef& { return o.yFilterE; }); }},
      {"vtr_RigidPlanarFilter.scaleFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidPlanarFilter>([](vtr_RigidPlanarFilter& o) -> ebs_ObjectRef& { return o.scaleFilterE; }); }},
      {"vtr_RigidPlanarFilter.rollFilterE",
       [] { return fa_test::takesFromOwnRef<vtr_RigidPlanarFilter>([](vtr_RigidPlanarFilter& o) -> ebs_ObjectRef& { return o.rollFilterE; }); }},
  });
}

}  // namespace
