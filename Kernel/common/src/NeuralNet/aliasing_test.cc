// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include <functional>

#include "Kernel/common/src/NeuralNet/boosted.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/NeuralNet/fastmlpnet.h"
#include "Kernel/common/src/NeuralNet/mlpnet.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"

namespace {

class NeuralNetAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { enn_init(); }
};

TEST_F(NeuralNetAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"enn_AdaBoostParam.seedNetE",
       [] { return fa_test::takesFromOwnRef<enn_AdaBoostParam>([](enn_AdaBoostParam& o) -> ebs_ObjectRef& { return o.seedNetE; }); }},
  });
}

// Two equal nets of 2 inputs, 3 hidden and 2 outputs from a fixed seed.
enn_MlpNet twoLayers() {
  enn_MlpNet net;
  net.inNodes(2);
  net.addLayer(3);
  net.addLayer(2);
  net.randomize(7);
  return net;
}

bool sameValues(const ebs_FloatArr& aA, const ebs_FloatArr& bA) {
  if (aA.size() != bA.size()) return false;
  for (int32 i = 0; i < aA.size(); ++i) {
    if (aA[i] != bA[i]) return false;
  }
  return true;
}

// Equal weights, to the bit.
bool sameWeights(const enn_MlpNet& aA, const enn_MlpNet& bA) {
  return fa_test::formOf(aA, esm_IO_BINARY) == fa_test::formOf(bA, esm_IO_BINARY);
}

// Inputs that are arrays the net itself writes: its outputs (what recall
// answered) or its error arrays (what adapt answered). Unmended, each was
// overwritten while it was still read (a square layer recalled on its own
// outputs read each new output as the next node's input; a reference that
// was the net's output equalled the outputs once recall ran, so nothing
// was learned; training again from a classifier's own sample weights
// answered the error with the final ones). Each must do what the same call
// does with a copy, on a twin.
TEST_F(NeuralNetAliasing, TakeInputTheyWrite) {
  const enn_MlpLearnParam learning(0.5f, 0.0f, 0.0f);
  const ebs_FloatArr x = enn_test::values({0.3f, -1.0f});
  const ebs_FloatArr y = enn_test::values({1.0f, 0.5f});
  struct Row {
    const char* name;
    std::function<bool()> holds;
  };
  const Row rows[] = {
      {"enn_MlpLayer::recall of its outputs", [] {
         enn_MlpLayer layer, twin;
         for (enn_MlpLayer* l : {&layer, &twin}) {
           l->inNodes(3);
           l->outNodes(3);
         }
         const ebs_FloatArr first = twin.recall(enn_test::values({0.3f, -1.0f, 2.0f}));
         return sameValues(layer.recall(layer.recall(enn_test::values({0.3f, -1.0f, 2.0f}))), twin.recall(first));
       }},
      {"enn_MlpLayer::adapt of its error array", [&] {
         enn_MlpLayer layer, twin;
         for (enn_MlpLayer* l : {&layer, &twin}) {
           l->inNodes(2);
           l->outNodes(2);
           l->randomize(3);
           l->recall(y);
           l->adapt(y, x, learning);
         }
         const ebs_FloatArr error = twin.errorArrE;
         return sameValues(layer.adapt(layer.errorArrE, layer.errorArrE, learning), twin.adapt(error, error, learning));
       }},
      {"enn_MlpNet::learn towards its outputs", [&] {
         enn_MlpNet net = twoLayers(), twin = twoLayers();
         const ebs_FloatArr target = twin.recall(y);
         net.learn(x, net.recall(y), learning);
         twin.learn(x, target, learning);
         return sameWeights(net, twin);
       }},
      {"enn_MlpNet::learn from its outputs", [&] {
         enn_MlpNet net = twoLayers(), twin = twoLayers();
         const ebs_FloatArr input = twin.recall(y);
         net.learn(net.recall(y), x, learning);
         twin.learn(input, x, learning);
         return sameWeights(net, twin);
       }},
      {"enn_MlpNet::learn of one activity from its output", [&] {
         auto oneOutput = [] {
           enn_MlpNet n;
           n.inNodes(1);
           n.addLayer(2);
           n.addLayer(1);
           n.randomize(7);
           return n;
         };
         enn_MlpNet net = oneOutput(), twin = oneOutput();
         const ebs_FloatArr input = twin.recall(enn_test::values({0.5f}));
         net.learn(net.recall(enn_test::values({0.5f})), 0.9f, learning);
         twin.learn(input, 0.9f, learning);
         return sameWeights(net, twin);
       }},
      {"enn_MlpNet::adapt of a layer's error array", [&] {
         auto square = [] {
           enn_MlpNet n;
           n.inNodes(2);
           n.addLayer(2);
           n.addLayer(2);
           n.randomize(7);
           return n;
         };
         enn_MlpNet net = square(), twin = square();
         for (enn_MlpNet* n : {&net, &twin}) {
           n->recall(x);
           n->adapt(x, y, learning);
           n->recall(n->layer(1).errorArrE);
         }
         const ebs_FloatArr input = twin.layer(1).errorArrE;
         net.adapt(net.layer(1).errorArrE, y, learning);
         twin.adapt(input, y, learning);
         return sameWeights(net, twin);
       }},
      {"enn_FastMlpNet::recall of its hidden outputs", [] {
         enn_MlpNet square;
         square.inNodes(2);
         square.addLayer(2);
         square.addLayer(2);
         square.randomize(7);
         enn_FastMlpNet net(square), twin(square);
         net.recall(enn_test::values({0.3f, -1.0f}));
         twin.recall(enn_test::values({0.3f, -1.0f}));
         const ebs_FloatArr hidden = twin.hiddenArrE;
         return sameValues(net.recall(net.hiddenArrE), twin.recall(hidden));
       }},
      {"enn_BoostedClassifier::batchLearn from its sample and net weights", [] {
         enn_MlpNet sign;
         sign.inNodes(1);
         sign.addLayer(1).init();
         sign.addLayer(1).init();
         sign.layer(0).nodeArrE[0].weightArrE[0] = 10.0f;
         sign.layer(1).nodeArrE[0].weightArrE[0] = 10.0f;
         sign.layer(1).nodeArrE[0].thresholdE = 5.0f;
         enn_AdaBoostParam param;
         param.maxClassifiersE = 1;
         param.seedNetE.assign(sign);
         param.seedLearnParamE.assign(enn_MlpLearnParam(0.0f, 0.0f, 0.0f));
         ebs_FloatArrArr in;
         in.size(4);
         for (int32 j = 0; j < 4; ++j) in[j] = enn_test::values({j < 2 ? 1.0f : -1.0f});
         const ebs_FloatArr ref = enn_test::values({0.9f, 0.1f, 0.1f, 0.1f});
         const ebs_FloatArr quarter = enn_test::values({0.25f, 0.25f, 0.25f, 0.25f});
         enn_BoostedClassifier classifier;
         classifier.sampleWeightArrE = quarter;
         classifier.weightArrE = quarter;
         const float fromSamples = classifier.batchLearn(in, ref, classifier.sampleWeightArrE, param);
         classifier.weightArrE = quarter;
         float fromNets = -1.0f;
         const std::string error = fa_test::errorOf([&] { fromNets = classifier.batchLearn(in, ref, classifier.weightArrE, param); });
         return fromSamples == 0.25f && error == "(no error)" && fromNets == 0.25f;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool holds = false;
    EXPECT_EQ(fa_test::errorOf([&] { holds = row.holds(); }), "(no error)");
    EXPECT_TRUE(holds);
  }
}

}  // namespace
