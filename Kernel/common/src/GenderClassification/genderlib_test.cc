// The vgc_ library's class table, its factory's refusals and its once-only
// registration.
#include <gtest/gtest.h>

#include "Kernel/common/src/Classifier/testing/libtable_test_util.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"

namespace {

TEST(GenderLibTest, TableFactoryAndRegistration) {
  vgc_init();
  fa_test::checkLibTable({"vgc", 0x424000,
                          {"vgc_NoClass", "vgc_Classifier", "vgc_RectGenderFeature", "vgc_GaborGenderFeature", "vgc_LogLossGaborFeature", "vgc_VclClassifier"},
                          {"epi_Module", "ebs_Object", "ebs_Object", "ebs_Object", "epi_Module"},
                          vgc_classCount, vgc_classIdOf, vgc_create, vgc_registerClasses, vgc_init});
}

}  // namespace
