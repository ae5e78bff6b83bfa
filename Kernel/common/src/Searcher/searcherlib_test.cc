// The vcs_ library's class table, its factory's refusals and its once-only
// registration.
#include <gtest/gtest.h>

#include "Kernel/common/src/Classifier/testing/libtable_test_util.h"
#include "Kernel/common/src/Searcher/searcherlib.h"

namespace {

TEST(SearcherLibTest, TableFactoryAndRegistration) {
  vcs_init();
  fa_test::checkLibTable({"vcs", 0x426000,
                          {"vcs_NoClass", "vcs_Exhaustive", "vcs_RandomFlatCluster"},
                          {"evc_Searcher", "evc_Searcher"},
                          vcs_classCount, vcs_classIdOf, vcs_create, vcs_registerClasses, vcs_init});
}

}  // namespace
