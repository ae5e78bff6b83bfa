// Every class the vfv_ factory creates: created by class id, filled, written
// and read back through the generic reader in text and binary form; the
// read object must write the same bytes.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace {

TEST(FeatureVectorRoundTrip, EveryCreatableClassInBothForms) {
  vfv_init();
  fa_test::Fillers f;
  f[vfv_CID_Gabor] = [](ebs_Object&) {};  // no stored settings
  fa_test::roundTripEveryClass(vfv_CID_NoClass, vfv_CID_ImageTrafoCueModelFvc, vfv_classIdOf, f, true, 400);
}

}  // namespace
