// The fast perceptron: its layout, the shared activation at the listed
// points, conversion both ways against the layered net (same bits), its
// stored form and the stored layered net it also reads, and its refusals.
#include "Kernel/common/src/NeuralNet/fastmlpnet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"

namespace {

using enn_test::err;
using enn_test::errorOf;
using enn_test::formOf;
using enn_test::readFrom;
using enn_test::values;

class FastMlpNet : public enn_test::NeuralNetTest {};

// Two layers is the depth the fast net converts, so this is the usual source net; tests that need
// another depth add layers to the result or build their own net.
enn_MlpNet layered(int32 inA, int32 hiddenA, int32 outA, int32 seedA) {
  enn_MlpNet net;
  net.inNodes(inA);
  net.addLayer(hiddenA);
  net.addLayer(outA);
  net.randomize(seedA);
  return net;
}

// Stricter than ==: memcmp tells 0.0 from -0.0 and accepts a NaN only with the same bits. The
// sizes are compared first, so neither array is read past its end, and two empty arrays count as
// equal without their data pointers being used.
bool sameBits(const ebs_FloatArr& aA, const ebs_FloatArr& bA) {
  return aA.size() == bA.size() && (aA.size() == 0 || std::memcmp(aA.data, bA.data, 4 * aA.size()) == 0);
}

TEST_F(FastMlpNet, LayoutAndActivation) {
  enn_FastMlpNet fast(layered(2, 3, 1, 1));
  // Each node takes one weight per input plus its threshold: 3 * (2 + 1) for the hidden nodes and
  // 1 * (3 + 1) for the output, 9 + 4 = 13.
  EXPECT_EQ(13, fast.weightArrE.size());
  EXPECT_EQ(13, enn_fastWeightCount(2, 3, 1));
  // One input into one hidden node of weight 1, threshold 0: the hidden
  // output is the table at the input.
  enn_MlpNet one = layered(1, 1, 1, 1);
  one.layer(0).nodeArrE[0].weightArrE[0] = 1.0f;
  one.layer(0).nodeArrE[0].thresholdE = 0.0f;
  fast = one;
  struct Row {
    float x, expected, tolerance;
  };
  // A tolerance of 0 makes EXPECT_NEAR an exact comparison, used for 0.5 and for the two constants
  // outside the table. The step at the upper end is real: just below 10 the answer is about
  // 0.99995, from 10 on it is 0.99999.
  const Row rows[] = {{0.0f, 0.5f, 0},       {9.99999f, 0.999954f, 1e-6f}, {10.0f, 0.99999f, 0},
                      {-10.0f, 4.54e-05f, 1e-7f}, {-10.5f, 1e-05f, 0},      {40000.0f, 0.99999f, 0},
                      {-40000.0f, 1e-05f, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    fast.recall(values({row.x}));
    EXPECT_NEAR(row.expected, fast.hiddenArrE[0], row.tolerance);
  }
  // A net that was never given weights answers an empty array instead of throwing.
  enn_FastMlpNet empty;
  EXPECT_EQ(0, empty.recall(values({})).size());
}

TEST_F(FastMlpNet, ConversionBothWaysKeepsTheBits) {
  enn_MlpNet net = layered(5, 9, 3, 4711);
  enn_FastMlpNet fast(net);
  // A fixed start makes the 50 inputs the same in every run, so a failing trial can be repeated.
  int32 state = 99;
  for (int trial = 0; trial < 50; ++trial) {
    ebs_FloatArr in;
    in.size(5);
    for (int32 i = 0; i < 5; ++i) {
      state = ebs_nextRandom(state);
      // Maps a non-negative state to -10.00 up to 10.00 in steps of 0.01: 2500 leaves 499, which
      // becomes -501 and then -5.01.
      in[i] = static_cast<float>(state % 2001 - 1000) / 100.0f;
    }
    ebs_FloatArr a = net.recall(in);
    // Bits rather than near values: summing the weights in another order than the layered net
    // could already round differently and fail here.
    ASSERT_TRUE(sameBits(a, fast.recall(in))) << trial;
    // With three outputs, activity answers the first one.
    EXPECT_EQ(a[0], fast.activity(in));
  }
  // Going out to layers and back compares the weight arrays themselves, so a weight or threshold
  // lost or swapped shows even where the outputs would hardly change.
  enn_MlpNet back(fast);
  enn_FastMlpNet again;
  again = back;
  EXPECT_TRUE(sameBits(fast.weightArrE, again.weightArrE));
  // The export replaces whatever layers the target had.
  enn_MlpNet four = layered(2, 2, 2, 1);
  four.addLayer(2);
  four.addLayer(1);
  // The cast selects the assignment that takes any ebs_Object. The target goes from four layers
  // and 2 inputs to the source's two layers and 5 inputs.
  static_cast<ebs_Object&>(four) = fast;
  EXPECT_EQ(2, four.layers());
  EXPECT_EQ(5, four.inNodes());
}

TEST_F(FastMlpNet, Refusals) {
  enn_FastMlpNet fast(layered(2, 3, 1, 1));
  // Kept to show after the refused conversions that none of them touched the target's weights.
  ebs_FloatArr before = fast.weightArrE;
  // One layer too few and one too many.
  for (int32 layers : {1, 3}) {
    enn_MlpNet net;
    net.inNodes(2);
    for (int32 i = 0; i < layers; ++i) net.addLayer(2);
    net.randomize(1);
    EXPECT_EQ(err("enn_FastMlpNet& enn_FastMlpNet::operator=( const enn_MlpNet& mlpNetA ): cannot copy from network "
                  "with '" + std::to_string(layers) + "' layers (exactly 2 layers are required)"),
              errorOf([&] { fast = net; }));
  }
  // The depth is right here, but without randomize nothing has created the nodes whose weights
  // would be copied.
  enn_MlpNet prenatal;
  prenatal.inNodes(2);
  prenatal.addLayer(2);
  prenatal.addLayer(1);
  EXPECT_NE("(no error)", errorOf([&] { fast = prenatal; }));
  EXPECT_TRUE(sameBits(before, fast.weightArrE));

  ebs_FloatArr in = values({1, 2});
  // The whole message is compared, so its punctuation counts: this one has no colon before "this
  // network", the one for a float reference has.
  EXPECT_EQ(err("enn_FastMlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const enn_LearnParam& "
                "learnParamA )this network cannot be trained"),
            errorOf([&] { fast.learn(in, in, enn_MlpLearnParam()); }));
  EXPECT_EQ(err("enn_FastMlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& "
                "learnParamA ): this network cannot be trained"),
            errorOf([&] { fast.learn(in, 1.0f, enn_MlpLearnParam()); }));
  ebs_FloatArrArr samples;
  samples.size(1);
  samples[0] = in;
  EXPECT_NE(std::string::npos,
            errorOf([&] { fast.batchLearn(samples, values({1}), enn_MlpLearnParam()); })
                .find("Function is not available in enn_FastMlpNet"));
  // One value for a net of 2 inputs, then an object that is no input array at all.
  EXPECT_NE("(no error)", errorOf([&] { fast.recall(values({1})); }));
  EXPECT_NE("(no error)", errorOf([&] { fast.recall(enn_TrainParam()); }));
  EXPECT_EQ(err("ebs_Object& enn_FastMlpNet::operator=( const ebs_Object& objectA ): cannot convert class "
                "'enn_TrainParam&' into 'enn_FastMlpNet&'"),
            errorOf([&] { static_cast<ebs_Object&>(fast) = enn_TrainParam(); }));

  enn_FastMlpNetPtr ptr;
  ebs_ObjectPtr mlp;
  mlp.adopt(new enn_MlpNet);
  EXPECT_EQ(err("enn_FastMlpNetPtr& enn_FastMlpNetPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
                "class 'enn_MlpNet*' to 'enn_FastMlpNet*'"),
            errorOf([&] { ptr = mlp; }));
  // adopt takes over the new object's first reference and ptr adds the second. A count of 1 would
  // mean that ptr had not come to share the object.
  ebs_ObjectPtr shared;
  shared.adopt(new enn_FastMlpNet);
  ptr = shared;
  EXPECT_EQ(2, shared->refCount);
}

TEST_F(FastMlpNet, StoredForms) {
  enn_MlpNet net = layered(2, 3, 1, 8);
  enn_FastMlpNet fast(net);
  std::string text = formOf(fast);
  // A find result of 0 pins only the start of the form; the weights after it are checked by
  // reading them back.
  EXPECT_EQ(0u, text.find("enn_FastMlpNet 1.01\nenn_FastMlpNet version = 1.00 \nin nodes =     2\nhidden nodes = 3\n"
                          "out nodes =    1\nweight arr =   ebs_FloatArr"))
      << text;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // Text keeps the six digits of "%g"; binary every bit.
    enn_FastMlpNet back;
    readFrom(back, formOf(fast, type), type);
    ASSERT_EQ(13, back.weightArrE.size());
    // Six digits round a weight of magnitude below 10 by at most 0.000005: 1.234567 is stored as
    // 1.23457.
    for (int32 i = 0; i < 13; ++i) EXPECT_NEAR(fast.weightArrE[i], back.weightArrE[i], 1e-5f);
    if (type == esm_IO_BINARY) {
      EXPECT_TRUE(sameBits(fast.weightArrE, back.weightArrE));
    }
    // Reading must also size the two working arrays, because recall writes into them.
    EXPECT_EQ(3, back.hiddenArrE.size());
    EXPECT_EQ(1, back.outArrE.size());
    // A stored layered net is read and converted.
    enn_FastMlpNet converted;
    readFrom(converted, formOf(net, type), type);
    // Compared with back and not with fast, so that in text both sides have been through the same
    // rounding.
    EXPECT_EQ(formOf(back, type), formOf(converted, type));
  }
  enn_FastMlpNet target;
  EXPECT_EQ(err("esm_InStream& enn_FastMlpNet::read( esm_InStream& inA ): cannot read object 'enn_MlpLayer'"),
            errorOf([&] { readFrom(target, formOf(net.layer(0))); }));
  std::string wrongCount = text;
  // The count is replaced in place, 16 characters by 16. Four hidden nodes need 4 * (2 + 1) + 1 *
  // (4 + 1) = 17 weights, more than the 13 stored.
  wrongCount.replace(wrongCount.find("hidden nodes = 3"), 16, "hidden nodes = 4");
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(target, wrongCount); }).find("counts 2, 4, 1 need 17 weights, the array holds 13"));
  EXPECT_EQ(0, target.outNodes());
  // Counts that need fewer weights than stored take the array as it is:
  // recall walks the rows it needs, the tail stays unread.
  std::string fewerHidden = text;
  // Two hidden nodes need 2 * (2 + 1) + 1 * (2 + 1) = 9 of the 13 weights, so the last 4 are the
  // unread tail.
  fewerHidden.replace(fewerHidden.find("hidden nodes = 3"), 16, "hidden nodes = 2");
  enn_FastMlpNet shorter;
  ASSERT_EQ("(no error)", errorOf([&] { readFrom(shorter, fewerHidden); }));
  EXPECT_EQ(13, shorter.weightArrE.size());
  EXPECT_EQ(2, shorter.hiddenArrE.size());
  ebs_FloatArr in = values({0.25f, -0.5f});
  enn_MlpNet expected;
  // The layered export serves as the reference: it has to take its weights from the same 9 places
  // that recall uses.
  shorter.exportTo(expected);
  EXPECT_EQ(1, shorter.recall(in).size());
  EXPECT_NEAR(expected.recall(in)[0], shorter.recall(in)[0], 1e-6f);
  EXPECT_NE(std::string::npos, formOf(shorter).find("hidden nodes = 2"));
  std::string negative = text;
  negative.replace(negative.find("in nodes =     2"), 16, "in nodes =     -2");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(target, negative); }));
  // The writer refuses what the reader refuses: counts the weight array
  // does not hold, negative counts.
  struct Counts {
    int32 in, hidden, out;
    const char* error;
  };
  // A negative count is reported as needing -1 weights, not as the plain sum, which would be 3 *
  // (-2 + 1) + 1 * (3 + 1) = 1. The last row needs only 9 weights and has to be written without an
  // error.
  const Counts counts[] = {
      {2, 4, 1, "counts 2, 4, 1 need 17 weights, the array holds 13"},
      {-2, 3, 1, "counts -2, 3, 1 need -1 weights, the array holds 13"},
      {2, 2, 1, nullptr},
  };
  for (const Counts& c : counts) {
    SCOPED_TRACE(c.hidden);
    // A fresh copy for each row. Setting the counts directly leaves the 13 weights as they are,
    // which is how counts and array come to disagree.
    enn_FastMlpNet changed = fast;
    changed.inNodesE = c.in;
    changed.hiddenNodesE = c.hidden;
    changed.outNodesE = c.out;
    const std::string written = errorOf([&] { formOf(changed); });
    if (c.error == nullptr) {
      EXPECT_EQ("(no error)", written);
      continue;
    }
    EXPECT_EQ(err(std::string("esm_OutStream& enn_FastMlpNet::write( esm_OutStream& outA ) const: ") + c.error),
              written);
  }
  // A form cut inside its weight array is refused and leaves an empty net:
  // with the counts read and the arrays short of them, recalling the partly
  // read net (a pointer's load keeps it) wrote past the working arrays.
  enn_FastMlpNet cut;
  // The key has 12 characters, so 8 more are kept: three blanks and "ebs_F". The form ends inside
  // the array's class name, after all three counts have been read.
  std::string cutText = text.substr(0, text.find("weight arr =") + 20);
  EXPECT_NE("(no error)", errorOf([&] { readFrom(cut, cutText); }));
  EXPECT_EQ(0, cut.outNodes());
  EXPECT_EQ(0, cut.recall(values({0.25f, -0.5f})).size());
}

}  // namespace
