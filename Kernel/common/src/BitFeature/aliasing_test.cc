// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/BitFeature/advancedlocalscandetector.h"
#include "Kernel/common/src/BitFeature/localscandetector.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/BitFeature/bitfeaturelib.h"

namespace {

// Holds no state of its own, so the rows share nothing but the library set-up done below.
class BitFeatureAliasing : public testing::Test {
 protected:
  // googletest runs this once, ahead of the first test of the suite, so the library is initialised
  // before a row constructs one of its detectors.
  static void SetUpTestSuite() { vbf_init(); }
};

// Each row pairs a label with a captureless lambda. The template argument names the class under
// test, and the inner accessor returns a reference to the member, so the helper can reach that
// member in whichever object it works on. Nothing here discovers members: one that newly comes to
// hold an object is covered only once it gets its own row.
TEST_F(BitFeatureAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vbf_AdvancedLocalScanDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vbf_AdvancedLocalScanDetector>([](vbf_AdvancedLocalScanDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vbf_AdvancedLocalScanDetector.featureArrE",
       [] { return fa_test::takesFromOwnRef<vbf_AdvancedLocalScanDetector>([](vbf_AdvancedLocalScanDetector& o) -> ebs_ObjectRef& { return o.featureArrE; }); }},
      {"vbf_AdvancedLocalScanDetector.bitParamE",
       [] { return fa_test::takesFromOwnRef<vbf_AdvancedLocalScanDetector>([](vbf_AdvancedLocalScanDetector& o) -> ebs_ObjectRef& { return o.bitParamE; }); }},
      {"vbf_AdvancedLocalScanDetector.pcaMapE",
       [] { return fa_test::takesFromOwnRef<vbf_AdvancedLocalScanDetector>([](vbf_AdvancedLocalScanDetector& o) -> ebs_ObjectRef& { return o.pcaMapE; }); }},
      {"vbf_LocalScanDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vbf_LocalScanDetector>([](vbf_LocalScanDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vbf_LocalScanDetector.featureArrE",
       [] { return fa_test::takesFromOwnRef<vbf_LocalScanDetector>([](vbf_LocalScanDetector& o) -> ebs_ObjectRef& { return o.featureArrE; }); }},
      {"vbf_LocalScanDetector.bitParamE",
       [] { return fa_test::takesFromOwnRef<vbf_LocalScanDetector>([](vbf_LocalScanDetector& o) -> ebs_ObjectRef& { return o.bitParamE; }); }},
      {"vbf_LocalScanDetector.pcaMapE",
       [] { return fa_test::takesFromOwnRef<vbf_LocalScanDetector>([](vbf_LocalScanDetector& o) -> ebs_ObjectRef& { return o.pcaMapE; }); }},
      {"vbf_ScanDetector.bitParamE",
       [] { return fa_test::takesFromOwnRef<vbf_ScanDetector>([](vbf_ScanDetector& o) -> ebs_ObjectRef& { return o.bitParamE; }); }},
      {"vbf_ScanDetector.featureE",
       [] { return fa_test::takesFromOwnRef<vbf_ScanDetector>([](vbf_ScanDetector& o) -> ebs_ObjectRef& { return o.featureE; }); }},
      {"vbf_ScanDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vbf_ScanDetector>([](vbf_ScanDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      // The stage with its threshold: a form that reads back, which the
      // writers give only then.
      {"vbf_Sequence.featureArrE, the source holding an element",
       [] {
         // The second lambda fills the object it is given. size(1) has to come first, since
         // data[0] is written next. The object then holds one default-built vbf_Sequence and one
         // threshold, 0.0, so features and thresholds match one to one. With no element, there
         // would be nothing in the array to be read after a release.
         return fa_test::takesFromOwnArr<vbf_Sequence>([](vbf_Sequence& o) -> ebs_ObjectArr& { return o.featureArrE; },
                                           [](vbf_Sequence& o) { o.featureArrE.size(1); o.featureArrE.data[0].assign(vbf_Sequence()); o.thrArrE.pushBack(0.0f); });
       }},
      {"vbf_Cascade.featureArrE, the source holding an element",
       [] {
         // Same steps as for the sequence, but the element is a vbf_Cascade, the class of its
         // holder. The element's own array is left as constructed, so the nesting made here is one
         // level deep.
         return fa_test::takesFromOwnArr<vbf_Cascade>([](vbf_Cascade& o) -> ebs_ObjectArr& { return o.featureArrE; },
                                           [](vbf_Cascade& o) { o.featureArrE.size(1); o.featureArrE.data[0].assign(vbf_Cascade()); o.thrArrE.pushBack(0.0f); });
       }},
  });
}

}  // namespace
