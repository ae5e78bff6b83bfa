// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/BinaryFaceCue/advancedconverter.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgconverter.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrelator.h"
#include "Kernel/common/src/BinaryFaceCue/classifiercascade.h"
#include "Kernel/common/src/BinaryFaceCue/converter.h"
#include "Kernel/common/src/BinaryFaceCue/regionclassifier.h"
#include "Kernel/common/src/BinaryFaceCue/rfscalarmap.h"
#include "Kernel/common/src/BinaryFaceCue/twinarrrelator.h"
#include "Kernel/common/src/BinaryFaceCue/twinconverter.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/BinaryFaceCue/twinrelator.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"

namespace {

// Fixture without members or per-test set-up: what its test relies on is process-wide, the class
// registration that vfh_init leaves behind. There is no matching tear-down, since the flags behind
// vfh_init only ever go from false to true. A test added here therefore starts with the classes
// registered, but must build its own objects.
class BinaryFaceCueAliasing : public testing::Test {
 protected:
  // Static, so googletest runs it once before the first test of the suite, not before each one.
  // vfh_init brings up the libraries it builds on before it registers its own table, because the
  // base names in that table (epi_Module, evc_Cue, ets_ScalarMap and so on) resolve only then. If
  // something else in the process has called it already, this call returns at once.
  static void SetUpTestSuite() { vfh_init(); }
};

// Taking vfh_AdvancedConverter.lmRefE as the example: the outer converter's lmRefE holds a second
// converter, which is then the source. Copying lmRefE drops the outer's hold on that source while
// refGraphE and the later members are still to be read from it; the pointer operator= took
// beforehand keeps it alive until the return. globalVecMapE has no row: it is copied last, so no
// further member of the source is read after it. A reference member added ahead of others needs
// both a kept pointer in operator= and a row here.
TEST_F(BinaryFaceCueAliasing, AssignedAnObjectTheyHold) {
  // Each row pairs a label with a lambda, so building the list runs no assignment yet. The inner
  // lambda picks the member under test, and its "-> ebs_ObjectRef&" has to be spelled out: a
  // deduced return type would drop the reference and hand back a copy of the member. Even
  // refGraphE or a map member can take part, as vfh_AdvancedConverter checks what its references
  // hold in read and inProcess, not on assignment.
  fa_test::expectEachHoldsInChild({
      {"vfh_AdvancedConverter.lmRefE",
       [] { return fa_test::takesFromOwnRef<vfh_AdvancedConverter>([](vfh_AdvancedConverter& o) -> ebs_ObjectRef& { return o.lmRefE; }); }},
      {"vfh_AdvancedConverter.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfh_AdvancedConverter>([](vfh_AdvancedConverter& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfh_AdvancedConverter.localVecMapE",
       [] { return fa_test::takesFromOwnRef<vfh_AdvancedConverter>([](vfh_AdvancedConverter& o) -> ebs_ObjectRef& { return o.localVecMapE; }); }},
      {"vfh_BitImgConverter.lmRefE",
       [] { return fa_test::takesFromOwnRef<vfh_BitImgConverter>([](vfh_BitImgConverter& o) -> ebs_ObjectRef& { return o.lmRefE; }); }},
      {"vfh_BitImgConverter.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfh_BitImgConverter>([](vfh_BitImgConverter& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfh_BitImgRelator.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfh_BitImgRelator>([](vfh_BitImgRelator& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfh_Converter.lmRefE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.lmRefE; }); }},
      {"vfh_Converter.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfh_Converter.fMinE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.fMinE; }); }},
      {"vfh_Converter.fMaxE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.fMaxE; }); }},
      {"vfh_Converter.uniMapE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.uniMapE; }); }},
      {"vfh_Converter.vectorMapArrE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.vectorMapArrE; }); }},
      {"vfh_Converter.eerE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.eerE; }); }},
      {"vfh_Converter.thrE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.thrE; }); }},
      {"vfh_Converter.regionAnalyzerE",
       [] { return fa_test::takesFromOwnRef<vfh_Converter>([](vfh_Converter& o) -> ebs_ObjectRef& { return o.regionAnalyzerE; }); }},
      {"vfh_RegionClassifier.refGraphE",
       [] { return fa_test::takesFromOwnRef<vfh_RegionClassifier>([](vfh_RegionClassifier& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfh_TwinArrRelator.rel1RefE",
       [] { return fa_test::takesFromOwnRef<vfh_TwinArrRelator>([](vfh_TwinArrRelator& o) -> ebs_ObjectRef& { return o.rel1RefE; }); }},
      {"vfh_TwinArrRelator.simNormer1RefE",
       [] { return fa_test::takesFromOwnRef<vfh_TwinArrRelator>([](vfh_TwinArrRelator& o) -> ebs_ObjectRef& { return o.simNormer1RefE; }); }},
      {"vfh_TwinArrRelator.rel2RefE",
       [] { return fa_test::takesFromOwnRef<vfh_TwinArrRelator>([](vfh_TwinArrRelator& o) -> ebs_ObjectRef& { return o.rel2RefE; }); }},
      {"vfh_TwinArrRelator.simNormer2RefE",
       [] { return fa_test::takesFromOwnRef<vfh_TwinArrRelator>([](vfh_TwinArrRelator& o) -> ebs_ObjectRef& { return o.simNormer2RefE; }); }},
      {"vfh_TwinConverter.cnv1RefE",
       [] { return fa_test::takesFromOwnRef<vfh_TwinConverter>([](vfh_TwinConverter& o) -> ebs_ObjectRef& { return o.cnv1RefE; }); }},
      {"vfh_TwinCue.cue1RefE",
       [] { return fa_test::takesFromOwnRef<vfh_TwinCue>([](vfh_TwinCue& o) -> ebs_ObjectRef& { return o.cue1RefE; }); }},
      {"vfh_TwinRelator.rel1RefE",
       [] { return fa_test::takesFromOwnRef<vfh_TwinRelator>([](vfh_TwinRelator& o) -> ebs_ObjectRef& { return o.rel1RefE; }); }},
      {"vfh_TwinRelator.rel2RefE",
       [] { return fa_test::takesFromOwnRef<vfh_TwinRelator>([](vfh_TwinRelator& o) -> ebs_ObjectRef& { return o.rel2RefE; }); }},
  });
}

}  // namespace
