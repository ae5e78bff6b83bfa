// The creator array: concatenation, confidence weighting and the weighted
// mean confidence on members with known outputs, nesting, the call budget
// the members share, the refusals and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Converter/testing/spendingfvc.h"
#include "Kernel/common/src/FaceRecognition/directfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreatorarr.h"
#include "Kernel/common/src/FaceRecognition/highresfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/testing/fvc_fixtures.h"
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

// Finite confidences near the float limit: the length-weighted mean stays
// the finite mean instead of overflowing in the float sum.
TEST(FvcArrTest, MeanOfConfidencesNearTheFloatLimit) {
  vfr_init();
  const float big = std::numeric_limits<float>::max();
  const struct {
    int32 n1;
    float c1;
    int32 n2;
    float c2;
    float mean;
  } cases[] = {
      {2, big, 0, 0.0f, big},          // n*c alone overflows
      {1, big, 1, big, big},           // the sum overflows
      {2, big, 2, -big, 0.0f},         // overflows to inf - inf
      {3, -big, 1, big, -big / 2.0f},  // negative side
  };
  for (const auto& k : cases) {
    vfr_FeatureVectorCreatorArr a;
    a.normalizeVectorE = false;
    a.arrE.pushBack(ConstantVectorCreator(k.n1, 1.0f, k.c1));
    a.arrE.pushBack(ConstantVectorCreator(k.n2, 1.0f, k.c2));
    ets_FloatVec v;
    EXPECT_EQ(k.mean, run(a, v)) << k.n1 << " " << k.c1 << " " << k.n2 << " " << k.c2;
  }
}

// Weighted by confidences near the float limit and normalised: the elements
// passed the float range (infinite) and the vector came out NaN; it is the
// normalised direction of the weighted elements.
TEST(FvcArrTest, WeightsNearTheFloatLimitNormaliseToTheirDirection) {
  vfr_init();
  const float big = std::numeric_limits<float>::max();
  vfr_FeatureVectorCreatorArr a;
  a.weightByConfidenceE = true;
  a.normalizeVectorE = true;
  a.arrE.pushBack(ConstantVectorCreator(2, 4.0f, big));
  a.arrE.pushBack(ConstantVectorCreator(2, 1.0f, big / 2.0f));
  ets_FloatVec v;
  run(a, v);
  ASSERT_EQ(4, v.size());
  const double norm = std::sqrt(130.0);  // the direction of (8, 8, 1, 1)
  for (int32 i = 0; i < 4; ++i) EXPECT_NEAR(v[i], (i < 2 ? 8.0 : 1.0) / norm, 1e-6) << i;
  // Without normalising, an element past the float range is infinite.
  a.normalizeVectorE = false;
  run(a, v);
  EXPECT_EQ(HUGE_VALF, v[0]);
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

// The Gabor creators' faces draw from the call's budget as well, one face
// at the per-face limit taking all of it: faces just under that limit are
// too much for one call together, while each alone, or any number outside a
// call, still runs.
TEST(FvcArrTest, GaborFacesShareTheCallsBudget) {
  vfr_init();
  const int32 side = 256;  // 256 x 256 through 512 kernels is the per-face limit
  struct Case {
    const char* name;
    bool inCall;
    std::vector<int64> kernels;  // one face each, in order
    int32 refused;               // the face refused, or -1
  } cases[] = {
      {"one face just under the limit", true, {511}, -1},
      {"two faces just under the limit", true, {511, 511}, 1},
      {"three faces of just over a third", true, {171, 171, 171}, 2},
      {"two halves fill the call exactly", true, {256, 256}, -1},
      {"a negative count gives nothing back", true, {-512, 511, 511}, 2},
      {"no call open: each face on its own", false, {511, 511, 511}, -1},
  };
  const char* sig = "test";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<vcv_CallBudget> call(c.inCall ? new vcv_CallBudget : nullptr);
    for (size_t i = 0; i < c.kernels.size(); ++i) {
      const std::string error = fa_test::errorOf([&] { vfr_checkGaborWork(side, side, c.kernels[i], sig); });
      if (static_cast<int32>(i) == c.refused) {
        EXPECT_EQ("ert_Error test:\n256 x 256 working pixels through " + std::to_string(c.kernels[i]) +
                      " Gabor kernels are more work than the call has left",
                  error);
      } else {
        EXPECT_EQ("(no error)", error) << "face " << i;
      }
    }
  }

  // Stored creators in an array: a member runs alone and after one that
  // left it enough, and is refused after one that left it too little.
  const eim_ByteImage image = vfr_testing::NoiseImage(64, 7u);
  const egp_SpatialGraph face = vfr_testing::GridGraph(20.0f, 18.0f);
  vfr_GaborFeatureVectorCreator gabor = vfr_testing::SmallGaborCreator();
  vfr_GradPhaseFeatureVectorCreator gradPhase = vfr_testing::SmallGradPhaseCreator();
  // The high-resolution creator's face: its warp carries the working pixels
  // through the map of its 20 nodes, a quarter unit each (a face at the
  // per-face limit of 2^28 takes the whole call). Unmended, it drew nothing.
  vfr_HighResFeatureVectorCreator highRes;
  highRes.refGraphE.assign(vfr_testing::GridGraph(40.0f, 40.0f));
  highRes.eyeDistanceE = 6.0f;
  highRes.patchBitE = -1;
  highRes.normalizeVectorE = false;
  {
    ets_FloatVec alone;
    highRes.process(image, face, alone);
  }
  const int64 warpWork = int64{highRes.workImage().width()} * highRes.workImage().height() * 20;
  // The direct creator's warp of 32 x 32 working pixels, four units each (a
  // face of 4096 x 4096 takes the whole call). Unmended, it drew nothing.
  vfr_DirectFeatureVectorCreator direct;
  direct.refGraphE.assign(vfr_testing::GridGraph(20.0f, 18.0f));
  direct.eyeDistanceE = 10.0f;
  direct.imageWidthE = 32;
  // 64 x 64 working pixels through 24 kernels: 2 x 98304 of the call's units.
  const int64 gaborUnits = int64{2} * 64 * 64 * 24;
  const std::string gaborError = ":\n64 x 64 working pixels through 24 Gabor kernels are more work than the call has left";
  struct Member {
    const char* name;
    vfr_FeatureVectorCreator* creator;
    std::string sig;
    int64 units;
    std::string error;
  } members[] = {
      {"gabor", &gabor, "void vfr_GaborFeatureVectorCreator::process", gaborUnits, gaborError},
      {"grad phase", &gradPhase, "void vfr_GradPhaseFeatureVectorCreator::process", gaborUnits, gaborError},
      {"direct", &direct, "void vfr_DirectFeatureVectorCreator::process", int64{32} * 32 * 4,
       ":\n32 x 32 working pixels are more work than the call has left"},
      {"high res", &highRes, "void vfr_HighResFeatureVectorCreator::process", (warpWork + 3) / 4,
       ":\na face of " + std::to_string(warpWork) + " work pixels is more work than the call has left"},
  };
  using Spending = vcv_test::SpendingFvc<vfr_FeatureVectorCreator>;
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    const int64 faceUnits = m.units;
    for (int64 left : {vcv_kMaxCallPixels, faceUnits, faceUnits - 1}) {
      SCOPED_TRACE(left);
      vfr_FeatureVectorCreatorArr a;
      a.normalizeVectorE = false;
      if (left < vcv_kMaxCallPixels) a.arrE.pushBack(Spending(vcv_kMaxCallPixels - left));
      a.arrE.pushBack(*m.creator);
      ets_FloatVec v;
      const std::string error = fa_test::errorOf([&] { a.process(image, face, v); });
      if (left >= faceUnits) {
        EXPECT_EQ("(no error)", error);
      } else {
        EXPECT_EQ(0u, error.find("ert_Error " + m.sig)) << error;
        EXPECT_NE(std::string::npos, error.find(m.error)) << error;
      }
    }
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

  // A stored array holding something else reads back as written; process
  // refuses it before any member runs.
  vfr_FeatureVectorCreatorArr holder;
  holder.arrE.pushBack(egp_SpatialGraph());
  holder.writeToString(text);
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { back.readFromString(text); }));
  ASSERT_EQ(1, back.arrE.size());
  EXPECT_STREQ("egp_SpatialGraph", back.arrE.data[0].get()->classId().name);
  EXPECT_EQ(sig + "element 0 of class 'egp_SpatialGraph' is not a vcv_FeatureVectorCreator",
            fa_test::errorOf([&] { run(back, v); }));
  EXPECT_TRUE(a == back);
  EXPECT_EQ(
      "ert_Error ebs_Object& vfr_FeatureVectorCreatorArr::operator=( const ebs_Object& objectA ) : cannot convert "
      "class 'egp_SpatialGraph&' into 'vfr_FeatureVectorCreatorArr&'",
      fa_test::errorOf([&] { back = static_cast<const ebs_Object&>(egp_SpatialGraph()); }));
}

}  // namespace
