// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/FeatureVector/advancedfvc.h"
#include "Kernel/common/src/FeatureVector/compactfvc.h"
#include "Kernel/common/src/FeatureVector/cueinfo.h"
#include "Kernel/common/src/FeatureVector/cuemodel.h"
#include "Kernel/common/src/FeatureVector/imagetrafocuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafofixedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafogaborfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafomappedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/patchfvc.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace {

// Holds no data of its own; it exists so that the tests of this suite share one initialisation. A
// further TEST_F on this fixture gets it without a call of its own, whereas the plain TEST cases
// for the advanced creator each begin with vfv_init().
class FeatureVectorAliasing : public testing::Test {
 protected:
  // GoogleTest calls this once, before the first test of the suite, and finds it by its exact name
  // and static signature; under another name it would compile and never run. It has to be public
  // or protected, because the class generated by TEST_F derives from the fixture.
  static void SetUpTestSuite() { vfv_init(); }
};

// Traced for vfv_AdvancedFvc.refGraphE: the outer creator holds an inner one there and is assigned
// from it. Its operator= first takes a second reference to the inner creator, then overwrites
// refGraphE with the inner one's refGraphE, which drops the outer member's hold. eyeDistanceE,
// borderE and the rest are still read from the inner creator, which lives on through that second
// reference and can go only when the function returns. With the reference taken later, or not at
// all, the read of eyeDistanceE would already touch freed memory.
TEST_F(FeatureVectorAliasing, AssignedAnObjectTheyHold) {
  // Each row pairs a label with a callable that runs the assignment for one member. The label is
  // plain text that nothing ties to the member chosen in the lambda, so both have to be changed
  // together. The inner lambdas spell out their return type because a deduced one would drop the
  // reference: the helper would then be handed a copy of the ebs_ObjectRef instead of the member
  // inside the object. A class that gains a member holding an object needs a row here, and its
  // operator= has to keep the former object alive in the same way.
  fa_test::expectEachHoldsInChild({
      {"vfv_AdvancedFvc.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfv_AdvancedFvc>([](vfv_AdvancedFvc& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfv_AdvancedFvc.cueModelE",
       [] { return fa_test::takesFromOwnRef<vfv_AdvancedFvc>([](vfv_AdvancedFvc& o) -> ebs_ObjectRef& { return o.cueModelE; }); }},
      {"vfv_CompactFvc.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfv_CompactFvc>([](vfv_CompactFvc& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfv_CompactFvc.cueModelE",
       [] { return fa_test::takesFromOwnRef<vfv_CompactFvc>([](vfv_CompactFvc& o) -> ebs_ObjectRef& { return o.cueModelE; }); }},
      {"vfv_CompactFvc.vectorMapE",
       [] { return fa_test::takesFromOwnRef<vfv_CompactFvc>([](vfv_CompactFvc& o) -> ebs_ObjectRef& { return o.vectorMapE; }); }},
      {"vfv_CueInfo.ivmapE",
       [] { return fa_test::takesFromOwnRef<vfv_CueInfo>([](vfv_CueInfo& o) -> ebs_ObjectRef& { return o.ivmapE; }); }},
      {"vfv_ImageTrafoCueModelFvc.imageTrafoE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoCueModelFvc>([](vfv_ImageTrafoCueModelFvc& o) -> ebs_ObjectRef& { return o.imageTrafoE; }); }},
      {"vfv_ImageTrafoFixedPatchFvc.imageTrafoE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedPatchFvc>([](vfv_ImageTrafoFixedPatchFvc& o) -> ebs_ObjectRef& { return o.imageTrafoE; }); }},
      {"vfv_ImageTrafoFixedPatchFvc.cueModelE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedPatchFvc>([](vfv_ImageTrafoFixedPatchFvc& o) -> ebs_ObjectRef& { return o.cueModelE; }); }},
      {"vfv_ImageTrafoFixedPatchFvc.localImgVecMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedPatchFvc>([](vfv_ImageTrafoFixedPatchFvc& o) -> ebs_ObjectRef& { return o.localImgVecMapE; }); }},
      {"vfv_ImageTrafoFixedPatchFvc.localVectorMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedPatchFvc>([](vfv_ImageTrafoFixedPatchFvc& o) -> ebs_ObjectRef& { return o.localVectorMapE; }); }},
      {"vfv_ImageTrafoFixedPatchFvc.globalVectorMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedPatchFvc>([](vfv_ImageTrafoFixedPatchFvc& o) -> ebs_ObjectRef& { return o.globalVectorMapE; }); }},
      {"vfv_ImageTrafoFixedPatchFvc.confMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedPatchFvc>([](vfv_ImageTrafoFixedPatchFvc& o) -> ebs_ObjectRef& { return o.confMapE; }); }},
      {"vfv_ImageTrafoFixedGaborFvc.imageTrafoE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedGaborFvc>([](vfv_ImageTrafoFixedGaborFvc& o) -> ebs_ObjectRef& { return o.imageTrafoE; }); }},
      {"vfv_ImageTrafoFixedGaborFvc.cueModelE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedGaborFvc>([](vfv_ImageTrafoFixedGaborFvc& o) -> ebs_ObjectRef& { return o.cueModelE; }); }},
      {"vfv_ImageTrafoFixedGaborFvc.localVectorMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedGaborFvc>([](vfv_ImageTrafoFixedGaborFvc& o) -> ebs_ObjectRef& { return o.localVectorMapE; }); }},
      {"vfv_ImageTrafoFixedGaborFvc.confMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoFixedGaborFvc>([](vfv_ImageTrafoFixedGaborFvc& o) -> ebs_ObjectRef& { return o.confMapE; }); }},
      {"vfv_ImageTrafoMappedGaborFvc.imageTrafoE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedGaborFvc>([](vfv_ImageTrafoMappedGaborFvc& o) -> ebs_ObjectRef& { return o.imageTrafoE; }); }},
      {"vfv_ImageTrafoMappedGaborFvc.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedGaborFvc>([](vfv_ImageTrafoMappedGaborFvc& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfv_ImageTrafoMappedGaborFvc.cueModelE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedGaborFvc>([](vfv_ImageTrafoMappedGaborFvc& o) -> ebs_ObjectRef& { return o.cueModelE; }); }},
      {"vfv_ImageTrafoMappedGaborFvc.localVectorMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedGaborFvc>([](vfv_ImageTrafoMappedGaborFvc& o) -> ebs_ObjectRef& { return o.localVectorMapE; }); }},
      {"vfv_ImageTrafoMappedGaborFvc.confMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedGaborFvc>([](vfv_ImageTrafoMappedGaborFvc& o) -> ebs_ObjectRef& { return o.confMapE; }); }},
      {"vfv_ImageTrafoMappedPatchFvc.imageTrafoE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedPatchFvc>([](vfv_ImageTrafoMappedPatchFvc& o) -> ebs_ObjectRef& { return o.imageTrafoE; }); }},
      {"vfv_ImageTrafoMappedPatchFvc.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedPatchFvc>([](vfv_ImageTrafoMappedPatchFvc& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfv_ImageTrafoMappedPatchFvc.cueModelE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedPatchFvc>([](vfv_ImageTrafoMappedPatchFvc& o) -> ebs_ObjectRef& { return o.cueModelE; }); }},
      {"vfv_ImageTrafoMappedPatchFvc.localImgVecMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedPatchFvc>([](vfv_ImageTrafoMappedPatchFvc& o) -> ebs_ObjectRef& { return o.localImgVecMapE; }); }},
      {"vfv_ImageTrafoMappedPatchFvc.localVectorMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedPatchFvc>([](vfv_ImageTrafoMappedPatchFvc& o) -> ebs_ObjectRef& { return o.localVectorMapE; }); }},
      {"vfv_ImageTrafoMappedPatchFvc.confMapE",
       [] { return fa_test::takesFromOwnRef<vfv_ImageTrafoMappedPatchFvc>([](vfv_ImageTrafoMappedPatchFvc& o) -> ebs_ObjectRef& { return o.confMapE; }); }},
      {"vfv_PatchFvc.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfv_PatchFvc>([](vfv_PatchFvc& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfv_PatchFvc.cueModelE",
       [] { return fa_test::takesFromOwnRef<vfv_PatchFvc>([](vfv_PatchFvc& o) -> ebs_ObjectRef& { return o.cueModelE; }); }},
      {"vfv_SymCueModel.baseModelE",
       [] { return fa_test::takesFromOwnRef<vfv_SymCueModel>([](vfv_SymCueModel& o) -> ebs_ObjectRef& { return o.baseModelE; }); }},
  });
}

}  // namespace
