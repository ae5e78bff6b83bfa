// Boosting and the activity scheme: the weighted vote, AdaBoost training
// replayed with a fixed weak net (learn factor 0), the class-balanced start,
// the perfect and the nearly perfect weak net, the refusals, and both
// settings records' stored forms.
#include "Kernel/common/src/NeuralNet/boosted.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/NeuralNet/activityscheme.h"
#include "Kernel/common/src/NeuralNet/fastmlpnet.h"
#include "Kernel/common/src/NeuralNet/mlpnet.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"

namespace {

using enn_test::err;
using enn_test::errorOf;
using enn_test::formOf;
using enn_test::readFrom;
using enn_test::values;

class Boosting : public enn_test::NeuralNetTest {};

// Answers a fixed activity whatever the input.
class FixedNet : public enn_Net {
 public:
  explicit FixedNet(float activityA) : activityE(activityA) {}
  int32 inNodes() const override { return 7; }
  int32 outNodes() const override { return 1; }
  float activity(const ebs_Object&) const override { return activityE; }
  float activityE;
};

enn_NetPtr fixed(float activityA) {
  ebs_ObjectPtr object;
  object.adopt(new FixedNet(activityA));
  enn_NetPtr net;
  net = object;
  return net;
}

// A registered weak net (it is cloned) that says positive exactly for a
// positive first input; with learn factor 0 its training changes nothing.
enn_MlpNet signNet() {
  enn_MlpNet net;
  net.inNodes(1);
  net.addLayer(1).init();
  net.addLayer(1).init();
  net.layer(0).nodeArrE[0].weightArrE[0] = 10.0f;
  net.layer(1).nodeArrE[0].weightArrE[0] = 10.0f;
  net.layer(1).nodeArrE[0].thresholdE = 5.0f;
  return net;
}

enn_AdaBoostParam settings(int32 maxA, float minWeightA) {
  enn_AdaBoostParam param;
  param.maxClassifiersE = maxA;
  param.minWeightE = minWeightA;
  param.seedNetE.assign(signNet());
  param.seedLearnParamE.assign(enn_MlpLearnParam(0.0f, 0.0f, 0.0f));
  return param;
}

ebs_FloatArrArr inputs(std::initializer_list<float> firstsA) {
  ebs_FloatArrArr arr;
  arr.size(static_cast<int32>(firstsA.size()));
  int32 i = 0;
  for (float v : firstsA) arr[i++] = values({v});
  return arr;
}

TEST_F(Boosting, WeightedVote) {
  enn_BoostedClassifier classifier;
  EXPECT_EQ(0, classifier.inNodes());
  EXPECT_EQ(1, classifier.outNodes());
  ebs_FloatArr in = values({0});
  EXPECT_EQ(0.0f, classifier.activity(in));
  classifier.classifierArrE.size(2);
  classifier.weightArrE = values({0.6f, 0.4f});
  classifier.classifierArrE[0] = fixed(0.7f);
  classifier.classifierArrE[1] = fixed(0.3f);
  EXPECT_EQ(0.6f, classifier.activity(in));
  classifier.classifierArrE[0] = fixed(0.5f);
  classifier.classifierArrE[1] = fixed(0.9f);
  EXPECT_EQ(0.4f, classifier.activity(in));
  EXPECT_EQ(7, classifier.inNodes());
  // Copies and stored forms leave the weak nets behind; reading into a
  // trained classifier keeps its own.
  EXPECT_EQ(0, enn_BoostedClassifier(classifier).classifierArrE.size());
  enn_BoostedClassifier back;
  readFrom(back, formOf(classifier));
  EXPECT_EQ(0, back.classifierArrE.size());
  readFrom(classifier, formOf(back, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(2, classifier.classifierArrE.size());
  EXPECT_EQ("enn_BoostedClassifier 1.01\nenn_BoostedClassifier version = 1.00\n", formOf(back));
  EXPECT_NE(std::string::npos, errorOf([&] { classifier.recall(in); }).find("not available in enn_BoostedClassifier"));
}

TEST_F(Boosting, TrainingReplayWithAFixedWeakNet) {
  ebs_FloatArrArr in = inputs({1, 1, -1, -1});
  ebs_FloatArr ref = values({0.9f, 0.1f, 0.1f, 0.1f});
  ebs_FloatArr quarter = values({0.25f, 0.25f, 0.25f, 0.25f});
  // Error 0.25: alpha 0.5 ln 3; the wrong sample then carries 1/2, the
  // right ones 1/6 each, which gives the same net an error of 0.5 and an
  // alpha of 0 up to rounding (kept or dropped by its sign at min weight 0).
  enn_BoostedClassifier kept;
  float error = kept.batchLearn(in, ref, quarter, settings(3, 0.0f));
  ASSERT_GE(kept.classifierArrE.size(), 1);
  ASSERT_LE(kept.classifierArrE.size(), 3);
  ASSERT_EQ(kept.classifierArrE.size(), kept.weightArrE.size());
  EXPECT_EQ(0.25f, error);
  EXPECT_NEAR(1.0f, kept.weightArrE[0], 1e-6f);
  double sum = 0;
  for (int32 t = 0; t < kept.weightArrE.size(); ++t) sum += kept.weightArrE[t];
  EXPECT_NEAR(1.0, sum, 1e-6);
  EXPECT_NEAR(1.0f / 6, kept.sampleWeightArrE[0], 1e-6f);
  EXPECT_NEAR(0.5f, kept.sampleWeightArrE[1], 1e-6f);
  EXPECT_NEAR(1.0f / 6, kept.sampleWeightArrE[3], 1e-6f);

  enn_BoostedClassifier dropped;
  dropped.batchLearn(in, ref, quarter, settings(3, 0.1f));
  ASSERT_EQ(1, dropped.classifierArrE.size());
  EXPECT_EQ(1.0f, dropped.weightArrE[0]);
  // The arrays hold what training kept, whatever max classifiers allows: a
  // stored maximum of 2e9 was allocated (32 GB) before the first iteration.
  enn_BoostedClassifier hugeMax;
  hugeMax.batchLearn(in, ref, quarter, settings(1 << 20, 0.1f));
  ASSERT_EQ(1, hugeMax.classifierArrE.size());
  EXPECT_GE(16, hugeMax.classifierArrE.allocatedSize);
  EXPECT_GE(16, hugeMax.weightArrE.allocatedSize);
  // The first weight is 0.5 ln 3 = 0.549306: a min weight just below keeps
  // the net, one just above drops it.
  enn_BoostedClassifier below, above;
  below.batchLearn(in, ref, quarter, settings(1, 0.549305f));
  above.batchLearn(in, ref, quarter, settings(1, 0.549307f));
  EXPECT_EQ(1, below.classifierArrE.size());
  EXPECT_EQ(0, above.classifierArrE.size());
  EXPECT_GT(dropped.activity(in[0]), 0.5f);

  // Error 0.6: alpha 0.5 ln(2/3) = -0.202733, kept by min weight -1; the
  // weights are divided by their (negative) sum all the same.
  enn_BoostedClassifier negative;
  negative.batchLearn(in, values({0.1f, 0.1f, 0.1f, 0.1f}), values({0.3f, 0.3f, 0.2f, 0.2f}), settings(1, -1.0f));
  ASSERT_EQ(1, negative.classifierArrE.size());
  EXPECT_NEAR(1.0f, negative.weightArrE[0], 1e-6f);
  EXPECT_NEAR(1.0f, negative.activity(in[0]), 1e-6f);

  // Max classifiers 0: nothing kept; the answer is the positives' weight.
  enn_BoostedClassifier none;
  EXPECT_EQ(0.25f, none.batchLearn(in, ref, quarter, settings(0, 0.0f)));
  EXPECT_EQ(0, none.classifierArrE.size());

  // A perfect weak net: the error is taken as 1e-6, the weight stays
  // finite and training ends after it.
  enn_BoostedClassifier perfect;
  ebs_FloatArr exact = values({0.9f, 0.9f, 0.1f, 0.1f});
  EXPECT_EQ(0.0f, perfect.batchLearn(in, exact, quarter, settings(5, 0.0f)));
  ASSERT_EQ(1, perfect.classifierArrE.size());
  EXPECT_EQ(1.0f, perfect.weightArrE[0]);
  for (int32 j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(perfect.sampleWeightArrE[j]));

  // An error above 0, however small, is weighted as it is: the wrong sample
  // then carries half the weight, and training goes on.
  const float tiny[] = {1e-7f, 1e-12f};
  for (float e : tiny) {
    SCOPED_TRACE(e);
    enn_BoostedClassifier nearly;
    ebs_FloatArr weights = values({0.25f, 0.25f, 0.5f - e, e});
    ebs_FloatArr wrongLast = values({0.9f, 0.9f, 0.1f, 0.9f});
    EXPECT_EQ(e, nearly.batchLearn(in, wrongLast, weights, settings(1, 0.0f)));
    ASSERT_EQ(1, nearly.classifierArrE.size());
    EXPECT_NEAR(0.5f, nearly.sampleWeightArrE[3], 1e-3f);
    enn_BoostedClassifier onward;
    onward.batchLearn(in, wrongLast, weights, settings(2, -1.0f));
    EXPECT_EQ(2, onward.classifierArrE.size());
  }
}

TEST_F(Boosting, ClassBalancedStartAndRefusals) {
  ebs_FloatArrArr in = inputs({1, 1, 1, -1});
  enn_BoostedClassifier classifier;
  classifier.batchLearn(in, values({0.9f, 0.8f, 0.7f, 0.1f}), settings(0, 0.0f));
  EXPECT_TRUE(classifier.sampleWeightArrE == values({1.0f / 6, 1.0f / 6, 1.0f / 6, 0.5f}));

  classifier.classifierArrE.size(1);
  classifier.classifierArrE[0] = fixed(0.9f);
  classifier.weightArrE = values({1});
  ebs_FloatArr ref = values({0.9f, 0.8f, 0.7f, 0.1f});
  ebs_FloatArr w = values({0.25f, 0.25f, 0.25f, 0.25f});
  EXPECT_EQ(err("ebs_Object& enn_AdaBoostParam::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'enn_MlpLearnParam&' into 'enn_AdaBoostParam&'"),
            errorOf([&] { classifier.batchLearn(in, ref, w, enn_MlpLearnParam()); }));
  const std::string sig =
      "float enn_BoostedClassifier::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const "
      "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\n";
  EXPECT_EQ("ert_RangeError void ert_TmplArr<Type>::size( int32 sizeA ): negative size -1",
            errorOf([&] { classifier.batchLearn(in, ref, w, settings(-1, 0.0f)); }));
  EXPECT_EQ(1, classifier.classifierArrE.size());
  EXPECT_EQ(err(sig + "4 samples, 4 references and 3 weights differ"),
            errorOf([&] { classifier.batchLearn(in, ref, values({1, 1, 1}), settings(2, 0.0f)); }));
  EXPECT_EQ(err(sig + "3 samples, 4 references and 4 weights differ"),
            errorOf([&] { classifier.batchLearn(inputs({1, 1, 1}), ref, w, settings(2, 0.0f)); }));
  // Samples past the references are never read: a longer collection trains
  // the classifier the first four samples give.
  ebs_FloatArr oneWrong = values({0.9f, 0.8f, 0.1f, 0.1f});
  enn_BoostedClassifier cut;
  enn_BoostedClassifier longer;
  float cutError = cut.batchLearn(in, oneWrong, w, settings(2, -10.0f));
  float longerError = 0.0f;
  EXPECT_EQ("(no error)", errorOf([&] {
              longerError = longer.batchLearn(inputs({1, 1, 1, -1, 1, -1}), oneWrong, w, settings(2, -10.0f));
            }));
  EXPECT_EQ(cutError, longerError);
  ASSERT_EQ(2, longer.classifierArrE.size());
  EXPECT_TRUE(cut.weightArrE == longer.weightArrE);
  EXPECT_TRUE(cut.sampleWeightArrE == longer.sampleWeightArrE);
  enn_AdaBoostParam noSeed = settings(2, 0.0f);
  noSeed.seedNetE.release();
  EXPECT_EQ(err(sig + "the seed network is no enn_Net"),
            errorOf([&] { classifier.batchLearn(in, ref, w, noSeed); }));
  // The seed learn param is handed to every seed network's learning.
  enn_AdaBoostParam foreignParam = settings(2, 0.0f);
  foreignParam.seedLearnParamE.assign(enn_MlpNet());
  EXPECT_EQ(err(sig + "the seed learn param is no enn_LearnParam"),
            errorOf([&] { classifier.batchLearn(in, ref, w, foreignParam); }));
  EXPECT_EQ(1, classifier.classifierArrE.size());  // untouched by every refusal
  // A weak net whose training fails (a fast net cannot be trained) ends the
  // training with the nets kept so far: the arrays sized to max classifiers
  // held empty entries, and the vote of the partly trained classifier
  // called through them.
  enn_AdaBoostParam untrainable = settings(2, 0.0f);
  untrainable.seedNetE.assign(enn_FastMlpNet(signNet()));
  EXPECT_NE("(no error)", errorOf([&] { classifier.batchLearn(in, ref, w, untrainable); }));
  EXPECT_EQ(0, classifier.classifierArrE.size());
  EXPECT_EQ(0, classifier.weightArrE.size());
  EXPECT_EQ(0.0f, classifier.activity(in[0]));
  EXPECT_EQ(err("ebs_Object& enn_BoostedClassifier::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'enn_MlpNet&' into 'enn_BoostedClassifier&'"),
            errorOf([&] { static_cast<ebs_Object&>(classifier) = enn_MlpNet(); }));
}

TEST_F(Boosting, AdaBoostParamStoredForm) {
  enn_AdaBoostParam param = settings(10, 0.1f);
  std::string text = formOf(param);
  EXPECT_EQ(0u, text.find("enn_AdaBoostParam enn_AdaBoostParam version = 1.00\nmax classifiers =  10\nmin weight =  "
                          "     0.1\nseed network =     "))
      << text;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    enn_AdaBoostParam back;
    readFrom(back, formOf(param, type), type);
    EXPECT_EQ(10, back.maxClassifiersE);
    EXPECT_EQ(formOf(param, type), formOf(back, type));
    EXPECT_NE(param.seedNetE.get(), back.seedNetE.get());
  }
  enn_AdaBoostParam copy(param);
  EXPECT_NE(param.seedNetE.get(), copy.seedNetE.get());  // deep copies
  EXPECT_TRUE(param == static_cast<const ebs_Object&>(enn_AdaBoostParam()));
  EXPECT_FALSE(param == static_cast<const ebs_Object&>(enn_MlpLearnParam()));
}

TEST_F(Boosting, ActivitySchemeRecord) {
  enn_ActivityScheme scheme;
  EXPECT_EQ(
      "enn_ActivityScheme enn_ActivityScheme version = 1.00\npos distance =    0\nneg distance =    0\npattern type =    "
      "0\npositions =        0\nborder distance = 0\n",
      formOf(scheme));
  EXPECT_TRUE(scheme == static_cast<const ebs_Object&>(enn_ActivityScheme()));
  scheme.posDistanceE = 1.5f;
  scheme.negDistanceE = 4;
  scheme.patternTypeE = 2;
  scheme.positionsE = 25;
  scheme.borderDistanceE = 8;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    enn_ActivityScheme back;
    readFrom(back, formOf(scheme, type), type);
    EXPECT_TRUE(scheme == static_cast<const ebs_Object&>(back));
  }
  enn_ActivityScheme other(scheme);
  other.borderDistanceE = 9;
  EXPECT_FALSE(scheme == static_cast<const ebs_Object&>(other));
  EXPECT_FALSE(scheme == static_cast<const ebs_Object&>(enn_MlpLearnParam()));
  std::string text = formOf(scheme);
  std::string newer = text;
  newer.replace(newer.find("1.00"), 4, "1.01");
  enn_ActivityScheme target;
  EXPECT_NE("(no error)", errorOf([&] { readFrom(target, newer); }));
  std::string noBorder = text.substr(0, text.find("border"));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(target, noBorder); }));
  EXPECT_EQ(25, target.positionsE);  // the first four were stored
  EXPECT_EQ(err("ebs_Object& enn_ActivityScheme::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'enn_MlpNet&' into 'enn_ActivityScheme&'"),
            errorOf([&] { static_cast<ebs_Object&>(target) = enn_MlpNet(); }));
}

}  // namespace
