// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/Classifier/binclassifiermodule.h"
#include "Kernel/common/src/Classifier/multiclassifiermodule.h"
#include "Kernel/common/src/Classifier/scorermodule.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/Classifier/classifierlib.h"

namespace {

class ClassifierAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcl_init(); }
};

TEST_F(ClassifierAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vcl_BinClassifierModule.classifierE",
       [] { return fa_test::takesFromOwnRef<vcl_BinClassifierModule>([](vcl_BinClassifierModule& o) -> ebs_ObjectRef& { return o.classifierE; }); }},
      {"vcl_MultiClassifierModule.classifierE",
       [] { return fa_test::takesFromOwnRef<vcl_MultiClassifierModule>([](vcl_MultiClassifierModule& o) -> ebs_ObjectRef& { return o.classifierE; }); }},
      {"vcl_MultiClassifierModule.classTypeAssocE",
       [] { return fa_test::takesFromOwnRef<vcl_MultiClassifierModule>([](vcl_MultiClassifierModule& o) -> ebs_ObjectRef& { return o.classTypeAssocE; }); }},
      {"vcl_ScorerModule.attrSelectionE",
       [] { return fa_test::takesFromOwnRef<vcl_ScorerModule>([](vcl_ScorerModule& o) -> ebs_ObjectRef& { return o.attrSelectionE; }); }},
      {"vcl_ScorerModule.scalarMapE",
       [] { return fa_test::takesFromOwnRef<vcl_ScorerModule>([](vcl_ScorerModule& o) -> ebs_ObjectRef& { return o.scalarMapE; }); }},
      {"vcl_BinSwitch.processorE",
       [] { return fa_test::takesFromOwnRef<vcl_BinSwitch>([](vcl_BinSwitch& o) -> ebs_ObjectRef& { return o.processorE; }); }},
  });
}

}  // namespace
