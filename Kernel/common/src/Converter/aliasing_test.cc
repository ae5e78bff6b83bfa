// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/Converter/convertermodule.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/Converter/converterlib.h"

namespace {

class ConverterAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcv_init(); }
};

TEST_F(ConverterAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vcv_ConverterModule.lmRefE",
       [] { return fa_test::takesFromOwnRef<vcv_ConverterModule>([](vcv_ConverterModule& o) -> ebs_ObjectRef& { return o.lmRefE; }); }},
      {"vcv_ConverterModule.cueCreatorE",
       [] { return fa_test::takesFromOwnRef<vcv_ConverterModule>([](vcv_ConverterModule& o) -> ebs_ObjectRef& { return o.cueCreatorE; }); }},
      {"vcv_ConverterModule.preCueCreatorE",
       [] { return fa_test::takesFromOwnRef<vcv_ConverterModule>([](vcv_ConverterModule& o) -> ebs_ObjectRef& { return o.preCueCreatorE; }); }},
      {"vcv_ScoredCue.cueRefE",
       [] { return fa_test::takesFromOwnRef<vcv_ScoredCue>([](vcv_ScoredCue& o) -> ebs_ObjectRef& { return o.cueRefE; }); }},
      {"vcv_FvcCatArr.arrE",
       [] { return fa_test::takesFromOwnArr<vcv_FvcCatArr>([](vcv_FvcCatArr& o) -> ebs_ObjectArr& { return o.arrE; }); }},
  });
}

}  // namespace
