// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/binclassifier.h"
#include "Kernel/common/src/LearnedFeature/binsymclassifier.h"
#include "Kernel/common/src/LearnedFeature/branch.h"
#include "Kernel/common/src/LearnedFeature/channelarr.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/localdetector.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/mclregsclmap.h"
#include "Kernel/common/src/LearnedFeature/multiclassifier.h"
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/singlelocaldetector.h"
#include "Kernel/common/src/LearnedFeature/tree.h"
#include "Kernel/common/src/LearnedFeature/twopointposeestimator.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"

namespace {

// Holds no members of its own. It exists so that both tests below share one library set-up, and
// objects built in one test are not seen by the other.
class LearnedFeatureAliasing : public testing::Test {
 protected:
  // gtest calls this once, before the first test of the suite, and not again for each test. The
  // vlf_ objects in the rows and in the second test are therefore built after vlf_init() has run.
  // A new test needs TEST_F with this fixture to get the same guarantee.
  static void SetUpTestSuite() { vlf_init(); }
};

// A row is a label, naming the class and the member, and a callable that returns true when the row
// holds. The plain rows give a helper an accessor for the member. The two
// vlf_LocalTopologyLayerDetector rows are written out by hand, because copying that class raises
// and the error itself has to be compared. A class that gains a member holding an object needs a
// row here.
TEST_F(LearnedFeatureAliasing, AssignedAnObjectTheyHold) {
  // The row callables capture nothing, so each builds its own objects and no row depends on
  // another. Accessors spell out "-> ebs_ObjectRef&" or "-> ebs_ObjectList&" because a lambda
  // without it would return by value, and the helper would then work on a temporary and not on the
  // member inside the object.
  fa_test::expectEachHoldsInChild({
      {"vlf_AdvancedDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vlf_AdvancedDetector>([](vlf_AdvancedDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vlf_AdvancedDetector.panMapE",
       [] { return fa_test::takesFromOwnRef<vlf_AdvancedDetector>([](vlf_AdvancedDetector& o) -> ebs_ObjectRef& { return o.panMapE; }); }},
      {"vlf_AdvancedDetector.tiltMapE",
       [] { return fa_test::takesFromOwnRef<vlf_AdvancedDetector>([](vlf_AdvancedDetector& o) -> ebs_ObjectRef& { return o.tiltMapE; }); }},
      {"vlf_AdvancedDetector.localDetectorE",
       [] { return fa_test::takesFromOwnRef<vlf_AdvancedDetector>([](vlf_AdvancedDetector& o) -> ebs_ObjectRef& { return o.localDetectorE; }); }},
      {"vlf_AdvancedDetector.preChannelsE.featureListE",
       [] {
         // The list sits one level down, inside preChannelsE, so the accessor reaches through that
         // sub-object. The second callable sets refId2E, a field outside the list, to 9.
         return fa_test::takesFromOwnList<vlf_AdvancedDetector>(
             [](vlf_AdvancedDetector& o) -> ebs_ObjectList& { return o.preChannelsE.featureListE; },
             [](vlf_AdvancedDetector& o) { o.refId2E = 9; });
       }},
      {"vlf_AdvancedDetector.mainChannelsE.featureListE",
       [] {
         // mainChannelsE has a featureListE separate from the one in preChannelsE, so the row
         // above does not cover it.
         return fa_test::takesFromOwnList<vlf_AdvancedDetector>(
             [](vlf_AdvancedDetector& o) -> ebs_ObjectList& { return o.mainChannelsE.featureListE; },
             [](vlf_AdvancedDetector& o) { o.refId2E = 9; });
       }},
      {"vlf_BinClassifier.switchE",
       [] { return fa_test::takesFromOwnRef<vlf_BinClassifier>([](vlf_BinClassifier& o) -> ebs_ObjectRef& { return o.switchE; }); }},
      {"vlf_BinClassifier.patchTrafoE",
       [] { return fa_test::takesFromOwnRef<vlf_BinClassifier>([](vlf_BinClassifier& o) -> ebs_ObjectRef& { return o.patchTrafoE; }); }},
      {"vlf_BinClassifier.featureE",
       [] { return fa_test::takesFromOwnRef<vlf_BinClassifier>([](vlf_BinClassifier& o) -> ebs_ObjectRef& { return o.featureE; }); }},
      {"vlf_BinSymClassifier.patchTrafoE",
       [] { return fa_test::takesFromOwnRef<vlf_BinSymClassifier>([](vlf_BinSymClassifier& o) -> ebs_ObjectRef& { return o.patchTrafoE; }); }},
      {"vlf_BinSymClassifier.posFeatureE",
       [] { return fa_test::takesFromOwnRef<vlf_BinSymClassifier>([](vlf_BinSymClassifier& o) -> ebs_ObjectRef& { return o.posFeatureE; }); }},
      {"vlf_BinSymClassifier.negFeatureE",
       [] { return fa_test::takesFromOwnRef<vlf_BinSymClassifier>([](vlf_BinSymClassifier& o) -> ebs_ObjectRef& { return o.negFeatureE; }); }},
      {"vlf_ChannelDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vlf_ChannelDetector>([](vlf_ChannelDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vlf_ChannelDetector.featureListE",
       [] { return fa_test::takesFromOwnList<vlf_ChannelDetector>([](vlf_ChannelDetector& o) -> ebs_ObjectList& { return o.featureListE; }); }},
      {"vlf_ChannelDetector.channelInstructionsE",
       [] { return fa_test::takesFromOwnList<vlf_ChannelDetector>([](vlf_ChannelDetector& o) -> ebs_ObjectList& { return o.channelInstructionsE; }); }},
      {"vlf_ChannelDetector.panMapE",
       [] { return fa_test::takesFromOwnRef<vlf_ChannelDetector>([](vlf_ChannelDetector& o) -> ebs_ObjectRef& { return o.panMapE; }); }},
      {"vlf_LocalDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vlf_LocalDetector>([](vlf_LocalDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vlf_LocalDetector.featureArrE",
       [] { return fa_test::takesFromOwnRef<vlf_LocalDetector>([](vlf_LocalDetector& o) -> ebs_ObjectRef& { return o.featureArrE; }); }},
      {"vlf_LocalDetector.specsRefE",
       [] { return fa_test::takesFromOwnRef<vlf_LocalDetector>([](vlf_LocalDetector& o) -> ebs_ObjectRef& { return o.specsRefE; }); }},
      {"vlf_LocalTopologyLayer.topologyFitE",
       [] { return fa_test::takesFromOwnRef<vlf_LocalTopologyLayer>([](vlf_LocalTopologyLayer& o) -> ebs_ObjectRef& { return o.topologyFitE; }); }},
      {"vlf_LocalTopologyLayer.featureSetE",
       [] {
         // featureSetE is not itself a reference to an object. The accessor obtains one from
         // set(7), so this row covers an object held under an entry of a container, and the index
         // must stay the same for every call to mean the same entry.
         return fa_test::takesFromOwnRef<vlf_LocalTopologyLayer>(
             [](vlf_LocalTopologyLayer& o) -> ebs_ObjectRef& { return o.featureSetE.set(7); },
             [](vlf_LocalTopologyLayer& o) { o.scanWidthE = 20; });
       }},
      {"vlf_MclRegSclMap.preMapE",
       [] { return fa_test::takesFromOwnRef<vlf_MclRegSclMap>([](vlf_MclRegSclMap& o) -> ebs_ObjectRef& { return o.preMapE; }); }},
      {"vlf_MultiClassifier.patchTrafoE",
       [] { return fa_test::takesFromOwnRef<vlf_MultiClassifier>([](vlf_MultiClassifier& o) -> ebs_ObjectRef& { return o.patchTrafoE; }); }},
      {"vlf_MultiClassifier.featureArrE",
       [] { return fa_test::takesFromOwnRef<vlf_MultiClassifier>([](vlf_MultiClassifier& o) -> ebs_ObjectRef& { return o.featureArrE; }); }},
      {"vlf_MultiClassifier.vectorMapE",
       [] { return fa_test::takesFromOwnRef<vlf_MultiClassifier>([](vlf_MultiClassifier& o) -> ebs_ObjectRef& { return o.vectorMapE; }); }},
      {"vlf_MultiClassifier.classValMapE",
       [] { return fa_test::takesFromOwnRef<vlf_MultiClassifier>([](vlf_MultiClassifier& o) -> ebs_ObjectRef& { return o.classValMapE; }); }},
      {"vlf_PatchImageTrafo.refGraphE",
       [] { return fa_test::takesFromOwnRef<vlf_PatchImageTrafo>([](vlf_PatchImageTrafo& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vlf_PatchImageTrafo.nodeIdMapE",
       [] { return fa_test::takesFromOwnRef<vlf_PatchImageTrafo>([](vlf_PatchImageTrafo& o) -> ebs_ObjectRef& { return o.nodeIdMapE; }); }},
      {"vlf_SingleLocalDetector.imageTrafoE",
       [] { return fa_test::takesFromOwnRef<vlf_SingleLocalDetector>([](vlf_SingleLocalDetector& o) -> ebs_ObjectRef& { return o.imageTrafoE; }); }},
      {"vlf_SingleLocalDetector.featureE",
       [] { return fa_test::takesFromOwnRef<vlf_SingleLocalDetector>([](vlf_SingleLocalDetector& o) -> ebs_ObjectRef& { return o.featureE; }); }},
      {"vlf_SingleLocalDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vlf_SingleLocalDetector>([](vlf_SingleLocalDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vlf_SingleLocalDetector.confMapE",
       [] { return fa_test::takesFromOwnRef<vlf_SingleLocalDetector>([](vlf_SingleLocalDetector& o) -> ebs_ObjectRef& { return o.confMapE; }); }},
      {"vlf_TwoPointPoseEstimator.graph1E",
       [] { return fa_test::takesFromOwnRef<vlf_TwoPointPoseEstimator>([](vlf_TwoPointPoseEstimator& o) -> ebs_ObjectRef& { return o.graph1E; }); }},
      {"vlf_TwoPointPoseEstimator.graph2E",
       [] { return fa_test::takesFromOwnRef<vlf_TwoPointPoseEstimator>([](vlf_TwoPointPoseEstimator& o) -> ebs_ObjectRef& { return o.graph2E; }); }},
      {"vlf_LocalTopologyLayerDetector.topologyE, a copy that raises",
       [] {
         // A copy of this object raises once its fields are copied, as a copy
         // of the same source held elsewhere does.
         const std::string expected = fa_test::errorOf([] {
           // Default construction comes first so that the next line runs the assignment operator,
           // the same operation as "outer = held" below. Writing it as an initialisation would
           // exercise construction instead.
           vlf_LocalTopologyLayerDetector copy;
           // The source is a temporary that the target does not hold. It lives until the end of
           // the full expression, so the error text recorded here comes from an assignment whose
           // source stays alive throughout.
           copy = vlf_LocalTopologyLayerDetector();
         });
         vlf_LocalTopologyLayerDetector outer;
         ebs_ObjectPtr made;
         made.adopt(new vlf_LocalTopologyLayerDetector);
         // The held object has the same class as outer, which is what lets it serve as the source
         // of an assignment to outer.
         outer.topologyE.ptr() = made;
         // made must let go before the assignment. While it kept its hold, the object would
         // survive topologyE being overwritten, and the row could not notice a source released too
         // early.
         made.release();
         // This binds a reference and makes no copy, so it does not keep the object alive. The
         // cast is unchecked and is valid because the object was created above with exactly this
         // type.
         const vlf_LocalTopologyLayerDetector& held = static_cast<const vlf_LocalTopologyLayerDetector&>(*outer.topologyE.get());
         // The first condition stops the row from passing emptily: if a plain copy raised nothing,
         // both texts would be "(no error)" and would compare equal. In that case && skips the
         // second assignment and the row returns false. Otherwise the assignment from the held
         // object must raise the very same text.
         return expected != "(no error)" && fa_test::errorOf([&] { outer = held; }) == expected;
       }},
      {"vlf_LocalTopologyLayerDetector.idAssocE, a copy that raises",
       [] {
         // A copy of this object raises once its fields are copied, as a copy
         // of the same source held elsewhere does.
         const std::string expected = fa_test::errorOf([] {
           // The expected text is worked out afresh, since this callable captures nothing and may
           // run apart from the row above.
           vlf_LocalTopologyLayerDetector copy;
           copy = vlf_LocalTopologyLayerDetector();
         });
         // Only idAssocE is filled in this row. topologyE stays as constructed, so a failure
         // points to the one member.
         vlf_LocalTopologyLayerDetector outer;
         ebs_ObjectPtr made;
         made.adopt(new vlf_LocalTopologyLayerDetector);
         outer.idAssocE.ptr() = made;
         // As in the row above, outer has to be left as the holder before it is assigned from.
         made.release();
         const vlf_LocalTopologyLayerDetector& held = static_cast<const vlf_LocalTopologyLayerDetector&>(*outer.idAssocE.get());
         // outer is captured by reference, so the assignment acts on the object that holds its own
         // source and not on a copy of it.
         return expected != "(no error)" && fa_test::errorOf([&] { outer = held; }) == expected;
       }},
  });
}

// Powers of an input that views the output's block are those of a copy of
// it: unmended, the first element's powers overwrote the elements after it.
TEST_F(LearnedFeatureAliasing, MappedFromAViewOfTheirOutput) {
  vlf_MclRegSclMap map;
  // Must be set before powerVec runs. With an order above 1 an element yields more than one power,
  // so results for the 2 can reach the place where the 3 is still to be read.
  map.orderE = 2;
  // The const on inA does not protect it when both arguments view one block, since writes through
  // outA change it too. Distinct inputs make such damage visible: if the square of 2 landed on the
  // 3, the next square would be 16 and not 9. map is captured by reference, so the order set above
  // applies.
  EXPECT_TRUE(fa_test::mapsAViewAsACopy<ets_FloatVec>(
      [&](const ets_FloatVec& inA, ets_FloatVec& outA) { map.powerVec(inA, outA); }, {2, 3, 5}));
}

}  // namespace
