// Every class the VisualCue library's factory creates goes through the
// registry-wide round trip (text and binary, defaults and filled, then
// hostile mutations). A class joins by getting a filler here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

class VisualCueRoundTrip : public evc_test::VisualCueTest {};

// Classes without fields (the plain relator) fill nothing.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {evc_CID_Relator, [](ebs_Object&) {}},
  };
  return table;
}

TEST_F(VisualCueRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(evc_CID_NoClass, evc_CID_PreCueCreator, evc_classIdOf, fillers());
}

}  // namespace
