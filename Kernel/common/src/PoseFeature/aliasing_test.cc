// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include <cstring>

#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/sample.h"
#include "Kernel/common/src/PoseFeature/satfeature.h"
#include "Kernel/common/src/PoseFeature/scandetector.h"
#include "Kernel/common/src/PoseFeature/sequence.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/PoseFeature/posefeaturelib.h"

namespace {

// Checks that an object keeps the right contents when it is assigned from something inside itself.
// The fixture makes the one vpf_init() call both tests rely on. The first test hands a table of
// named lambdas to expectEachHoldsInChild, each returning true when its assignment came out right.
// The second compares a sample set from its own bytes with one set from a separate copy of them.
class PoseFeatureAliasing : public testing::Test {
 protected:
  // GoogleTest runs this once before the first test of the suite, not before each test. A test
  // written with plain TEST would not get this call.
  static void SetUpTestSuite() { vpf_init(); }
};

TEST_F(PoseFeatureAliasing, AssignedAnObjectTheyHold) {
  // The helper follows the kind of member: takesFromOwnRef, takesFromOwnList or takesFromOwnArr.
  // The accessors spell out their reference return type because a deduced one would return a copy,
  // and the helper would then work on a temporary instead of the object's own member.
  fa_test::expectEachHoldsInChild({
      {"vpf_LocalDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vpf_LocalDetector>([](vpf_LocalDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vpf_LocalDetector.featureArrE",
       [] { return fa_test::takesFromOwnRef<vpf_LocalDetector>([](vpf_LocalDetector& o) -> ebs_ObjectRef& { return o.featureArrE; }); }},
      {"vpf_LocalDetector.shapeMapE",
       [] { return fa_test::takesFromOwnRef<vpf_LocalDetector>([](vpf_LocalDetector& o) -> ebs_ObjectRef& { return o.shapeMapE; }); }},
      {"vpf_PoseFeature.pyramidFeatureList",
       [] { return fa_test::takesFromOwnList<vpf_PoseFeature>([](vpf_PoseFeature& o) -> ebs_ObjectList& { return o.pyramidFeatureList; }); }},
      {"vpf_PoseFeature.rollEstimatorRefE",
       [] { return fa_test::takesFromOwnRef<vpf_PoseFeature>([](vpf_PoseFeature& o) -> ebs_ObjectRef& { return o.rollEstimatorRefE; }); }},
      {"vpf_PyramidSatFeature.preFeatureRefE",
       [] { return fa_test::takesFromOwnRef<vpf_PyramidSatFeature>([](vpf_PyramidSatFeature& o) -> ebs_ObjectRef& { return o.preFeatureRefE; }); }},
      {"vpf_PyramidSatFeature.mainFeatureRefE",
       [] { return fa_test::takesFromOwnRef<vpf_PyramidSatFeature>([](vpf_PyramidSatFeature& o) -> ebs_ObjectRef& { return o.mainFeatureRefE; }); }},
      {"vpf_PyramidSatFeature.mainGraphListE",
       [] { return fa_test::takesFromOwnList<vpf_PyramidSatFeature>([](vpf_PyramidSatFeature& o) -> ebs_ObjectList& { return o.mainGraphListE; }); }},
      {"vpf_SatFeature.graphRefE",
       [] { return fa_test::takesFromOwnRef<vpf_SatFeature>([](vpf_SatFeature& o) -> ebs_ObjectRef& { return o.graphRefE; }); }},
      {"vpf_SatFeature.preFeatureRefE",
       [] { return fa_test::takesFromOwnRef<vpf_SatFeature>([](vpf_SatFeature& o) -> ebs_ObjectRef& { return o.preFeatureRefE; }); }},
      {"vpf_SatFeature.mainFeatureRefE",
       [] { return fa_test::takesFromOwnRef<vpf_SatFeature>([](vpf_SatFeature& o) -> ebs_ObjectRef& { return o.mainFeatureRefE; }); }},
      {"vpf_SatFeature.rollEstimatorRefE",
       [] { return fa_test::takesFromOwnRef<vpf_SatFeature>([](vpf_SatFeature& o) -> ebs_ObjectRef& { return o.rollEstimatorRefE; }); }},
      {"vpf_ScanDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vpf_ScanDetector>([](vpf_ScanDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vpf_ScanDetector.patchFeatureE",
       [] { return fa_test::takesFromOwnRef<vpf_ScanDetector>([](vpf_ScanDetector& o) -> ebs_ObjectRef& { return o.patchFeatureE; }); }},
      {"vpf_Sequence.featureArrE, the source holding an element",
       [] {
         // The second lambda gives the source an element, so that there is something in its array
         // to read during the assignment. The array is sized to 1 first because data[0] does not
         // exist while it is empty.
         return fa_test::takesFromOwnArr<vpf_Sequence>([](vpf_Sequence& o) -> ebs_ObjectArr& { return o.featureArrE; },
                                           [](vpf_Sequence& o) { o.featureArrE.size(1); o.featureArrE.data[0].assign(vpf_Sequence()); });
       }},
      {"vpf_SatDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vpf_SatDetector>([](vpf_SatDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vpf_SatDetector.featureE",
       [] { return fa_test::takesFromOwnRef<vpf_SatDetector>([](vpf_SatDetector& o) -> ebs_ObjectRef& { return o.featureE; }); }},
      {"vpf_PyramidSatDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vpf_PyramidSatDetector>([](vpf_PyramidSatDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vpf_PyramidSatDetector.featureE",
       [] { return fa_test::takesFromOwnRef<vpf_PyramidSatDetector>([](vpf_PyramidSatDetector& o) -> ebs_ObjectRef& { return o.featureE; }); }},
      {"vpf_PyramidSatDetector.featureE, given the sat detector it holds",
       [] {
         // Source and target differ in class here, so this row covers the assignment from a
         // vpf_SatDetector, which the same-class rows above do not reach.
         vpf_PyramidSatDetector outer;
         vpf_SatDetector inner;
         // Two different sizes, so that a swap of width and height fails the check. The inner
         // featureE is left unset, which is why the result is expected to have a null one.
         inner.patchWidthE = 24;
         inner.patchHeightE = 20;
         outer.featureE.assign(inner);
         // A reference, not a copy: the source must stay the object inside outer.featureE. The
         // cast relies on the assign just above having put a vpf_SatDetector there, and its static
         // type selects the overload.
         const vpf_SatDetector& held = static_cast<const vpf_SatDetector&>(*outer.featureE.get());
         // This replaces featureE, the member that holds the source, so held may dangle
         // afterwards. The check below therefore reads outer alone.
         outer = held;
         return outer.featureE.isNull() && outer.patchWidthE == 24 && outer.patchHeightE == 20;
       }},
  });
}

// A sample set from a window of its own bytes takes what a copy of them
// gives. Unmended, a larger sample released the bytes before they were
// read, and rows closer than the window's width overwrote bytes still to
// be read.
TEST_F(PoseFeatureAliasing, SampleSetFromItsOwnBytes) {
  // A row must keep offset + (height - 1) * imageWidth + width within size, or the window reads
  // past the bytes. The first row needs 0 + 2 * 1 + 2 = 4 of its 4 bytes, the second 0 + 3 * 1 + 4
  // = 7 of 16.
  struct Row {
    const char* name;
    int32 size, offset, imageWidth, width, height;
  };
  // The first window makes 2 x 3 = 6 pixels out of 4 bytes. The second makes 4 x 4 = 16 out of 16,
  // so the size stays the same, but a forward copy in place would write row 1 to bytes 4 to 7
  // before row 2 reads bytes 2 to 5.
  const Row rows[] = {
      {"larger than the sample, rows overlapping", 4, 0, 1, 2, 3},
      {"as large, rows overlapping", 16, 0, 1, 4, 4},
  };
  // The fill 7 * i + 3 gives 3, 10, 17 up to 108 at i = 15, all distinct, so a byte taken from the
  // wrong place shows. The copy in bytes has to be made before sample is assigned. Sizes are
  // compared before memcmp so that it cannot run past a shorter array, and avgE and invDevE must
  // match exactly because both samples are given equal input.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fa_test::expectEachHoldsInChild({{row.name, [row] {
      vpf_Sample sample;
      sample.dataE.size(row.size);
      for (int32 i = 0; i < row.size; ++i) sample.dataE.data[i] = static_cast<uint8>(7 * i + 3);
      const ebs_ByteArr bytes = sample.dataE;
      vpf_Sample expected;
      expected.assign(bytes.data + row.offset, row.imageWidth, row.width, row.height);
      sample.assign(sample.dataE.data + row.offset, row.imageWidth, row.width, row.height);
      return sample.dataE.size() == expected.dataE.size() &&
             std::memcmp(sample.dataE.data, expected.dataE.data, static_cast<size_t>(expected.dataE.size())) == 0 &&
             sample.avgE == expected.avgE &&
             sample.invDevE == expected.invDevE;
    }}});
  }
}

}  // namespace
