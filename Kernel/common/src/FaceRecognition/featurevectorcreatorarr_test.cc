// The creator array: concatenation, confidence weighting and the weighted
// mean confidence on members with known outputs, nesting, the call budget
// the members share, the refusals and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Converter/testing/spendingfvc.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreatorarr.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

// A member with a fixed output: n elements of value v, confidence c.
class ConstantVectorCreator : public vfr_FeatureVectorCreator {
 public:
  ConstantVectorCreator(int32 nA, float vA, float cA) : n(nA), v(vA), c(cA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr p;
    p.adopt(new ConstantVectorCreator(n, v, c));
    return p;
  }
  float process(const eim_Image&, const egp_SpatialGraph&, ets_FloatVec& vecA) const override {
    vecA.size(n);
    for (int32 i = 0; i < n; ++i) vecA[i] = v;
    return c;
  }
  int32 n;
  float v;
  float c;
};

float run(const vfr_FeatureVectorCreatorArr& arrA, ets_FloatVec& vecA) {
  eim_ByteImage image;
  egp_SpatialGraph graph;
  return arrA.process(image, graph, vecA);
}

TEST(FvcArrTest, ConcatenationAndConfidence) {
  vfr_init();
  for (bool weight : {false, true}) {
    vfr_FeatureVectorCreatorArr a;
    a.normalizeVectorE = false;
    a.weightByConfidenceE = weight;
    a.arrE.pushBack(ConstantVectorCreator(10, 2.0f, 0.5f));
    a.arrE.pushBack(ConstantVectorCreator(0, 9.0f, 0.0f));  // contributes nothing
    a.arrE.pushBack(ConstantVectorCreator(30, 3.0f, 1.0f));
    ets_FloatVec v;
    v.fitMemory = true;
    EXPECT_FLOAT_EQ(0.875f, run(a, v));
    EXPECT_FALSE(v.fitMemory);
    ASSERT_EQ(40, v.size());
    EXPECT_EQ(weight ? 1.0f : 2.0f, v[0]);
    EXPECT_EQ(weight ? 1.0f : 2.0f, v[9]);
    EXPECT_EQ(3.0f, v[10]);
    EXPECT_EQ(3.0f, v[39]);
    EXPECT_EQ(0.875f, run(a, v));  // reserved again from the last length
    EXPECT_EQ(40, v.size());
  }
  // Normalised whole; a nested array gives its own unit vector and mean.
  vfr_FeatureVectorCreatorArr inner;
  inner.arrE.pushBack(ConstantVectorCreator(4, 5.0f, 0.25f));
  vfr_FeatureVectorCreatorArr outer;
  outer.normalizeVectorE = false;
  outer.arrE.pushBack(inner);
  outer.arrE.pushBack(ConstantVectorCreator(4, 1.0f, 1.0f));
  ets_FloatVec v;
  EXPECT_FLOAT_EQ(0.625f, run(outer, v));
  ASSERT_EQ(8, v.size());
  EXPECT_FLOAT_EQ(0.5f, v[0]);
  EXPECT_FLOAT_EQ(1.0f, v[4]);

  vfr_FeatureVectorCreatorArr empty;
  EXPECT_EQ(0.0f, run(empty, v));
  EXPECT_EQ(0, v.size());
}

// The members share one call's budget: each takes from what those before it
// left; the next call starts with the whole budget again.
TEST(FvcArrTest, MembersShareTheCallsBudget) {
  vfr_init();
  using Spending = vcv_test::SpendingFvc<vfr_FeatureVectorCreator>;
  vfr_FeatureVectorCreatorArr a;
  a.normalizeVectorE = false;
  for (int64 spend : {vcv_kMaxCallPixels / 4 * 3, vcv_kMaxCallPixels / 2, vcv_kMaxCallPixels / 4}) {
    a.arrE.pushBack(Spending(spend));
  }
  for (int32 call = 0; call < 2; ++call) {
    ets_FloatVec v;
    run(a, v);
    ASSERT_EQ(3, v.size());
    EXPECT_EQ(1.0f, v[0]) << call;
    EXPECT_EQ(0.0f, v[1]) << call;
    EXPECT_EQ(1.0f, v[2]) << call;
  }
}

TEST(FvcArrTest, RefusalsAndStoredForms) {
  vfr_init();
  const std::string sig =
      "ert_Error void vfr_FeatureVectorCreatorArr::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "ets_FloatVec& vecA ) const:\n";
  vfr_FeatureVectorCreatorArr a;
  a.arrE.pushBack(ConstantVectorCreator(3, 1.0f, 1.0f));
  a.arrE.pushBack(egp_SpatialGraph());
  ets_FloatVec v;
  v.size(2);
  EXPECT_EQ(sig + "element 1 of class 'egp_SpatialGraph' is not a vcv_FeatureVectorCreator",
            fa_test::errorOf([&] { run(a, v); }));
  EXPECT_EQ(2, v.size());  // refused before any member ran
  vfr_FeatureVectorCreatorArr mapped;
  mapped.vectorMapE.assign(egp_SpatialGraph());
  EXPECT_EQ(sig + "vector map of class 'egp_SpatialGraph' is not a ets_VectorMap",
            fa_test::errorOf([&] { run(mapped, v); }));

  vfr_FeatureVectorCreatorArr stored;
  stored.weightByConfidenceE = true;
  ebs_String text;
  stored.writeToString(text);
  const std::string s = text.cStr();
  const std::string arrText = s.substr(s.find("arr = "), s.find("weight by") - s.find("arr = "));
  EXPECT_EQ("vfr_FeatureVectorCreatorArr 1.01\n" + arrText +
                "weight by confidence = true\nnormalize vector = true\nvector map =       ebs_ObjectRef to NULL \n",
            s);
  std::string old = s;
  old.replace(old.find("1.01"), 4, "1.00");
  old.erase(old.find("weight by confidence = true\n"), std::string("weight by confidence = true\n").size());
  vfr_FeatureVectorCreatorArr back;
  back.weightByConfidenceE = true;
  back.readFromString(old.c_str());
  EXPECT_FALSE(back.weightByConfidenceE);

  // A stored array holding something else is refused on reading.
  vfr_FeatureVectorCreatorArr holder;
  holder.arrE.pushBack(egp_SpatialGraph());
  holder.writeToString(text);
  EXPECT_EQ(
      "ert_Error esm_InStream& vfr_FeatureVectorCreatorArr::read( esm_InStream& inA ):\nelement 0 of class "
      "'egp_SpatialGraph' is not a vcv_FeatureVectorCreator",
      fa_test::errorOf([&] { back.readFromString(text); }));
  EXPECT_TRUE(a == back);
  EXPECT_EQ(
      "ert_Error ebs_Object& vfr_FeatureVectorCreatorArr::operator=( const ebs_Object& objectA ) : cannot convert "
      "class 'egp_SpatialGraph&' into 'vfr_FeatureVectorCreatorArr&'",
      fa_test::errorOf([&] { back = static_cast<const ebs_Object&>(egp_SpatialGraph()); }));
}

}  // namespace
