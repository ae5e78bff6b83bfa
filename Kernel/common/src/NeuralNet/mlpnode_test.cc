// The perceptron node: its activation (the shared Fermi table through the
// float dot product), the shift-register initialisation, the update rule's
// decay and momentum cases, its refusals and its stored form.
#include "Kernel/common/src/NeuralNet/mlpnode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/fermi.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"

namespace {

using enn_test::err;
using enn_test::errorOf;
using enn_test::formOf;
using enn_test::readFrom;
using enn_test::values;

class MlpNode : public enn_test::NeuralNetTest {};

// Fills the public fields only, so the momentum memory stays empty until the first adapt with
// momentum.
enn_MlpNode nodeOf(std::initializer_list<float> weightsA, float thresholdA) {
  enn_MlpNode node;
  node.weightArrE = values(weightsA);
  node.thresholdE = thresholdA;
  return node;
}

TEST_F(MlpNode, ActivationIsTheSharedTable) {
  enn_MlpNode node = nodeOf({1.0f}, 0.0f);
  struct Row {
    float x, expected;
  };
  // Far inputs end at the fixed values 1e-05 and 0.99999, and NaN answers the lower one, so the
  // activity stays a number strictly between 0 and 1 in every row.
  const Row rows[] = {{0.0f, 0.5f},           {10.0f, 0.99999f}, {-10.0f, 4.53979e-05f},
                      {-10.01f, 1e-05f},      {NAN, 1e-05f},     {INFINITY, 0.99999f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    EXPECT_EQ(row.expected, node.recall(values({row.x})));
    EXPECT_EQ(row.expected, node.activityE);
  }
  EXPECT_NEAR(0.438771f, node.recall(values({-0.25f})), 1e-6f);
  EXPECT_EQ(ebs_fermi(9.9f), node.recall(values({9.9f})));
  // Bit-identical to the one table over a dense sweep, every border +-1 ulp.
  for (float x = -12.0f; x <= 12.0f; x += 0.0039f) {
    ASSERT_EQ(ebs_fermi(x), node.recall(values({x}))) << x;
  }
  for (int k = 0; k <= 40; ++k) {
    // k = 0 gives -10.000005 and k = 40 gives 9.999995. Near 10 neighbouring floats lie about
    // 0.00000095 apart, so the small offset survives rounding and nextafter lands on either side
    // of the border.
    float border = -10.0f + 0.5f * static_cast<float>(k) - 0.000005f;
    for (float x : {std::nextafter(border, -20.0f), border, std::nextafter(border, 20.0f)}) {
      ASSERT_EQ(ebs_fermi(x), node.recall(values({x}))) << x;
    }
  }
  // The threshold enters negatively: 2 * 0.5 + 1 * 0.25 - 1.25 = 0.
  enn_MlpNode two = nodeOf({2.0f, 1.0f}, 1.25f);
  // The node has two weights and gets three inputs: the surplus 99 is left out of the sum.
  EXPECT_EQ(0.5f, two.recall(values({0.5f, 0.25f, 99.0f})));
}

TEST_F(MlpNode, RandomizeFromTheShiftRegister) {
  enn_MlpNode node;
  node.inNodes(3);
  node.thresholdE = 3;
  // Each weight is a generator state s mapped to s / 32768 - 1. Seed 1 steps to 12287, which gives
  // 12287 / 32768 - 1 = -0.625030517578125; the third state 42249 gives 0.289337158203125 and is
  // also the answer, so a caller can seed the next node with it.
  EXPECT_EQ(42249, node.randomize(1));
  EXPECT_TRUE(node.weightArrE == values({-0.625030517578125f, 0.299468994140625f, 0.289337158203125f}));
  EXPECT_EQ(0.0f, node.thresholdE);
  // The low 16 bits of 65536 are 0, and seed 0 starts the same sequence as seed 1. A linear
  // feedback register left at 0 would stay at 0 for ever.
  for (int32 seed : {0, 65536, 1}) {
    enn_MlpNode other;
    other.inNodes(3);
    EXPECT_EQ(42249, other.randomize(seed));
    EXPECT_TRUE(other.weightArrE == node.weightArrE) << seed;
  }
  EXPECT_EQ(12287u, enn_nextRandomState(1));
  enn_MlpNode empty;
  // Without weights no step is taken and the seed comes back whole, not cut to 16 bits.
  EXPECT_EQ(-7, empty.randomize(-7));
  // inNodes with another count zeroes every weight; the same count keeps them.
  node.inNodes(3);
  EXPECT_EQ(-0.625030517578125f, node.weightArrE[0]);
  node.inNodes(2);
  EXPECT_TRUE(node.weightArrE == values({0, 0}));
}

TEST_F(MlpNode, DecayAndMomentumCases) {
  ebs_FloatArr in = values({1.0f, -2.0f});
  // bp = 0: no step; decay alone shrinks weights and threshold by (1 - l).
  enn_MlpNode plain = nodeOf({0.5f, -0.25f}, 0.75f);
  plain.recall(in);
  plain.adapt(in, enn_MlpLearnParam(0.5f, 0.0f, 0.0f), 0.0f);
  EXPECT_TRUE(plain.weightArrE == values({0.5f, -0.25f}));
  EXPECT_EQ(0.75f, plain.thresholdE);
  // 0.5 becomes 0.4375, -0.25 becomes -0.21875 and the threshold 0.75 becomes 0.65625. These are
  // exact in binary, which lets the checks compare for equality.
  plain.adapt(in, enn_MlpLearnParam(0.5f, 0.125f, 0.0f), 0.0f);
  EXPECT_TRUE(plain.weightArrE == values({0.5f - 0.125f * 0.5f, -0.25f + 0.125f * 0.25f}));
  EXPECT_EQ(0.75f - 0.125f * 0.75f, plain.thresholdE);

  // The first momentum update equals one without momentum; the second adds
  // mu times the previous plain step.
  enn_MlpNode a = nodeOf({0.5f, -0.25f}, 0.75f);
  enn_MlpNode b = nodeOf({0.5f, -0.25f}, 0.75f);
  a.recall(in);
  b.recall(in);
  a.adapt(in, enn_MlpLearnParam(0.5f, 0.0f, 0.0f), 1.0f);
  // b differs from a only in its momentum 0.9, which finds no earlier step to add and so changes
  // nothing yet.
  b.adapt(in, enn_MlpLearnParam(0.5f, 0.0f, 0.9f), 1.0f);
  EXPECT_TRUE(a.weightArrE == b.weightArrE);
  EXPECT_EQ(a.thresholdE, b.thresholdE);
  ASSERT_EQ(2, b.prevStepArrE.size());
  float y = b.recall(in);
  // delta is bp * y * (1 - y), with the last product taken in double and rounded to float once.
  // The expected value follows this order of rounding because the checks below allow no tolerance.
  float delta = static_cast<float>(static_cast<double>(1.0f * y) * (1.0 - static_cast<double>(y)));
  float s = 0.5f * delta;
  // Both expected values are built before adapt, which overwrites the weights and the remembered
  // steps. The threshold enters the sum negatively, so its step and its momentum share are
  // subtracted.
  float w0 = b.weightArrE[0] + s * 1.0f + 0.9f * b.prevStepArrE[0];
  float t = b.thresholdE - s - 0.9f * b.prevThresholdStepE;
  b.adapt(in, enn_MlpLearnParam(0.5f, 0.0f, 0.9f), 1.0f);
  EXPECT_EQ(w0, b.weightArrE[0]);
  EXPECT_EQ(t, b.thresholdE);
  // The memory holds the plain step s, without the momentum share and without the minus sign.
  EXPECT_EQ(s, b.prevThresholdStepE);

  // The layer's form adds weight * delta from before the update.
  enn_MlpNode c = nodeOf({0.5f, -0.25f}, 0.75f);
  float yc = c.recall(in);
  float dc = static_cast<float>(static_cast<double>(0.5f * yc) * (1.0 - static_cast<double>(yc)));
  ebs_FloatArr error = values({1.0f, 1.0f});
  c.adapt(in, enn_MlpLearnParam(), error, 0.5f);
  // The error array is added to, not overwritten: both entries start at 1 and gain 0.5 * delta and
  // -0.25 * delta, taken with the weights c was built with.
  EXPECT_EQ(1.0f + 0.5f * dc, error[0]);
  EXPECT_EQ(1.0f + -0.25f * dc, error[1]);

  // Weights resized since the last momentum step: the memory starts again.
  b.inNodes(3);
  ebs_FloatArr in3 = values({1, 1, 1});
  b.recall(in3);
  // The steps remembered so far came from two inputs, while the node now has three weights.
  // Pairing them by index would run past the end of the old steps.
  b.adapt(in3, enn_MlpLearnParam(0.5f, 0.0f, 0.9f), 1.0f);
  EXPECT_EQ(3, b.prevStepArrE.size());
}

TEST_F(MlpNode, LearnAndRefusals) {
  enn_MlpNode node = nodeOf({0.5f, -0.25f}, 0.0f);
  ebs_FloatArr in = values({1.0f, 1.0f});
  float before = node.recall(in);
  // learn answers the activity from before its update. The sum is 0.5 - 0.25 = 0.25 and the
  // reference 1 lies above the activity, so the update raises it for the same input.
  EXPECT_EQ(before, node.learn(in, 1.0f, enn_MlpLearnParam(1.0f, 0, 0)));
  EXPECT_LT(before, node.recall(in));
  enn_LearnParam base;
  EXPECT_EQ(err("ebs_Object& enn_MlpLearnParam::operator=( const ebs_Object& objectA ): cannot convert class "
                "'enn_LearnParam&' into 'enn_MlpLearnParam&'"),
            errorOf([&] { node.learn(in, 1.0f, base); }));
  enn_TrainParam notAnArray;
  EXPECT_EQ(err("float enn_MlpNode::activity( const ebs_Object& inObjA ) const: inObjA 'enn_TrainParam' must be "
                "ebs_FloatArr"),
            errorOf([&] { node.activity(notAnArray); }));
  EXPECT_EQ(err("float enn_MlpNode::recall( const ebs_FloatArr& inArrA ) const: size inArrA '1' is below the weight "
                "count '2'"),
            errorOf([&] { node.recall(values({1})); }));
  // The enn_Net:: qualifier and the cast pick the object form of recall, which a node does not
  // provide. The message still names enn_MlpNode because the base asks the virtual classId.
  EXPECT_EQ(err("const ebs_FloatArr& enn_NetPtr::recall( const ebs_Object& inObjA ) const:\nThis function is not "
                "available in enn_MlpNode"),
            errorOf([&] { node.enn_Net::recall(static_cast<const ebs_Object&>(in)); }));
  ebs_FloatArr shortError = values({0});
  EXPECT_NE("(no error)", errorOf([&] { node.adapt(in, enn_MlpLearnParam(), shortError, 1.0f); }));
  EXPECT_EQ(1, node.outNodes());
  EXPECT_EQ(2, node.inNodes());

  // Batch learning of a lone node: epochs until the weighted error stops
  // falling; inputs of another class are refused.
  ebs_FloatArrArr samples;
  samples.size(2);
  samples[0] = values({1, 0});
  samples[1] = values({0, 1});
  // The three-argument form passes on to the weighted one with weight 1 / 2 for each of the two
  // references.
  float e = node.batchLearn(samples, values({1, 0}), enn_MlpLearnParam(0.5f, 0, 0));
  EXPECT_GE(e, 0.0f);
  EXPECT_NE("(no error)", errorOf([&] { node.batchLearn(in, values({1, 0}), enn_MlpLearnParam()); }));
  EXPECT_NE("(no error)", errorOf([&] { node.batchLearn(samples, values({1, 0, 1}), enn_MlpLearnParam()); }));
}

TEST_F(MlpNode, StoredForms) {
  enn_MlpNode node = nodeOf({0.5f, -2.0f}, 0.25f);
  std::string text = formOf(node);
  EXPECT_EQ(0u, text.find("enn_MlpNode 1.01\nthreshold =      0.25\nweight arr =     ebs_FloatArr")) << text;
  enn_MlpNode back;
  readFrom(back, text);
  EXPECT_TRUE(back.weightArrE == node.weightArrE);
  EXPECT_EQ(0.25f, back.thresholdE);
  enn_MlpNode binary;
  readFrom(binary, formOf(node, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(binary.weightArrE == node.weightArrE);

  // 1.00 carried an activator type before the threshold.
  std::string old = text;
  // The older text is made from the current one: the version is changed and the activator line is
  // put in front of the threshold, where the reader looks for it.
  old.replace(old.find("1.01"), 4, "1.00");
  old.insert(old.find("threshold"), "activator type = enn_Z_ACTIVATOR\n");
  enn_MlpNode fromOld;
  readFrom(fromOld, old);
  EXPECT_EQ(0.25f, fromOld.thresholdE);
  std::string badType = old;
  badType.replace(badType.find("enn_Z_"), 6, "enn_Q_");
  EXPECT_EQ(err("enn_activatorType( ebs_String stringA ): invalid string 'enn_Q_ACTIVATOR'"),
            errorOf([&] { readFrom(fromOld, badType); }));
  std::string newer = text;
  newer.replace(newer.find("1.01"), 4, "1.02");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(fromOld, newer); }));

  EXPECT_EQ(err("ebs_Object& enn_MlpNode::operator=( const ebs_Object& objectA ): cannot convert class "
                "'enn_TrainParam&' into 'enn_MlpNode&'"),
            errorOf([&] { static_cast<ebs_Object&>(back) = enn_TrainParam(); }));
}

TEST_F(MlpNode, PaintDrawsBarsInsideTheBox) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  enn_MlpNode node = nodeOf({3.0f, -4.0f}, 10.0f);
  node.paint(graphics, 0, 0, 66, 100);
  // Weights normalised (0.6, -0.8), threshold * 0.1 = 1: zero line at 50,
  // step 20, bars 15 wide.
  ASSERT_GE(recording.calls.size(), 4u);
  EXPECT_EQ("setColor 255 255 255", recording.calls[0]);
  EXPECT_EQ("drawRect 0 0 66 100", recording.calls[1]);
  EXPECT_EQ("drawRect 1 1 64 98", recording.calls[2]);
  EXPECT_EQ("drawLine 0 50 66 50", recording.calls[3]);
  // The bars start at 4, 24 and 44, each drawn as 15 vertical lines: calls 5 to 19 and 20 to 34
  // for the weights, the colour change at 35, then calls 36 to 50 for the threshold, which makes
  // 51.
  EXPECT_EQ("drawLine 4 0 4 50", recording.calls[5]);     // 50 - 60 clamped to the top
  EXPECT_EQ("drawLine 24 100 24 50", recording.calls[20]);  // 50 + 80 clamped to the bottom
  EXPECT_EQ("setColor 255 0 0", recording.calls[35]);
  EXPECT_EQ("drawLine 44 0 44 50", recording.calls[36]);
  EXPECT_EQ(51u, recording.calls.size());
}

}  // namespace
