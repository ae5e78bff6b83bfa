// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

class VisualCueAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { evc_init(); }
};

TEST_F(VisualCueAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"evc_CueGraph.clusterRefE",
       [] { return fa_test::takesFromOwnRef<evc_CueGraph>([](evc_CueGraph& o) -> ebs_ObjectRef& { return o.clusterRefE; }); }},
      {"evc_CueGraph.cueCollectionRefE",
       [] { return fa_test::takesFromOwnRef<evc_CueGraph>([](evc_CueGraph& o) -> ebs_ObjectRef& { return o.cueCollectionRefE; }); }},
  });
}

}  // namespace
