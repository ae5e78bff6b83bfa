// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/ColorCascade/channelarr.h"
#include "Kernel/common/src/ColorCascade/precisiondetector.h"
#include "Kernel/common/src/ColorCascade/sequence.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/ColorCascade/colorcascadelib.h"

namespace {

class ColorCascadeAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

TEST_F(ColorCascadeAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vcf_PrecisionDetector.refGraphE",
       [] { return fa_test::takesFromOwnRef<vcf_PrecisionDetector>([](vcf_PrecisionDetector& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vcf_PrecisionDetector.panMapE",
       [] { return fa_test::takesFromOwnRef<vcf_PrecisionDetector>([](vcf_PrecisionDetector& o) -> ebs_ObjectRef& { return o.panMapE; }); }},
      {"vcf_PrecisionDetector.tiltMapE",
       [] { return fa_test::takesFromOwnRef<vcf_PrecisionDetector>([](vcf_PrecisionDetector& o) -> ebs_ObjectRef& { return o.tiltMapE; }); }},
      {"vcf_Sequence.arrE, the source holding an element",
       [] {
         return fa_test::takesFromOwnArr<vcf_Sequence>([](vcf_Sequence& o) -> ebs_ObjectArr& { return o.arrE; },
                                           [](vcf_Sequence& o) { o.arrE.size(1); o.arrE.data[0].assign(vcf_Sequence()); });
       }},
  });
}

}  // namespace
