#include "Kernel/common/src/LearnedFeature/multiclassifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/mclregsclmap.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_window_feature.h"

namespace {

using vlf_test::countingImage;
using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::featureArr;
using vlf_test::pixelFeature;

class MultiClassifierTest : public vlf_test::LearnedFeatureTest {};

// Hands out a vector of fixed size: a score vector the map empties.
class SizedMap : public ets_VectorMap {
 public:
  explicit SizedMap(int32 sizeA) : sizeE(sizeA) {}
  SizedMap(const SizedMap& otherA) : ert_RefCounted(), ets_VectorMap(otherA), sizeE(otherA.sizeE) {}
  const ebs_ClassId& classId() const override { return ets_classIdOf(ets_CID_VectorMap); }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new SizedMap(*this));
    return copy;
  }
  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec&, ets_FloatVec& outA) const override {
    outA.size(sizeE);
    for (int32 i = 0; i < sizeE; ++i) outA[i] = 0.0f;
    return *this;
  }
  int32 sizeE;
};

// A 2 x 2 window with the given border: the image itself is the patch
// (a transform of factor 1 over the whole image), its pixels 1, 2, 3, ...
// row by row.
vlf_MultiClassifier classifier(int32 borderA, const std::vector<vlf_test::WindowFeature>& featuresA,
                               const std::vector<const char*>& tagsA) {
  vlf_MultiClassifier c;
  c.patchSizeE = vlf_PatchSize(2, 2);
  c.borderE = borderA;
  c.patchTrafoE.assign(vde_DownscaleImageTrafo(1));
  c.featureArrE.assign(featureArr(featuresA));
  c.confFactorE = 1.0f;
  for (const char* tag : tagsA) c.tagListE.insert(c.tagListE.size()) = tag;
  return c;
}

TEST_F(MultiClassifierTest, ScoresAreDampedMeansSquashed) {
  const float ln3 = std::log(3.0f);
  // The outputs are the float results of the squashing in double of
  // t = score x factor + offset in float, the score being the float sum of
  // the windows times the float 1 / (n x n); each computed by a separate
  // float32 model of these steps, to the bit.
  struct Case {
    const char* name;
    int32 border;
    bool flat;  // every pixel 1, else 1, 2, 3, ...
    float stageBase, confFactor, confOffset;
    vlf_test::WindowFeature feature;
    float output;
  };
  const Case cases[] = {
      // Border 0: one evaluation at the top-left pixel.
      {"one window: 2 ln 3 gives 0.8", 0, true, 0.0f, 1.0f, 0.0f, pixelFeature(2 * ln3, 0, 3, 3), 0x1.99999ap-1f},
      // Border 1: nine windows of confidence 4, rejected two stages short:
      // each 4 x 0.5^2 = 1, the score 9 x 1 / 9, tanh(1 / 2).
      {"damped two stages", 1, true, 0.5f, 1.0f, 0.0f, pixelFeature(4.0f, -1, 1, 3), 0x1.d9353ep-2f},
      // The nine top-left pixels 1, 2, 3, 5, 6, 7, 9, 10, 11 (mean 6).
      {"mean over the shifts", 1, false, 0.5f, 0.25f, 0.0f, pixelFeature(1.0f, 0, 3, 3), 0x1.45323ep-1f},
      {"base 0 drops what a stage short", 1, false, 0.0f, 1.0f, 0.0f, pixelFeature(1.0f, -1, 2, 3), 0.0f},
      {"rejected past the last stage: undamped", 1, false, 0.0f, 1.0f, 0.0f, pixelFeature(1.0f, -1, 3, 3),
       0x1.fd77d2p-1f},
      {"no active stage count: undamped", 1, false, 0.0f, 1.0f, 0.0f, pixelFeature(1.0f, -1, 0, -1), 0x1.fd77d2p-1f},
      {"factor 0: outputs 0", 0, false, 0.0f, 0.0f, 0.0f, pixelFeature(5.0f, 0, 1, 1), 0.0f},
      // Fractional confidences: the float 1 / 9 (score 0x1.8f5c2ap-1 where
      // the exact mean in double gives 0.78 in float) and t in float (the
      // offset added in double gives another last bit).
      {"float reciprocal, float t", 1, false, 0.0f, 0.3f, -0.2f, pixelFeature(0.13f, 0, 3, 3), 0x1.168052p-6f},
      // 25 windows, score 0x1.633332p+2: the quotient rounded to float
      // (tanh in float gives another last bit).
      {"25 shifts, squashed in double", 2, false, 0.0f, 0.25f, -0.2f, pixelFeature(0.37f, 0, 3, 3), 0x1.10af46p-1f},
      // Score 5 times 1e38 passes the float range; against an offset of
      // -inf the float t is no number, in double it is -inf: output -1.
      // Nine windows of 2e38: the float sum passes the float range (inf
      // times the factor 0 was no number), the mean does not.
      {"sum past the float range, factor 0", 1, true, 0.0f, 0.0f, 0.0f, pixelFeature(2e38f, 0, 3, 3), 0.0f},
      {"product past the float range, offset -inf", 0, true, 0.0f, 1e38f, -INFINITY, pixelFeature(5.0f, 0, 3, 3),
       -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_MultiClassifier m = classifier(c.border, {c.feature}, {"only"});
    m.stageBaseE = c.stageBase;
    m.confFactorE = c.confFactor;
    m.confOffsetE = c.confOffset;
    ebs_FloatArr scores;
    int32 index = -1;
    float value = -1.0f;
    const float result = m.process(countingImage(2 + 2 * c.border, c.flat), egp_SpatialGraph(), scores, &index, &value);
    ASSERT_EQ(1, scores.size());
    EXPECT_EQ(c.output, scores[0]);
    EXPECT_EQ(scores[0], result);
    EXPECT_EQ(0, index);
    EXPECT_EQ(-1.0f, value);  // no class value map
  }
  ebs_FloatArr scores;
  classifier(0, {pixelFeature(2 * ln3, 0, 3, 3)}, {"only"}).process(countingImage(2), egp_SpatialGraph(), scores,
                                                                     nullptr, nullptr);
  EXPECT_EQ(0.8f, scores[0]);
}

TEST_F(MultiClassifierTest, BestClassAndMaps) {
  const std::vector<vlf_test::WindowFeature> three = {pixelFeature(0.5f, 0, 1, 1), pixelFeature(2.0f, 0, 1, 1),
                                           pixelFeature(2.0f, 0, 1, 1)};
  vlf_MultiClassifier m = classifier(0, three, {"a", "b"});
  ebs_FloatArr scores;
  // Three scores, two tags: refused once every feature has been evaluated.
  EXPECT_EQ(err("float vlf_MultiClassifier::process( .... ) const:\nnumber of tags mismatch"),
            errorOf([&] { m.process(countingImage(2), egp_SpatialGraph(), scores, nullptr, nullptr); }));
  EXPECT_EQ(0, scores.size());
  m.tagListE.insert(2) = "c";
  int32 index = -1;
  m.process(countingImage(2), egp_SpatialGraph(), scores, &index, nullptr);
  EXPECT_EQ(1, index);  // the first of the two largest
  // A vector map taking the three scores to two makes two tags right.
  ets_FloatMat pick(3, 2);
  for (int32 r = 0; r < 2; ++r) pick.data[r].fill(0.0f);
  pick.data[0][2] = 1.0f;
  pick.data[1][0] = 1.0f;
  ets_FloatAlt twoOfThree;
  twoOfThree.set(ets_FloatVec(), pick);
  vlf_MultiClassifier mapped = classifier(0, three, {"a", "b"});
  mapped.vectorMapE.assign(twoOfThree);
  mapped.confMapE.assign(vlf_MultiClassifier());  // no scalar map
  EXPECT_NE(std::string::npos, errorOf([&] { mapped.process(countingImage(2), egp_SpatialGraph(), scores, &index,
                                                            nullptr); }).find("invalid conf map"));
  mapped.confMapE.release();
  const float best = mapped.process(countingImage(2), egp_SpatialGraph(), scores, &index, nullptr);
  ASSERT_EQ(2, scores.size());
  EXPECT_EQ(0, index);
  EXPECT_EQ(scores[0], best);
  EXPECT_EQ(0x1.85efacp-1f, scores[0]);  // tanh(2 / 2) in double, to float
  EXPECT_EQ(0x1.f597eap-3f, scores[1]);  // tanh(0.5 / 2)

  // The confidence map answers only when a class value is asked for; the
  // value stays as preset without a class value map.
  vlf_MclRegSclMap quarter;
  quarter.minOutE = quarter.maxOutE = 0.25f;
  mapped.confMapE.assign(quarter);
  EXPECT_EQ(best, mapped.process(countingImage(2), egp_SpatialGraph(), scores, nullptr, nullptr));
  float value = -5.0f;
  EXPECT_EQ(0.25f, mapped.process(countingImage(2), egp_SpatialGraph(), scores, nullptr, &value));
  EXPECT_EQ(-5.0f, value);
  mapped.classValMapE.assign(quarter);
  mapped.process(countingImage(2), egp_SpatialGraph(), scores, nullptr, &value);
  EXPECT_EQ(0.25f, value);
}

TEST_F(MultiClassifierTest, RefusedBeforeAnyOutput) {
  const std::string sig = "float vlf_MultiClassifier::process( .... ) const:\n";
  struct Case {
    const char* name;
    void (*change)(vlf_MultiClassifier&);
    std::string error;
  };
  const Case cases[] = {
      {"no transform", [](vlf_MultiClassifier& m) { m.patchTrafoE.release(); }, "patch trafo missing"},
      {"no transform class", [](vlf_MultiClassifier& m) { m.patchTrafoE.assign(vlf_PatchSize()); },
       "invalid patch trafo"},
      {"no features", [](vlf_MultiClassifier& m) { m.featureArrE.release(); }, "positive feature missing"},
      {"no collection", [](vlf_MultiClassifier& m) { m.featureArrE.assign(vlf_PatchSize()); },
       "invalid feature array"},
      {"empty collection", [](vlf_MultiClassifier& m) { m.featureArrE.assign(ebs_ObjectArr()); },
       "no features available"},
      {"an empty element",
       [](vlf_MultiClassifier& m) {
         ebs_ObjectArr arr = featureArr({pixelFeature(1, 0, 1, 1)});
         arr.grow();
         m.featureArrE.assign(arr);
       },
       "invalid feature"},
      {"a foreign element",
       [](vlf_MultiClassifier& m) {
         ebs_ObjectArr arr;
         arr.pushBack(vlf_PatchSize());
         m.featureArrE.assign(arr);
       },
       "invalid feature"},
      {"negative border", [](vlf_MultiClassifier& m) { m.borderE = -1; }, "negative border -1"},
      {"border past the window bound", [](vlf_MultiClassifier& m) { m.borderE = 2048; },
       "patch 2 x 2 with border 2048 out of range"},
      {"damping past the float range",
       [](vlf_MultiClassifier& m) {
         m.stageBaseE = 1e20f;
         m.featureArrE.assign(featureArr({pixelFeature(1, -1, 0, 3)}));
       },
       "stage base 1e+20 over 3 stages takes confidence 1 past the float range"},
      {"feature beyond the window",
       [](vlf_MultiClassifier& m) { m.featureArrE.assign(featureArr({pixelFeature(1, 0, 1, 1, 3)})); },
       "feature 0 (3 x 3) larger than the patch (2 x 2)"},
      {"vector map of scalars", [](vlf_MultiClassifier& m) { m.vectorMapE.assign(vlf_PatchSize()); },
       "invalid vector map"},
      {"class value map of vectors", [](vlf_MultiClassifier& m) { m.classValMapE.assign(SizedMap(1)); },
       "invalid class value map"},
      // A transform of its own, smaller size.
      {"small transform output", [](vlf_MultiClassifier& m) { m.patchTrafoE.assign(vde_DownscaleImageTrafo(2)); },
       "patch image 2 x 2 smaller than 4 x 4"},
      {"no scores left for a tag", [](vlf_MultiClassifier& m) { m.vectorMapE.assign(SizedMap(0)); },
       "number of tags mismatch"},
      {"no scores and no tags",
       [](vlf_MultiClassifier& m) {
         m.vectorMapE.assign(SizedMap(0));
         m.tagListE.clear();
       },
       "no class scores"},
      // Squashed, these would make the output and the answer NaN.
      {"infinite conf factor, score 0",
       [](vlf_MultiClassifier& m) {
         m.featureArrE.assign(featureArr({pixelFeature(0, 0, 1, 1)}));
         m.confFactorE = INFINITY;
       },
       "conf factor inf and offset 0 give outputs that are not finite"},
      {"conf offset no number", [](vlf_MultiClassifier& m) { m.confOffsetE = NAN; },
       "conf factor 1 and offset nan give outputs that are not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_MultiClassifier m = classifier(1, {pixelFeature(1, 0, 1, 1)}, {"x"});
    c.change(m);
    ebs_FloatArr scores;
    scores.size(1);
    scores[0] = 7.0f;
    int32 index = -1;
    EXPECT_EQ(err(sig + c.error),
              errorOf([&] { m.process(countingImage(4), egp_SpatialGraph(), scores, &index, nullptr); }));
    EXPECT_EQ(7.0f, scores[0]);
    EXPECT_EQ(-1, index);
  }
  EXPECT_EQ(err(sig + "imageA must be eim_ByteImage"),
            errorOf([] {
              ebs_FloatArr scores;
              classifier(0, {pixelFeature(1, 0, 1, 1)}, {"x"})
                  .process(eim_FloatImage(2, 2), egp_SpatialGraph(), scores, nullptr, nullptr);
            }));
}

// The features' windows are held against the patch the transform made, once
// it is made: a transform's own error comes first, and a transform that
// hands back more than the bordered patch gives larger windows room.
TEST_F(MultiClassifierTest, FeatureWindowsAgainstTheTransformedPatch) {
  struct Case {
    const char* name;
    int32 imageSide;  // the factor-1 transform hands back the whole image
    int32 transformFactor;
    int32 featureSide;  // of the second feature; the first is 2 x 2
    std::string error;  // a part of the error; empty: two scores expected
  };
  const Case cases[] = {
      {"failing transform, feature too large", 4, 0, 3, "factorE (0) must be larger 0"},
      {"5 x 5 patch for 3 x 3 windows", 5, 1, 3, ""},
      {"5 x 5 patch, 4 x 4 windows", 5, 1, 4, "feature 1 (4 x 4) larger than the patch (3 x 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_MultiClassifier m =
        classifier(1, {pixelFeature(1, 0, 1, 1), pixelFeature(1, 0, 1, 1, c.featureSide)}, {"x", "y"});
    m.patchTrafoE.assign(vde_DownscaleImageTrafo(c.transformFactor));
    ebs_FloatArr scores;
    const std::string error =
        errorOf([&] { m.process(countingImage(c.imageSide), egp_SpatialGraph(), scores, nullptr, nullptr); });
    if (c.error.empty()) {
      EXPECT_EQ("(no error)", error);
      ASSERT_EQ(2, scores.size());
      EXPECT_EQ(scores[0], scores[1]);  // both probe the same top-left pixels
    } else {
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
  }
}

TEST_F(MultiClassifierTest, TagsAndTextForm) {
  const vlf_MultiClassifier m = classifier(0, {pixelFeature(1, 0, 1, 1)}, {"first", "second", "third"});
  EXPECT_EQ(3, m.numberOfClasses());
  EXPECT_STREQ("third", m.classTag(2));
  EXPECT_STREQ("first", m.classTag(0));
  EXPECT_EQ("ert_RangeError const char* vlf_MultiClassifier::classTag( int32 indexA ) const:\nclass index 3 outside 0 "
            "... 2",
            errorOf([&] { m.classTag(3); }));
  vlf_MultiClassifier plain;
  plain.tagListE.insert(0) = "t";
  const std::string text = vlf_test::formOf(plain);
  EXPECT_NE(std::string::npos, text.find("vlf_MultiClassifier 1.00")) << text;
  EXPECT_NE(std::string::npos, text.find("\ntag list = ")) << text;
  EXPECT_NE(std::string::npos, text.find("\nclass val map = ebs_ObjectRef to NULL")) << text;
}

}  // namespace
