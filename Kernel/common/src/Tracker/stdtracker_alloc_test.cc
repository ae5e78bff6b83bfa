// A followed frame of the standard tracker (real flow and rigid filter,
// nothing due) allocates nothing once the first frames have sized the work
// room: the test binary's global operator new counts (tr_following.h).
#include <gtest/gtest.h>

#include "Kernel/common/src/Tracker/testing/tr_following.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

class StdTrackerAllocation : public vtr_test::TrackerTest {};

TEST_F(StdTrackerAllocation, FollowedFramesAllocateNothing) {
  vtr_test::Blob blob(7);
  vtr_test::Motion moved;
  moved.dx = 2;
  const eim_ByteImage a = blob.frame(vtr_test::Motion()), b = blob.frame(moved);
  vtr_StdTracker tracker;
  vtr_test::StubDetector& detector = vtr_test::setUpFollowing(tracker, vtr_test::startGraph());
  vde_TrackInfoArr out;
  ASSERT_EQ(1, tracker.process(a, 0, out));
  int t = 0;
  for (int warm = 0; warm < 5; ++warm, ++t) ASSERT_EQ(1, tracker.process(t & 1 ? b : a, t + 1, out));
  long before = vtr_test::g_allocations.load();
  for (int step = 0; step < 40; ++step, ++t) ASSERT_EQ(1, tracker.process(t & 1 ? b : a, t + 1, out));
  EXPECT_EQ(0, vtr_test::g_allocations.load() - before);
  EXPECT_EQ(1u, detector.windows.size());  // followed only, never scanned again
}

}  // namespace
