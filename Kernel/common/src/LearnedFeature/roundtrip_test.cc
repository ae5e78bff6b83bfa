// Every class the learned-feature library's factory creates: created by
// class id, filled, written and read back through the generic reader in text
// and binary form, written again to the same bytes; then hostile mutations of
// those streams through the same reader. A class joins by getting a filler.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

class LearnedFeatureRoundTrip : public vlf_test::LearnedFeatureTest {};

const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vlf_CID_Patch, [](ebs_Object& o) {
         vlf_Patch& p = static_cast<vlf_Patch&>(o);
         p = vlf_Patch(24, 20, 640, 480, 641);
         p.xE = 17, p.yE = -3, p.strideE = 2;
       }},
      {vlf_CID_Opinion, [](ebs_Object& o) {
         vlf_Opinion& p = static_cast<vlf_Opinion&>(o);
         p.activityE = -3.25f, p.stageE = 7, p.stagesE = 4000000000u;
         p.statusE = 1, p.confidenceE = 12.5f, p.hitE = -2;
       }},
      // Cascades of cascades (the compact features join when they arrive).
      {vlf_CID_Sequence, [](ebs_Object& o) {
         vlf_Sequence inner;
         inner.add(vlf_Sequence());
         vlf_Sequence& s = static_cast<vlf_Sequence&>(o);
         s.add(inner);
         s.add(vlf_Sequence());
       }},
      {vlf_CID_PatchSize, [](ebs_Object& o) { static_cast<vlf_PatchSize&>(o) = vlf_PatchSize(32, -1); }},
      {vlf_CID_Specs, [](ebs_Object& o) {
         vlf_Specs& s = static_cast<vlf_Specs&>(o);
         s.tiltE = 10, s.panE = -0.5f, s.rollE = 180, s.tiltDevE = 12.5f;
         s.panDevE = 20, s.rollDevE = 15, s.transDevE = 1.25f, s.scaleDevE = 0.125f;
       }},
  };
  return table;
}

TEST_F(LearnedFeatureRoundTrip, EveryCreatableClass) {
  fa_test::roundTripEveryClass(vlf_CID_NoClass, vlf_CID_LocalTopologyLayerDetector, vlf_classIdOf, fillers());
}

}  // namespace
