// The feature-vector creator base and the creator chain: equality across
// kinds, the class check, concatenation in member order with the mean of
// the members' values, the optional map, nested chains, the consistency
// check, the optional "vec map" line and the call budget the members share.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/Converter/testing/spendingfvc.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

using fa_test::errorOf;

// Writes its fixed vector and answers its fixed value; presents itself as
// the abstract creator, so it is shared into chains, never cloned.
class FixedFvc : public vcv_FeatureVectorCreator {
 public:
  FixedFvc(std::vector<float> vecA, float valueA) : vec(std::move(vecA)), value(valueA) {}
  float process(const eim_Image&, const egp_SpatialGraph&, ets_FloatVec& vecA) const override {
    vecA.size(static_cast<int32>(vec.size()));
    for (size_t i = 0; i < vec.size(); ++i) vecA[static_cast<int32>(i)] = vec[i];
    return value;
  }
  std::vector<float> vec;
  float value;
};

void addShared(vcv_FvcCatArr& chainA, vcv_FeatureVectorCreator* creatorA) {
  ebs_ObjectPtr p;
  p.adopt(creatorA);
  chainA.arrE.grow() = p;
}

class FvcTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vcv_init();
    ets_init();
  }
  eim_ByteImage image;
  egp_SpatialGraph graph;
};

TEST_F(FvcTest, ConcatenatesAndAverages) {
  vcv_FvcCatArr chain;
  ets_FloatVec out;
  out.size(3);
  EXPECT_EQ(0.0f, chain.process(image, graph, out));
  EXPECT_EQ(0, out.size());

  addShared(chain, new FixedFvc({1, 2, 3}, 1.0f));
  addShared(chain, new FixedFvc({4, 5, 6, 7, 8}, 0.5f));
  EXPECT_EQ(0.75f, chain.process(image, graph, out));
  ASSERT_EQ(8, out.size());
  for (int32 i = 0; i < 8; ++i) EXPECT_EQ(static_cast<float>(i + 1), out[i]);

  // A chain inside a chain counts as one value; its vector joins in order.
  vcv_FvcCatArr* inner = new vcv_FvcCatArr();
  addShared(*inner, new FixedFvc({9}, 3.0f));
  addShared(*inner, new FixedFvc({}, 1.0f));
  vcv_FvcCatArr outer;
  addShared(outer, new FixedFvc({0.5f}, 0.0f));
  addShared(outer, inner);
  EXPECT_EQ(1.0f, outer.process(image, graph, out));
  ASSERT_EQ(2, out.size());
  EXPECT_EQ(9.0f, out[1]);

  // With a map: a 2 x 8 matrix over the concatenation.
  ets_FloatMat m(8, 2);
  m.data[0][0] = 1;
  m.data[1][7] = 2;
  chain.vecMapE.assign(m);
  chain.process(image, graph, out);
  ASSERT_EQ(2, out.size());
  EXPECT_EQ(1.0f, out[0]);
  EXPECT_EQ(16.0f, out[1]);
}

// Finite member values whose float sum overflows: the mean of finite values
// is finite.
TEST_F(FvcTest, MeanOfValuesNearTheFloatLimit) {
  const float big = std::numeric_limits<float>::max();
  struct Case {
    std::vector<float> values;
    float mean;
  } cases[] = {
      {{big, big}, big},
      {{-big, -big}, -big},
      {{big, big, -big}, static_cast<float>(static_cast<double>(big) / 3)},
  };
  for (const Case& c : cases) {
    vcv_FvcCatArr chain;
    for (float v : c.values) addShared(chain, new FixedFvc({}, v));
    ets_FloatVec out;
    EXPECT_EQ(c.mean, chain.process(image, graph, out)) << c.values.size() << " " << c.values[0];
  }
}

TEST_F(FvcTest, ClassChecksAndConsistency) {
  vcv_FvcCatArr chain;
  EXPECT_TRUE(chain == static_cast<const ebs_Object&>(FixedFvc({}, 0)));
  EXPECT_FALSE(chain == static_cast<const ebs_Object&>(ebs_IntObj(1)));
  EXPECT_EQ(
      "ert_Error ebs_Object& vcv_FvcCatArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntObj&' "
      "into 'vcv_FvcCatArr&'",
      errorOf([&] { chain = static_cast<const ebs_Object&>(ebs_IntObj(1)); }));
  FixedFvc fixed({}, 0);
  EXPECT_EQ(
      "ert_Error ebs_Object& vcv_FeatureVectorCreator::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'ebs_IntObj&' into 'vcv_FeatureVectorCreator&'",
      errorOf([&] { fixed.vcv_FeatureVectorCreator::operator=(static_cast<const ebs_Object&>(ebs_IntObj(1))); }));

  const std::string sig = "ert_Error void vcv_FvcCatArr::checkConsistency() const:\n";
  chain.arrE.pushBack(vcv_FvcCatArr());
  chain.arrE.pushBack(ebs_IntObj(3));
  EXPECT_EQ(sig + "invalid fvc object 'ebs_IntObj' in arrE[ 1 ]\n", errorOf([&] { chain.checkConsistency(); }));
  ets_FloatVec out;
  EXPECT_NE("(no error)", errorOf([&] { chain.process(image, graph, out); }));
  chain.arrE[1].release();
  EXPECT_EQ(sig + "invalid fvc object 'NULL' in arrE[ 1 ]\n", errorOf([&] { chain.checkConsistency(); }));
  chain.arrE.size(1);
  chain.vecMapE.assign(ebs_IntObj(2));
  EXPECT_EQ(sig + "invalid vecMapE 'ebs_IntObj'", errorOf([&] { chain.checkConsistency(); }));
}

TEST_F(FvcTest, StoredForms) {
  vcv_FvcCatArr chain;
  const std::string text = fa_test::formOf(chain);
  EXPECT_EQ(0u, text.find("vcv_FvcCatArr 1.00\narr =     ")) << text;
  EXPECT_NE(std::string::npos, text.find("vec map = ebs_ObjectRef to NULL \n")) << text;
  // Without the map line the map stays.
  const std::string older = text.substr(0, text.find("vec map"));
  vcv_FvcCatArr target;
  target.vecMapE.assign(ets_FloatMat(1, 1));
  esm_InMemStream in(older.data(), static_cast<int64>(older.size()), esm_IO_ASCII);
  target.read(in);
  EXPECT_FALSE(target.vecMapE.isNull());
  // A stored member that is no creator fails the read's check.
  vcv_FvcCatArr bad;
  bad.arrE.pushBack(ebs_IntObj(1));
  const std::string badText = fa_test::formOf(bad);
  esm_InMemStream badIn(badText.data(), static_cast<int64>(badText.size()), esm_IO_ASCII);
  EXPECT_NE(std::string::npos, errorOf([&] { vcv_FvcCatArr().read(badIn); }).find("invalid fvc object 'ebs_IntObj'"));
}

// One call's budget, whatever the chain runs: each member takes from what
// the members before it left, nested chains included; the next call starts
// with the whole budget again.
TEST_F(FvcTest, MembersShareTheCallsBudget) {
  using Spending = vcv_test::SpendingFvc<vcv_FeatureVectorCreator>;
  const int64 all = vcv_kMaxCallPixels;
  struct Case {
    const char* name;
    std::vector<int64> spends;
    std::vector<float> took;
  } cases[] = {
      {"one member, most of it", {all / 4 * 3}, {1}},
      {"two members, most of it each", {all / 4 * 3, all / 4 * 3}, {1, 0}},
      {"two halves", {all / 2, all / 2}, {1, 1}},
      {"a refused member takes nothing", {all / 4 * 3, all / 2, all / 4}, {1, 0, 1}},
      {"more than the whole", {all + 1, 1}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vcv_FvcCatArr chain;
    for (int64 spend : c.spends) addShared(chain, new Spending(spend));
    for (int32 call = 0; call < 2; ++call) {
      ets_FloatVec out;
      chain.process(image, graph, out);
      ASSERT_EQ(static_cast<int32>(c.took.size()), out.size());
      for (int32 i = 0; i < out.size(); ++i) EXPECT_EQ(c.took[static_cast<size_t>(i)], out[i]) << call << " " << i;
    }
  }
  // A nested chain spends from its caller's budget.
  vcv_FvcCatArr* inner = new vcv_FvcCatArr();
  addShared(*inner, new Spending(all / 4 * 3));
  vcv_FvcCatArr outer;
  addShared(outer, inner);
  addShared(outer, new Spending(all / 2));
  addShared(outer, new Spending(all / 4));
  ets_FloatVec out;
  outer.process(image, graph, out);
  EXPECT_EQ(std::vector<float>({1, 0, 1}), std::vector<float>(out.data, out.data + out.size()));

  // Outside any call there is nothing to take from; a call inside another
  // keeps what the outer one left; another thread has a budget of its own.
  EXPECT_TRUE(vcv_CallBudget::take(all + 1));
  {
    const vcv_CallBudget call;
    EXPECT_TRUE(vcv_CallBudget::take(all - 5));
    {
      const vcv_CallBudget nested;
      EXPECT_FALSE(vcv_CallBudget::take(6));
      EXPECT_TRUE(vcv_CallBudget::take(5));
    }
    EXPECT_FALSE(vcv_CallBudget::take(1));
    bool other = false;
    std::thread([&] {
      const vcv_CallBudget own;
      other = vcv_CallBudget::take(all);
    }).join();
    EXPECT_TRUE(other);
  }
}

}  // namespace
