// The vcv_ library's class table, its factory's refusals and its once-only
// registration.
#include <gtest/gtest.h>

#include "Kernel/common/src/Classifier/testing/libtable_test_util.h"
#include "Kernel/common/src/Converter/converterlib.h"

namespace {

TEST(ConverterLibTest, TableFactoryAndRegistration) {
  vcv_init();
  // Seven class names but six bases: vcv_NoClass is its own base in the table and has no entry in
  // the second list, which therefore starts with the base of vcv_CueCreator and ends with that of
  // vcv_ScoredCue.
  fa_test::checkLibTable({"vcv", 0x42e000,
                          {"vcv_NoClass", "vcv_CueCreator", "vcv_ConverterModule", "vcv_FeatureVectorCreator", "vcv_FvcCatArr", "vcv_ModelManager", "vcv_ScoredCue"},
                          {"ebs_Object", "epi_Module", "ebs_Object", "vcv_FeatureVectorCreator", "ebs_Object", "evc_Cue"},
                          vcv_classCount, vcv_classIdOf, vcv_create, vcv_registerClasses, vcv_init});
}

}  // namespace
