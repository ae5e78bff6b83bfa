// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/PreCue/jpvprecuecreator.h"
#include "Kernel/common/src/PreCue/sclprecuecreator.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/PreCue/precuelib.h"

namespace {

class PreCueAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vpt_init(); }
};

TEST_F(PreCueAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vpt_JpvPreCueCreator.refGraph",
       [] { return fa_test::takesFromOwnRef<vpt_JpvPreCueCreator>([](vpt_JpvPreCueCreator& o) -> ebs_ObjectRef& { return o.refGraph; }); }},
      {"vpt_SclPreCueCreator.refGraph",
       [] { return fa_test::takesFromOwnRef<vpt_SclPreCueCreator>([](vpt_SclPreCueCreator& o) -> ebs_ObjectRef& { return o.refGraph; }); }},
  });
}

}  // namespace
