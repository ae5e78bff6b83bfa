// The cue-model creator base: its graph builders and the checked assignment
// through a small derived creator.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace {

vfv_CueInfoList model() {
  vfv_CueInfoList list;
  const float k[3] = {0.5f, 1.0f, 2.0f};
  for (int32 i = 0; i < 3; ++i) {
    vfv_CueInfo c;
    // Gives x = 3, 0, 9 and y = 0, 2, 4: the middle cue lies on the mirror axis, and the distinct
    // y values tell which cue a node came from.
    c.positionE = ets_Float3DVec(i == 1 ? 0.0f : 3.0f * (i + 1), 2.0f * i, 1.0f);
    c.kAbsE = k[i];
    list.listE.pushBack(c);
  }
  return list;
}

// A creator holding a cue model, to reach the base's assignment.
class ModelCreator : public vfv_CueModelFvc {
 public:
  // Declared because the converting constructor below would otherwise suppress the implicit
  // default one.
  ModelCreator() {}
  // The base's converting construction, which takes creators only.
  explicit ModelCreator(const ebs_Object& objectA) : vfv_CueModelFvc(objectA) {}
  const vfv_CueModel& cueModel() const override { return listE; }
  void cueModel(const vfv_CueModel& cueModelA) override { listE = cueModelA; }
  // A stub that makes the class concrete; these tests never sample an image.
  float process(const eim_Image&, const egp_SpatialGraph&, ets_FloatVec&) const override { return 1.0f; }
  vfv_CueInfoList listE;
};

TEST(CueModelFvcTest, GraphBuilders) {
  vfv_init();
  const vfv_CueInfoList m = model();
  const egp_SpatialGraph all = vfv_CueModelFvc::cueGraph(m);
  ASSERT_EQ(3, all.numberOfNodes());
  for (int32 i = 0; i < 3; ++i) {
    EXPECT_EQ(-1, all.node(i).id);
    EXPECT_EQ(m.cueInfo(i).positionE.x, all.node(i).position.x);
    EXPECT_EQ(2.0f * i, all.node(i).position.y);
  }
  // Cues 0 and 1, with k 0.5 and 1.0, pass: the lower bound is included. Node 1 having y = 2 shows
  // that the model's order is kept.
  const egp_SpatialGraph band = vfv_CueModelFvc::cueGraph(m, 0.5f, 2.0f);  // 2.0 is left out
  ASSERT_EQ(2, band.numberOfNodes());
  EXPECT_EQ(2.0f, band.node(1).position.y);
  // A band above every k gives an empty graph and raises nothing.
  EXPECT_EQ(0, vfv_CueModelFvc::cueGraph(m, 3.0f, 4.0f).numberOfNodes());
  const egp_SpatialGraph sym = vfv_CueModelFvc::symCueGraph(m);
  ASSERT_EQ(6, sym.numberOfNodes());
  EXPECT_EQ(3.0f, sym.node(0).position.x);
  EXPECT_EQ(-3.0f, sym.node(1).position.x);
  EXPECT_EQ(sym.node(2).position.x, sym.node(3).position.x);  // a cue at x = 0
  EXPECT_EQ(-1, sym.node(5).id);
  EXPECT_EQ(0, vfv_CueModelFvc::symCueGraph(vfv_CueInfoList()).numberOfNodes());
}

TEST(CueModelFvcTest, CheckedAssignment) {
  vfv_init();
  ModelCreator a;
  // The cast to the base is needed: the implicit copy assignment of ModelCreator hides the base's
  // overloads, so the checked operator cannot be reached through the derived type.
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_CueModelFvc::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfv_CueInfoList&' into 'vfv_CueModelFvc&'",
      fa_test::errorOf([&] { static_cast<vfv_CueModelFvc&>(a) = static_cast<const ebs_Object&>(model()); }));
  const ModelCreator b;
  // Assigning through the outermost creator type reaches the override in vfv_CueModelFvc by
  // virtual dispatch, which forwards to the checked operator.
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { static_cast<vfr_FeatureVectorCreator&>(a) = b; }));
  const ebs_Object& self = a;
  EXPECT_FALSE(self == static_cast<const ebs_Object&>(model()));
  EXPECT_TRUE(self == static_cast<const ebs_Object&>(b));  // any two creators
  // Without the cast to ebs_Object the copy constructor would be chosen and the converting one
  // would go untested.
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { ModelCreator converted{static_cast<const ebs_Object&>(b)}; }));
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_CueModelFvc::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfv_CueInfoList&' into 'vfv_CueModelFvc&'",
      fa_test::errorOf([&] { ModelCreator converted{static_cast<const ebs_Object&>(model())}; }));
}

}  // namespace
