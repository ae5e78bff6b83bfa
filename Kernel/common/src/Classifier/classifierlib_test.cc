// The vcl_ library's class table, its factory's refusals and its once-only
// registration.
#include <gtest/gtest.h>

#include "Kernel/common/src/Classifier/testing/libtable_test_util.h"
#include "Kernel/common/src/Classifier/classifierlib.h"

namespace {

TEST(ClassifierLibTest, TableFactoryAndRegistration) {
  vcl_init();
  // The class names run in table order from position 0. The base names start at position 1,
  // because vcl_NoClass names itself as its base, which is why there are eight of the first and
  // seven of the second.
  fa_test::checkLibTable({"vcl", 0x42a000,
                          {"vcl_NoClass", "vcl_BinClassifier", "vcl_BinClassifierModule", "vcl_MultiClassifier", "vcl_MultiClassifierModule", "vcl_Switch", "vcl_BinSwitch", "vcl_ScorerModule"},
                          {"ebs_Object", "epi_Module", "ebs_Object", "epi_Module", "ebs_Object", "vcl_Switch", "epi_Module"},
                          vcl_classCount, vcl_classIdOf, vcl_create, vcl_registerClasses, vcl_init});
}

}  // namespace
