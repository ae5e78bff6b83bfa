// Every class the GaborCue library's factory creates goes through the
// registry-wide round trip (text and binary, defaults and filled, then
// hostile mutations). A class joins by getting a filler here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"

namespace {

class GaborCueRoundTrip : public egc_test::GaborCueTest {};

egc_GaborParam explicitFamily() {
  egc_GaborParam p;
  p.init(2, 2, 1.25, 0.5, 6.0, 2.0);
  p.kernel(1, ets_Float2DVec(0.5f, -0.75f), 3.5f, 1.5f);
  p.sortedE = true;  // what reading the text form finds for these lengths
  return p;
}

// A default parameter set is explicit and unsorted, and its text form reads
// back sorted (no pair of kernels says otherwise), so it takes part filled only.
const fa_test::Fillers& paramFillers() {
  static const fa_test::Fillers table = {
      {egc_CID_GaborParam, [](ebs_Object& o) { static_cast<egc_GaborParam&>(o) = explicitFamily(); }},
  };
  return table;
}

const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {egc_CID_AbsCue, [](ebs_Object& o) {
         egc_AbsCue& c = static_cast<egc_AbsCue&>(o);
         c.gaborParamE = egc_test::family5x8();
         c.size(3);
         c[0] = 0.5f;
         c[1] = 1e-7f;
         c[2] = 2.5e3f;
       }},
      {egc_CID_APhCue, [](ebs_Object& o) {
         static_cast<egc_APhCue&>(o) =
             egc_test::jet(explicitFamily(), {0.25f, 1.5f, 0.0f, 3.0f}, {0, 16384, 0x8000, 0xfffe});
       }},
  };
  return table;
}

TEST_F(GaborCueRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(egc_CID_NoClass, egc_CID_GaborParam, egc_classIdOf, paramFillers(), false, 1000);
  fa_test::roundTripEveryClass(egc_CID_SpcTrafo, egc_CID_APhReducedCueArr, egc_classIdOf, fillers());
}

}  // namespace
