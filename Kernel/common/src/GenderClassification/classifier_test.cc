// The gender classifier module: weight preparation (on every read, 1/n for
// mismatched weights), the weighted score and the two class confidences in
// double, skipped foreign features, the zero weight sum, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/GenderClassification/classifier.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/loglossgaborfeature.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/PoseFeature/feature.h"

namespace {

using fa_test::errorOf;

class GenderClassifierTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vgc_init(); }
};

egp_SpatialGraph face() {
  egp_SpatialGraph g;
  g.numberOfNodes(2);
  g.node(0).id = 0;
  g.node(0).position = ets_Float3DVec(44, 52, 0);
  g.node(1).id = 1;
  g.node(1).position = ets_Float3DVec(90, 49, 0);
  return g;
}

eim_ByteImage noise() {
  eim_ByteImage image(160, 120);
  int32 state = 35103;
  for (int32 i = 0; i < image.size(); ++i) {
    state = ebs_nextRandom(state);
    image.data[i] = static_cast<uint8>(state & 0xff);
  }
  return image;
}

// One location, one single-amplitude term of weight wA at index xA.
vgc_LogLossGaborFeature feature(int32 xA, float wA) {
  vgc_LogLossGaborFeature f;
  f.gaborLocationsE.size(1);
  f.gaborLocationsE[0] = ets_Float2DVec(64, 64);
  f.featureDimensionE = 64;
  f.refGraphE = face();
  f.featureIndicesE.size(1);
  f.featureIndicesE[0] = ets_Int2DVec(xA, -1);
  f.featureWeightsE.size(1);
  f.featureWeightsE[0] = wA;
  return f;
}

float classInfo(const epi_CommonDCR& dcrA, int32 idA) {
  const ebs_ObjectSet& set = static_cast<const ebs_ObjectSet&>(*dcrA.objectPtr(epi_CLASS_INFO));
  return static_cast<const ebs_FloatObj&>(set.object(idA)).value;
}

// The features feature(5, 2) and feature(9, -7) with weights w0A and w1A.
vgc_Classifier twoFeatures(float w0A, float w1A) {
  vgc_Classifier c;
  c.genderFeatureArrE.pushBack(feature(5, 2));
  c.genderFeatureArrE.pushBack(feature(9, -7));
  c.weightArrE.size(2);
  c.weightArrE[0] = w0A;
  c.weightArrE[1] = w1A;
  return c;
}

void carrier(vgc_Classifier& cA) {
  cA.dcr().set(epi_MAIN_BYTE_IMAGE).assign(noise());
  cA.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(face());
}

TEST_F(GenderClassifierTest, WeightedScoreAndConfidences) {
  vgc_Classifier empty;
  carrier(empty);
  empty.inProcess();
  EXPECT_EQ(0.5f, classInfo(empty.dcr(), 1));
  EXPECT_EQ(0.5f, classInfo(empty.dcr(), 2));

  // Weights 1 and 3 and a foreign object, whose weight 2 still counts.
  vgc_LogLossGaborFeature f1 = feature(5, 2), f2 = feature(9, -7);
  const float v1 = vgc_LogLossGaborFeature(f1).process(noise(), face());
  const float v2 = vgc_LogLossGaborFeature(f2).process(noise(), face());
  ASSERT_NE(0.0f, v1);
  vgc_Classifier c;
  c.genderFeatureArrE.pushBack(f1);
  c.genderFeatureArrE.pushBack(ebs_IntObj(4));
  c.genderFeatureArrE.pushBack(f2);
  c.weightArrE.size(3);
  c.weightArrE[0] = 1;
  c.weightArrE[1] = 2;
  c.weightArrE[2] = 3;
  carrier(c);
  c.inProcess();
  EXPECT_EQ(6.0f, c.weightSum());
  const float score = (v2 * 3.0f + (v1 * 1.0f + 0.0f)) / 6.0f;
  EXPECT_EQ(score, c.score());
  EXPECT_EQ(static_cast<float>(0.5 * (1.0 - double(score))), classInfo(c.dcr(), 1));
  EXPECT_EQ(static_cast<float>(0.5 * (double(score) + 1.0)), classInfo(c.dcr(), 2));

  // Weights summing to 0: score 0 instead of a division by 0.
  c.weightArrE[0] = 1;
  c.weightArrE[1] = 2;
  c.weightArrE[2] = -3;
  c.reset();
  c.inProcess();
  EXPECT_EQ(0.0f, c.score());
  EXPECT_EQ(0.5f, classInfo(c.dcr(), 2));
}

// A pose feature answering a fixed activity on any 32 x 32 patch.
class FixedActivity : public vpf_Feature {
 public:
  explicit FixedActivity(float activityA) : value(activityA) {}
  int32 patchWidth() const override { return 32; }
  int32 patchHeight() const override { return 32; }
  using vpf_Feature::activity;
  float activity(const uint8*, int32, float, float) const override { return value; }
  float value;
};

// A Gabor gender feature over a fixed activity, appended to cA's features.
void addFixed(vgc_Classifier& cA, float activityA) {
  vgc_GaborGenderFeature* f = new vgc_GaborGenderFeature;
  ebs_ObjectPtr feature;
  feature.adopt(f);
  f->refGraphE = face();
  ebs_ObjectPtr pose;
  pose.adopt(new FixedActivity(activityA));
  f->featureArrE.grow() = pose;
  cA.genderFeatureArrE.grow() = feature;
}

TEST_F(GenderClassifierTest, WeightsOneAndThreeOnValuesPlusAndMinusOne) {
  // Activities of +-1e6 squash to exactly +-1: the score is
  // (1 x 1 + (-1) x 3) / 4 = -0.5, so class 1 gets 0.75 and class 2 0.25.
  vgc_Classifier c;
  for (float activity : {1e6f, -1e6f}) addFixed(c, activity);
  c.weightArrE.size(2);
  c.weightArrE[0] = 1;
  c.weightArrE[1] = 3;
  carrier(c);
  c.inProcess();
  EXPECT_EQ(-0.5f, c.score());
  EXPECT_EQ(0.75f, classInfo(c.dcr(), 1));
  EXPECT_EQ(0.25f, classInfo(c.dcr(), 2));
}

// Weights near the float range's end: the float weight sum or score
// overflowed, and the score came out NaN or 0 though the weighted mean of
// the feature values (+-1 here) is finite.
TEST_F(GenderClassifierTest, WeightsNearTheFloatEnd) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> terms;  // activity, weight
    float score;
  } cases[] = {
      {"sum and score overflow", {{1e6f, 3e38f}, {1e6f, 3e38f}}, 1.0f},
      {"the sum overflows", {{1e6f, 3e38f}, {-1e6f, 1e38f}}, 0.5f},
      {"only the score overflows", {{-1e6f, -3e38f}, {1e6f, 3e38f}, {1e6f, 3e38f}}, 3.0f},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    vgc_Classifier c;
    c.weightArrE.size(static_cast<int32>(row.terms.size()));
    int32 i = 0;
    for (const auto& [activity, weight] : row.terms) {
      addFixed(c, activity);
      c.weightArrE[i++] = weight;
    }
    carrier(c);
    c.inProcess();
    EXPECT_FLOAT_EQ(row.score, c.score());
    EXPECT_FLOAT_EQ(static_cast<float>(0.5 * (row.score + 1.0)), classInfo(c.dcr(), 2));
  }
}

// Features added to a prepared classifier without a reset outnumber the
// weights prepared before: a run then takes as many features as there are
// prepared weights, and so does the wide sum of weights near the float end
// (it ran over every feature, past the prepared weights).
TEST_F(GenderClassifierTest, ARunWithMoreFeaturesThanPreparedWeightsStaysWithinThem) {
  const vgc_Classifier two = twoFeatures(3e38f, 3e38f);
  vgc_Classifier c;
  const std::string first = fa_test::formOf(two);
  esm_InMemStream in(first.data(), static_cast<int64>(first.size()), esm_IO_ASCII);
  c.read(in);
  ASSERT_TRUE(c.prepared());
  for (int32 i = 0; i < 6; ++i) c.genderFeatureArrE.pushBack(feature(3, 1));
  carrier(c);
  c.inProcess();
  const float v1 = vgc_LogLossGaborFeature(feature(5, 2)).process(noise(), face());
  const float v2 = vgc_LogLossGaborFeature(feature(9, -7)).process(noise(), face());
  EXPECT_FLOAT_EQ((v1 + v2) / 2.0f, c.score());
}

// A read refused after the features were read (at the weights, or inside
// them) into a prepared classifier of two weights keeps the eight features
// read with the weights a read of them gives: 1/8 each. Its forms read back
// as they are, and it runs as what they read back as does.
TEST_F(GenderClassifierTest, ARefusedWeightReadLeavesAClassifierThatReadsBack) {
  const vgc_Classifier two = twoFeatures(1, 3);
  vgc_Classifier more = two;
  for (int32 i = 0; i < 6; ++i) more.genderFeatureArrE.pushBack(feature(3, 1));
  more.weightArrE.size(8);
  for (int32 i = 0; i < 8; ++i) more.weightArrE[i] = static_cast<float>(i + 1);
  const std::string text = fa_test::formOf(more);
  const std::string binary = fa_test::formOf(more, esm_IO_BINARY);
  const std::string binaryWeights = fa_test::formOf(more.weightArrE, esm_IO_BINARY);
  struct Row {
    const char* name;
    esm_IOType type;
    size_t cut;  // the form's length kept
  };
  const Row rows[] = {
      {"text, cut before the weights", esm_IO_ASCII, text.find("weight arr =")},
      {"text, cut inside the weights", esm_IO_ASCII, text.size() - 4},
      {"binary, cut before the weights", esm_IO_BINARY, binary.size() - binaryWeights.size()},
      {"binary, cut inside the last weight", esm_IO_BINARY, binary.size() - 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string& form = row.type == esm_IO_ASCII ? text : binary;
    vgc_Classifier c;
    const std::string first = fa_test::formOf(two, row.type);
    esm_InMemStream in(first.data(), static_cast<int64>(first.size()), row.type);
    c.read(in);
    ASSERT_TRUE(c.prepared());
    esm_InMemStream cut(form.data(), static_cast<int64>(row.cut), row.type);
    EXPECT_NE("(no error)", errorOf([&] { c.read(cut); }));
    ASSERT_EQ(8, c.genderFeatureArrE.size());
    ASSERT_EQ(8, c.weightArrE.size());
    EXPECT_EQ(1.0f / 8.0f, c.weightArrE[7]);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      const std::string left = fa_test::formOf(c, type);
      vgc_Classifier back;
      esm_InMemStream again(left.data(), static_cast<int64>(left.size()), type);
      back.read(again);
      EXPECT_EQ(left, fa_test::formOf(back, type));
      carrier(c);
      c.inProcess();
      carrier(back);
      back.inProcess();
      EXPECT_EQ(back.score(), c.score());
    }
  }
}

TEST_F(GenderClassifierTest, PreparationOnEveryRead) {
  vgc_Classifier c;
  c.genderFeatureArrE.pushBack(feature(1, 1));
  c.genderFeatureArrE.pushBack(feature(2, 1));
  c.genderFeatureArrE.pushBack(feature(3, 1));
  c.weightArrE.size(1);
  c.weightArrE[0] = 9;
  const std::string text = fa_test::formOf(c);
  EXPECT_NE(std::string::npos, text.find("vgc_Classifier version = 1.00\ngender feature arr = ")) << text.substr(0, 300);
  vgc_Classifier back;
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  back.read(in);
  ASSERT_EQ(3, back.weightArrE.size());
  EXPECT_EQ(1.0f / 3.0f, back.weightArrE[2]);
  EXPECT_EQ(1.0f / 3.0f + 1.0f / 3.0f + 1.0f / 3.0f, back.weightSum());
  // A second read into the prepared object prepares again.
  vgc_Classifier fewer;
  fewer.genderFeatureArrE.pushBack(feature(1, 1));
  fewer.weightArrE.size(1);
  fewer.weightArrE[0] = 4;
  const std::string second = fa_test::formOf(fewer);
  esm_InMemStream in2(second.data(), static_cast<int64>(second.size()), esm_IO_ASCII);
  back.read(in2);
  EXPECT_EQ(4.0f, back.weightSum());
  // Assignment clears the prepared flag; the next run prepares.
  vgc_Classifier assigned;
  assigned = c;
  EXPECT_FALSE(assigned.prepared());
  carrier(assigned);
  assigned.inProcess();
  EXPECT_EQ(1.0f, assigned.weightSum());
  // A run prepares the weights it uses beside the stored ones, which stay
  // as assigned; so does a const classifier's preparation.
  EXPECT_EQ(1, assigned.weightArrE.size());
  const vgc_Classifier constant(c);
  constant.prepare();
  EXPECT_TRUE(constant.prepared());
  EXPECT_EQ(1.0f, constant.weightSum());
  ASSERT_EQ(1, constant.weightArrE.size());
  EXPECT_EQ(9.0f, constant.weightArrE[0]);
}

TEST_F(GenderClassifierTest, Refusals) {
  vgc_Classifier c;
  c.dcr().set(epi_MAIN_BYTE_IMAGE).assign(noise());
  EXPECT_EQ(
      "ert_Error void vgc_Classifier::inProcess() const:\nGraph missing!\nThis module should be placed behind a "
      "landmarker module.\n",
      errorOf([&] { c.inProcess(); }));
  EXPECT_EQ(nullptr, c.dcr().heldObject(epi_CLASS_INFO));
  vgc_Classifier noImage;
  noImage.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(face());
  EXPECT_NE("(no error)", errorOf([&] { noImage.inProcess(); }));
  EXPECT_EQ(nullptr, noImage.dcr().heldObject(epi_CLASS_INFO));
  // The features read the entry as bytes: another image class under it is
  // refused before any feature runs.
  vgc_Classifier floating;
  floating.genderFeatureArrE.pushBack(feature(5, 2));
  floating.weightArrE.size(1);
  floating.weightArrE[0] = 1;
  carrier(floating);
  floating.dcr().set(epi_MAIN_BYTE_IMAGE).assign(eim_FloatImage(160, 120));
  EXPECT_EQ(
      "ert_Error void vgc_Classifier::inProcess() const:\nepi_MAIN_BYTE_IMAGE holds no eim_ByteImage "
      "('eim_FloatImage')",
      errorOf([&] { floating.inProcess(); }));
  EXPECT_EQ(nullptr, floating.dcr().heldObject(epi_CLASS_INFO));
  EXPECT_EQ(
      "ert_Error ebs_Object& vgc_Classifier::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'ebs_IntObj&' into 'vgc_Classifier&'",
      errorOf([&] { c = static_cast<const ebs_Object&>(ebs_IntObj(1)); }));
}

}  // namespace
