// Every class the searcher library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form; the read object must write the same bytes.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Searcher/searcherlib.h"
#include "Kernel/common/src/Searcher/searchers.h"

namespace {

TEST(SearcherRoundTrip, EveryCreatableClassInBothForms) {
  vcs_init();
  fa_test::Fillers f;
  // No stored field: the filled object is the default one.
  f[vcs_CID_Exhaustive] = [](ebs_Object&) {};
  f[vcs_CID_RandomFlatCluster] = [](ebs_Object& o) {
    vcs_RandomFlatCluster& c = static_cast<vcs_RandomFlatCluster&>(o);
    c.randomSeedE = 4000000000u;
    c.clustersE = -12;
    c.searchDensityE = 0.0625f;
  };
  fa_test::roundTripEveryClass(vcs_CID_NoClass, vcs_CID_RandomFlatCluster, vcs_classIdOf, f, true, 800);
}

}  // namespace
