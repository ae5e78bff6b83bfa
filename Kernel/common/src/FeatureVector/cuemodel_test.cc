// The cue info list: access by index (copies), entry counts, score mean and
// order, the refusals and its text form.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureVector/cuemodel.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace {

vfv_CueInfo cue(int32 spinA, int32 levelsA, float scoreA) {
  vfv_CueInfo c;
  c.spinE = spinA;
  c.levelsE = levelsA;
  c.scoreE = scoreA;
  c.kAbsE = scoreA;  // tells the elements apart
  return c;
}

TEST(CueInfoListTest, AccessCountsAndScores) {
  vfv_init();
  vfv_CueInfoList empty;
  EXPECT_EQ(0, empty.size());
  EXPECT_EQ(0, empty.vecSize());
  EXPECT_EQ(0.0f, empty.meanScore());

  vfv_CueInfoList list;
  list.listE.pushBack(cue(8, 5, 0.2f));
  list.listE.pushBack(cue(-4, 3, 0.9f));
  list.listE.pushBack(cue(2, 1, 0.5f));
  EXPECT_EQ(40, list.vecSize(0));
  EXPECT_EQ(12, list.vecSize(1));
  EXPECT_EQ(54, list.vecSize());
  EXPECT_EQ(54, list.vectorSize());
  for (int32 i : {0, 1, 2, 0}) EXPECT_EQ(list.cueInfo(i).kAbsE, i == 0 ? 0.2f : i == 1 ? 0.9f : 0.5f) << i;
  vfv_CueInfo a = list.cueInfo(1);
  a.kAbsE = 7.0f;
  EXPECT_EQ(0.9f, list.cueInfo(1).kAbsE);  // copies
  vfv_CueInfo into = cue(1, 1, 3.0f);
  into.radiusE = 5.0f;
  list.cueInfo(2, into);
  EXPECT_EQ(0.5f, into.scoreE);
  EXPECT_EQ(0.0f, into.radiusE);
  EXPECT_EQ(1.6f / 3, list.meanScore());
  // Scores near the float range's end: their float sum overflowed and the
  // mean of finite scores came out infinite.
  vfv_CueInfoList large;
  large.listE.pushBack(cue(1, 1, 3e38f));
  large.listE.pushBack(cue(1, 1, 2e38f));
  large.listE.pushBack(cue(1, 1, -1e38f));
  const double sum = static_cast<double>(3e38f) + static_cast<double>(2e38f) + static_cast<double>(-1e38f);
  EXPECT_EQ(static_cast<float>(sum / 3), large.meanScore());

  const float descending[3] = {0.9f, 0.5f, 0.2f};
  const float ascending[3] = {0.2f, 0.5f, 0.9f};
  for (int32 order : {1, 0, 2}) {
    list.sortByScore(order);
    for (int32 i = 0; i < 3; ++i) EXPECT_EQ((order == 1 ? descending : ascending)[i], list.cueInfo(i).scoreE);
  }
  list = list;  // self-assignment keeps everything
  EXPECT_EQ(3, list.size());
  list.free();
  EXPECT_EQ(3, list.size());
  EXPECT_TRUE(list == empty);
}

// A model built on the base's converting constructor: it takes a cue model
// and refuses any other object with the base's conversion error.
class ConvertedModel : public vfv_CueModel {
 public:
  explicit ConvertedModel(const ebs_Object& objectA) : vfv_CueModel(objectA) {}
  int32 size() const override { return 0; }
  vfv_CueInfo cueInfo(int32) const override { return vfv_CueInfo(); }
  void cueInfo(int32, vfv_CueInfo&) const override {}
  int32 vecSize(int32) const override { return 0; }
};

TEST(CueInfoListTest, BaseConvertingConstructor) {
  vfv_init();
  EXPECT_EQ("(no error)", fa_test::errorOf([] { ConvertedModel model{vfv_CueInfoList()}; }));
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_CueModel::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfv_CueInfo&' into 'vfv_CueModel&'",
      fa_test::errorOf([] { ConvertedModel model{vfv_CueInfo()}; }));
}

TEST(CueInfoListTest, RefusalsAndTextForm) {
  vfv_init();
  vfv_CueInfoList list;
  list.listE.pushBack(cue(8, 5, 0.25f));
  list.listE.pushBack(vfv_Gabor());
  vfv_CueInfo info;
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_CueInfo::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfv_Gabor&' into 'vfv_CueInfo&'",
      fa_test::errorOf([&] { list.cueInfo(1, info); }));
  EXPECT_NE("(no error)", fa_test::errorOf([&] { list.vecSize(1); }));
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { list.vecSize(2); }).find("index 2 is outside"));
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { list.cueInfo(-1); }).find("index -1 is outside"));
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_CueInfoList::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfv_CueInfo&' into 'vfv_CueInfoList&'",
      fa_test::errorOf([&] { list = static_cast<const ebs_Object&>(info); }));
  vfv_CueInfo huge = cue(1 << 20, 1 << 12, 0);
  vfv_CueInfoList big;
  big.listE.pushBack(huge);
  EXPECT_NE("(no error)", fa_test::errorOf([&] { big.vecSize(0); }));
  // |spin| x levels as stored, however many entries a jet could hold:
  // negative levels are refused (a count below 0), as is a spin without
  // an opposite in int32, and a count past int32.
  vfv_CueInfoList counted;
  counted.listE.pushBack(cue(1, -1, 0));
  counted.listE.pushBack(cue(4, 1, 0));
  counted.listE.pushBack(cue(4097, 1, 0));
  counted.listE.pushBack(cue(-3000, 3000, 0));
  counted.listE.pushBack(cue(INT32_MIN, 1, 0));
  const std::string countSig = "ert_Error int32 vfv_CueInfoList::vecSize( int32 indexA ) const:\n";
  EXPECT_EQ(countSig + "levels -1 is negative", fa_test::errorOf([&] { counted.vecSize(0); }));
  EXPECT_EQ(4, counted.vecSize(1));
  EXPECT_EQ(4097, counted.vecSize(2));
  EXPECT_EQ(9000000, counted.vecSize(3));
  EXPECT_EQ(countSig + "spin -2147483648 is out of range", fa_test::errorOf([&] { counted.vecSize(4); }));
  EXPECT_EQ(countSig + "4294967296 entries are too many", fa_test::errorOf([&] { big.vecSize(0); }));

  vfv_CueInfoList stored;
  stored.listE.pushBack(cue(8, 5, 0.25f));
  stored.listE.pushBack(cue(-4, 3, 0.75f));
  ebs_String text;
  stored.writeToString(text);
  const std::string s = text.cStr();
  EXPECT_EQ(0u, s.find("vfv_CueInfoList 1.00\nlist = ")) << s;
  EXPECT_NE(std::string::npos, s.find("vfv_CueInfo 1.03 score=0.750 pos=")) << s;
  vfv_CueInfoList back;
  back.readFromString(text);
  ASSERT_EQ(2, back.size());
  EXPECT_EQ(-4, back.cueInfo(1).spinE);
  EXPECT_EQ(0.25f, back.cueInfo(0).scoreE);
  EXPECT_NE("(no error)", fa_test::errorOf([&] { back.readFromString("vfv_CueInfoList 1.00\nlest = "); }));
}

}  // namespace
