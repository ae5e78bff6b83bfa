// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/NeuralNet/boosted.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

class NeuralNetAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { enn_init(); }
};

TEST_F(NeuralNetAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"enn_AdaBoostParam.seedNetE",
       [] { return fa_test::takesFromOwnRef<enn_AdaBoostParam>([](enn_AdaBoostParam& o) -> ebs_ObjectRef& { return o.seedNetE; }); }},
  });
}

}  // namespace
