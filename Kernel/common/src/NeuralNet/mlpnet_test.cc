// The perceptron layer and net: prenatal layers and their fixed-seed nodes,
// size and state refusals, stored forms and the reader's bounds, learning
// (single samples, batches, XOR from a fixed seed), assignment and painting.
#include "Kernel/common/src/NeuralNet/mlpnet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"

namespace {

using enn_test::err;
using enn_test::errorOf;
using enn_test::formOf;
using enn_test::readFrom;
using enn_test::values;

class MlpNet : public enn_test::NeuralNetTest {};

// The binary head of a layer: class tag, version 1.02 and the three counts.
void writeLayerHead(esm_OutMemStream& outA, int32 inA, int32 outNodesA, int32 nodesA) {
  enn_MlpLayer().enn_Layer::write(outA);
  outA.write(int32(102));
  outA.write(inA);
  outA.write(outNodesA);
  outA.write(nodesA);
}

enn_MlpLayer layerOf(int32 inA, int32 outA) {
  enn_MlpLayer layer;
  layer.inNodes(inA);
  layer.outNodes(outA);
  return layer;
}

TEST_F(MlpNet, LayerCountsAndFixedSeed) {
  enn_MlpLayer layer;
  layer.inNodes(0);  // same value: nothing, even 0
  for (int32 bad : {0, -3}) {
    enn_MlpLayer sized = layerOf(2, 2);
    EXPECT_EQ(err("void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '" + std::to_string(bad) +
                  "' need to be larger than zero"),
              errorOf([&] { sized.inNodes(bad); }));
    EXPECT_EQ(err("void enn_MlpLayer::outNodes( int32 outNodesA ): outNodesA = '" + std::to_string(bad) +
                  "' need to be larger than zero"),
              errorOf([&] { sized.outNodes(bad); }));
    EXPECT_EQ(2, sized.inNodes());
    EXPECT_EQ(2, sized.outNodes());
  }
  // Outputs x (inputs + 1) is bounded by enn_kMaxLayerWeights, by both
  // setters; the layer keeps its counts.
  enn_MlpLayer widest = layerOf(1023, 1024);
  EXPECT_EQ(1 << 20, enn_kMaxLayerWeights);
  EXPECT_EQ(err("void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '1024' with outNodesE = '1024' exceeds "
                "the 1048576 weights a layer may hold"),
            errorOf([&] { widest.inNodes(1024); }));
  EXPECT_EQ(err("void enn_MlpLayer::outNodes( int32 outNodesA ): outNodesA = '1025' with inNodesE = '1023' exceeds "
                "the 1048576 weights a layer may hold"),
            errorOf([&] { widest.outNodes(1025); }));
  EXPECT_EQ(1023, widest.inNodes());
  EXPECT_EQ(1024, widest.outNodes());
  EXPECT_NE("(no error)", errorOf([] { layerOf(0, 0).outNodes(enn_kMaxLayerWeights + 1); }));
  enn_MlpLayer a = layerOf(3, 2);
  enn_MlpLayer b = layerOf(3, 2);
  ebs_FloatArr in = values({0.5f, -1.0f, 2.0f});
  ebs_FloatArr outA = a.recall(in);
  EXPECT_TRUE(outA == b.recall(in));
  ASSERT_EQ(2, a.nodeArrE.size());
  EXPECT_TRUE(a.nodeArrE[0].weightArrE ==
              values({-0.797027587890625f, -0.277618408203125f, 0.730255126953125f}));
  EXPECT_EQ(0.0f, a.nodeArrE[0].thresholdE);
  EXPECT_EQ(err("const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA ) const:size inArrA '4' "
                "differs from inNodesE '3'"),
            errorOf([&] { a.recall(values({1, 2, 3, 4})); }));
  enn_MlpLayer prenatal = layerOf(3, 2);
  const std::string adaptSig =
      "enn_MlpLayer::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, float learnFactorA, float "
      "decayFactorA, float momentumFactorA ):";
  EXPECT_EQ(err(adaptSig + "network has not been initialized yet"),
            errorOf([&] { prenatal.adapt(in, values({0, 0}), enn_MlpLearnParam()); }));
  EXPECT_EQ(err(adaptSig + "inArrA.size() '2' != inNodesE '3'"),
            errorOf([&] { a.adapt(values({1, 2}), values({0, 0}), enn_MlpLearnParam()); }));
  EXPECT_EQ(err(adaptSig + "bpArrA.size() '1' < outNodesE '2'"),
            errorOf([&] { a.adapt(in, values({0}), enn_MlpLearnParam()); }));
  // Adapt answers sum_k w_ki delta_k with the weights from before the sample.
  float y0 = a.outArrE[0];
  float delta0 = static_cast<float>(static_cast<double>(1.0f * y0) * (1.0 - static_cast<double>(y0)));
  float w00 = a.nodeArrE[0].weightArrE[0];
  const ebs_FloatArr& error = a.adapt(in, values({1.0f, 0.0f}), enn_MlpLearnParam());
  EXPECT_EQ(0.0f + w00 * delta0, error[0]);
  EXPECT_NE(w00, a.nodeArrE[0].weightArrE[0]);
}

// A refused addLayer leaves the net as it was: the layer appended before its
// counts were refused stayed at the end with 0 outputs, and the net then
// refused every recall ("no output nodes").
TEST_F(MlpNet, RefusedAddLayerLeavesTheNet) {
  struct Row {
    const char* name;
    int32 netIn;  // the net's input count (no layer when 0 outputs below)
    int32 firstOut;
    std::function<void(enn_MlpNet&)> add;
  };
  const Row rows[] = {
      {"negative outputs", 2, 3, [](enn_MlpNet& netA) { netA.addLayer(-1); }},
      {"outputs past the layer bound", 2, 3, [](enn_MlpNet& netA) { netA.addLayer(2000000); }},
      {"a copy past the layer bound", 1, 1100, [](enn_MlpNet& netA) { netA.addLayer(layerOf(1023, 1024)); }},
      {"a first layer for a negative input count", -3, 0, [](enn_MlpNet& netA) { netA.addLayer(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    enn_MlpNet net;
    if (row.firstOut > 0) {
      net.inNodes(row.netIn);
      net.addLayer(row.firstOut);
    } else {
      net.inNodes(row.netIn);
    }
    const std::string before = formOf(net, esm_IO_BINARY);
    EXPECT_NE("(no error)", errorOf([&] { row.add(net); }));
    EXPECT_EQ(before, formOf(net, esm_IO_BINARY));
    if (row.firstOut > 0) {
      ebs_FloatArr in;
      in.size(row.netIn);
      for (int32 i = 0; i < in.size(); ++i) in[i] = 0.5f;
      int32 outputs = 0;
      EXPECT_EQ("(no error)", errorOf([&] { outputs = net.recall(in).size(); }));
      EXPECT_EQ(row.firstOut, outputs);
    }
  }
}

TEST_F(MlpNet, LayerStoredForms) {
  enn_MlpLayer prenatal = layerOf(3, 2);
  std::string text = formOf(prenatal);
  EXPECT_EQ("enn_MlpLayer 1.02  innodes = 3 outnodes = 2 prenatal\n", text);
  enn_MlpLayer back;
  readFrom(back, text);
  EXPECT_EQ(3, back.inNodes());
  EXPECT_EQ(2, back.outNodes());
  EXPECT_EQ(0, back.nodeArrE.size());

  enn_MlpLayer full = layerOf(2, 2);
  full.randomize(7);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    enn_MlpLayer copy;
    readFrom(copy, formOf(full, type), type);
    ASSERT_EQ(2, copy.nodeArrE.size());
    EXPECT_TRUE(copy.nodeArrE[1].weightArrE == full.nodeArrE[1].weightArrE);
  }
  // 1.01 carried an activator type after the output count.
  enn_MlpLayer old;
  readFrom(old, "enn_MlpLayer 1.01 innodes = 3 outnodes = 2 activator type = enn_S_ACTIVATOR prenatal\n");
  EXPECT_EQ(2, old.outNodes());

  const std::string readSig = "esm_InStream& enn_MlpLayer::read( esm_InStream& inA )";
  std::string fullText = formOf(full);
  struct Hostile {
    const char* name;
    std::string text;
  };
  std::string oneWeight = fullText;
  oneWeight.replace(oneWeight.find("innodes = 2"), 11, "innodes = 3");
  const Hostile hostile[] = {
      {"more nodes than bytes", "enn_MlpLayer 1.02 innodes = 1 outnodes = 2000000000\nnode 0:"},
      {"weights short of the input count", oneWeight},
      // Without nodes the counts would be taken and the first recall would
      // make 2e9 nodes.
      {"prenatal counts beyond the layer bound", "enn_MlpLayer 1.02  innodes = 3 outnodes = 2000000000 prenatal\n"},
      {"prenatal inputs beyond the layer bound", "enn_MlpLayer 1.02  innodes = 1048576 outnodes = 1 prenatal\n"},
  };
  for (const Hostile& row : hostile) {
    SCOPED_TRACE(row.name);
    enn_MlpLayer target;
    std::string error = errorOf([&] { readFrom(target, row.text); });
    EXPECT_NE(std::string::npos, error.find(readSig)) << error;
    EXPECT_TRUE(target.nodeArrE.size() == 0 || target.nodeArrE.size() == target.outNodes());
  }
  // A form cut inside a node is refused and leaves a prenatal layer: the
  // nodes made for the output count but the outputs' array left as it was,
  // recall wrote past that array.
  enn_MlpLayer cut;
  EXPECT_NE("(no error)", errorOf([&] { readFrom(cut, fullText.substr(0, fullText.find("node 1:") + 10)); }));
  EXPECT_EQ(0, cut.nodeArrE.size());
  EXPECT_TRUE(cut.recall(values({0.5f, -1})) == layerOf(2, 2).recall(values({0.5f, -1})));
  // Reading a prenatal form into a layer that has nodes leaves it prenatal:
  // the old nodes, kept with their weights, recalled for the new counts and
  // were written back in a form whose weights did not match its input count.
  enn_MlpLayer reused = full;
  readFrom(reused, "enn_MlpLayer 1.02  innodes = 3 outnodes = 2 prenatal\n");
  EXPECT_EQ(0, reused.nodeArrE.size());
  EXPECT_EQ("enn_MlpLayer 1.02  innodes = 3 outnodes = 2 prenatal\n", formOf(reused));
  // Negative counts are taken as stored: no input matches them, and the
  // stored form keeps them.
  const char negativeText[] = "enn_MlpLayer 1.02  innodes = -1 outnodes = -2 prenatal\n";
  enn_MlpLayer negative;
  ASSERT_EQ("(no error)", errorOf([&] { readFrom(negative, negativeText); }));
  EXPECT_EQ(-1, negative.inNodes());
  EXPECT_EQ(-2, negative.outNodes());
  EXPECT_EQ(negativeText, formOf(negative));
  EXPECT_EQ(err("const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA ) const:size inArrA '0' "
                "differs from inNodesE '-1'"),
            errorOf([&] { negative.recall(ebs_FloatArr()); }));
  // Binary: a node count that is neither 0 nor the output count is taken as
  // stored; recall then gives the layer its output count of fixed-seed
  // nodes, as it does for a prenatal one.
  for (int32 stored : {1, 3}) {
    SCOPED_TRACE(stored);
    esm_OutMemStream out(esm_IO_BINARY);
    writeLayerHead(out, 2, 2, stored);
    for (int32 k = 0; k < stored; ++k) full.nodeArrE[k % 2].write(out);
    std::string bytes = fa_test::bytesOf(out);
    enn_MlpLayer target;
    ASSERT_EQ("(no error)", errorOf([&] { readFrom(target, bytes, esm_IO_BINARY); }));
    EXPECT_EQ(stored, target.nodeArrE.size());
    EXPECT_TRUE(target.recall(values({0.5f, -1})) == layerOf(2, 2).recall(values({0.5f, -1})));
    EXPECT_EQ(2, target.nodeArrE.size());
  }

  // The writer refuses what the reader refuses: nodes that are not the
  // output count, a node whose weights are not the input count.
  enn_MlpLayer resized = full;
  resized.nodeArrE[1].inNodes(3);
  EXPECT_EQ(err("esm_OutStream& enn_MlpLayer::write( esm_OutStream& outA ) const: node 1 has 3 weights, not the "
                "input count 2"),
            errorOf([&] { formOf(resized); }));
  full.nodeArrE.size(1);
  EXPECT_EQ(err("esm_OutStream& enn_MlpLayer::write( esm_OutStream& outA ) const: nodeArrE.size() '1' != outNodesE "
                "'2'"),
            errorOf([&] { formOf(full); }));
}

const char kPrenatalNet[] =
    "enn_MlpNet 1.01\n1.01\ninnodes = 3\nlayer 0: prenatal 2 nodes \nlayer 1: prenatal 1 nodes \nend_of_list\n";

TEST_F(MlpNet, PrenatalNetRecallsWithFixedSeed) {
  enn_MlpNet a, b;
  readFrom(a, kPrenatalNet);
  readFrom(b, kPrenatalNet);
  EXPECT_EQ(kPrenatalNet, formOf(a));
  ebs_FloatArr in = values({0.25f, -0.5f, 1.0f});
  ebs_FloatArr out = a.recall(in);
  ASSERT_EQ(1, out.size());
  EXPECT_TRUE(out == b.recall(in));
  EXPECT_EQ(out[0], a.activity(in));
  // Binary keeps the prenatal layers as layers without nodes.
  enn_MlpNet c, d;
  readFrom(c, kPrenatalNet);
  readFrom(d, formOf(c, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(kPrenatalNet, formOf(d));
  // Full forms round trip the weights.
  enn_MlpNet full;
  readFrom(full, formOf(a));
  EXPECT_TRUE(full.recall(in) == out);
  enn_MlpNet fullBinary;
  readFrom(fullBinary, formOf(a, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(fullBinary.recall(in) == out);
  EXPECT_TRUE(full == static_cast<const ebs_Object&>(enn_MlpNet()));
}

TEST_F(MlpNet, RecallAndLearnRefusals) {
  const std::string recallSig = "const ebs_FloatArr& enn_MlpNet::recall( const ebs_Object& inObjA ) const: ";
  enn_MlpNet empty;
  ebs_FloatArr in = values({1, 2});
  EXPECT_EQ(err(recallSig + "network has no layers"), errorOf([&] { empty.recall(in); }));
  EXPECT_EQ(err(recallSig + "network has no layers"), errorOf([&] { empty.learn(in, in, enn_MlpLearnParam()); }));
  EXPECT_EQ(err(recallSig + "network has no layers"), errorOf([&] { empty.learn(in, 1.0f, enn_MlpLearnParam()); }));
  EXPECT_EQ(err("int32 enn_MlpNet::randomize( int32 rValA ): network has no layers"),
            errorOf([&] { empty.randomize(1); }));
  enn_MlpNet net;
  net.addLayer(3);
  net.addLayer();
  EXPECT_EQ(err(recallSig + "network no output nodes specified (probalby untrained)"),
            errorOf([&] { net.recall(in); }));
  EXPECT_EQ(err("int32 enn_MlpNet::randomize( int32 rValA ): network has no output nodes specified"),
            errorOf([&] { net.randomize(1); }));
  // learn sets the output count from the first reference.
  const ebs_FloatArr& before = net.learn(in, values({1, 0}), enn_MlpLearnParam(0.5f, 0, 0));
  EXPECT_EQ(2, net.outNodes());
  EXPECT_EQ(2, net.inNodes());  // adopted from the input
  ebs_FloatArr kept = before;
  EXPECT_FALSE(kept == net.recall(in));
  EXPECT_EQ(err("const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA ) const:size inArrA '3' "
                "differs from inNodesE '2'"),
            errorOf([&] { net.recall(values({1, 2, 3})); }));
  enn_TrainParam notAnArray;
  EXPECT_EQ(err(recallSig + "inObjA 'enn_TrainParam' mut be ebs_FloatArr"), errorOf([&] { net.recall(notAnArray); }));
  EXPECT_EQ(err("enn_MlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const enn_LearnParam& "
                "learnParamA )refArrA.size() = '3' differs from number of output nodes 2"),
            errorOf([&] { net.learn(in, values({1, 0, 1}), enn_MlpLearnParam()); }));
  EXPECT_EQ(err("enn_MlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& learnParamA "
                "): number of output nodes '2' is not 1"),
            errorOf([&] { net.learn(in, 1.0f, enn_MlpLearnParam()); }));
  enn_LearnParam base;
  ebs_FloatArr weights = net.layer(0).nodeArrE[0].weightArrE;
  EXPECT_EQ(err("enn_MlpNet::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, const enn_LearnParam& "
                "learnParamA ): learnParamA 'enn_LearnParam' is of wrong type"),
            errorOf([&] { net.adapt(in, values({0, 0}), base); }));
  EXPECT_EQ(err("enn_MlpNet::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, const enn_LearnParam& "
                "learnParamA ): bpArrA.size() = '1' differs from the number of output nodes '2'"),
            errorOf([&] { net.adapt(in, values({0}), enn_MlpLearnParam()); }));
  EXPECT_TRUE(weights == net.layer(0).nodeArrE[0].weightArrE);
  EXPECT_EQ(0.0f, net.batchLearn(ebs_FloatArrArr(), values({}), values({}), enn_MlpLearnParam()));
  EXPECT_NE("(no error)", errorOf([&] { net.batchLearn(in, ebs_FloatArrArr(), values({1}), enn_MlpLearnParam()); }));
  // The net takes the count before its first layer refuses it; the next
  // recall adopts the input size again.
  EXPECT_EQ(err("void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '0' need to be larger than zero"),
            errorOf([&] { net.inNodes(0); }));
  EXPECT_EQ(0, net.inNodes());
  EXPECT_EQ(2, net.layer(0).inNodes());
  EXPECT_EQ(2, net.recall(in).size());
  EXPECT_EQ(2, net.inNodes());
}

TEST_F(MlpNet, XorFromAFixedSeed) {
  enn_MlpNet net;
  net.inNodes(2);
  net.addLayer(3);
  net.addLayer(1);
  net.randomize(1);
  ebs_FloatArrArr in;
  in.size(4);
  in[0] = values({0, 0});
  in[1] = values({0, 1});
  in[2] = values({1, 0});
  in[3] = values({1, 1});
  ebs_FloatArr ref = values({0.1f, 0.9f, 0.9f, 0.1f});
  enn_TrainParam stop(20, 2000, 0.01f);
  enn_MlpLearnParam param(2.0f, 0.0f, 0.5f);
  float first = net.batchLearn(in, ref, param);
  float error = first;
  int32 epoch = 0;
  int32 noImprove = 0;
  float best = error;
  while (!stop.stop(++epoch, noImprove, error)) {
    error = net.batchLearn(in, ref, param);
    if (error < best) {
      best = error;
      noImprove = 0;
    } else {
      ++noImprove;
    }
  }
  EXPECT_LT(best, first);
  EXPECT_LT(best, 0.01f);
  for (int32 i = 0; i < 4; ++i) EXPECT_NEAR(ref[i], net.activity(in[i]), 0.2f) << i;
}

TEST_F(MlpNet, AssignmentResizesTheLayerList) {
  enn_MlpNet longNet, shortNet;
  longNet.inNodes(2);
  longNet.addLayer(3);
  longNet.addLayer(2);
  longNet.addLayer(1);
  longNet.randomize(5);
  shortNet.inNodes(4);
  shortNet.addLayer(1);
  shortNet = longNet;
  EXPECT_EQ(3, shortNet.layers());
  EXPECT_EQ(2, shortNet.inNodes());
  ebs_FloatArr in = values({0.5f, 0.25f});
  EXPECT_TRUE(shortNet.recall(in) == longNet.recall(in));
  enn_MlpNet tiny;
  tiny.inNodes(1);
  tiny.addLayer(1);
  longNet = tiny;
  EXPECT_EQ(1, longNet.layers());
  EXPECT_EQ(err("ebs_Object& enn_MlpNet::operator=( const ebs_Object& objectA ): cannot convert class "
                "'enn_MlpLayer&' into 'enn_MlpNet&'"),
            errorOf([&] { static_cast<ebs_Object&>(longNet) = enn_MlpLayer(); }));
  EXPECT_EQ(3, enn_MlpNet(shortNet).layers());
  EXPECT_EQ(2, shortNet.layerOutNodes(1));
  EXPECT_EQ(0, shortNet.layerOutNodes(3));
  shortNet.removeNodes();
  EXPECT_EQ(0, shortNet.layer(0).nodeArrE.size());
}

TEST_F(MlpNet, ReaderBoundsAndOlderBase) {
  enn_MlpNet net;
  // Binary layer count beyond what the stream holds.
  esm_OutMemStream out(esm_IO_BINARY);
  net.enn_Net::write(out);
  out.write(int32(101));
  out.write(int32(2));
  out.write(int32(100000000));
  std::string bytes = fa_test::bytesOf(out);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(net, bytes, esm_IO_BINARY); }).find("layer count 100000000"));
  // A negative input count is taken as stored; a layer appended to it in
  // text is refused by the layer's own setter.
  esm_OutMemStream noLayers(esm_IO_BINARY);
  net.enn_Net::write(noLayers);
  noLayers.write(int32(101));
  noLayers.write(int32(-3));
  noLayers.write(int32(0));
  ASSERT_EQ("(no error)", errorOf([&] { readFrom(net, fa_test::bytesOf(noLayers), esm_IO_BINARY); }));
  EXPECT_EQ(-3, net.inNodes());
  EXPECT_EQ(err("void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '-3' need to be larger than zero"),
            errorOf([&] { readFrom(net, "enn_MlpNet 1.01\n1.01\ninnodes = -3\nlayer 0: prenatal 1 nodes \nend_of_list\n"); }));
  // Counts a binary form takes as stored but the text reader's setters
  // refuse are refused by the text writer, so what it writes reads back:
  // a negative net input count before a layer, a negative output count
  // before the next layer, a prenatal layer's negative output count.
  struct Counts {
    const char* name;
    int32 netIn;
    int32 firstIn;   // layer 0's own stored input count
    int32 firstOut;  // layer 0 is stored prenatal (no nodes)
    const char* error;  // nullptr: the text reads back
  };
  const Counts counts[] = {
      {"negative net input count", -3, 1, 1, "layer 0 with -3 inputs and 1 outputs"},
      {"prenatal layer with negative outputs", 2, 2, -2, "layer 0 with 2 inputs and -2 outputs"},
      {"prenatal layer past the bound with the net's inputs", 2000, 1, 1024, "layer 0 with 2000 inputs and 1024"},
      // A prenatal line holds no input count: the reader gives the net's
      // (or the layer before's outputs), and these read back with another.
      {"prenatal layer with other inputs than the net's", 2, 3, 1, "layer 0 with 2 inputs and 1 outputs"},
      {"prenatal layer with other inputs than the outputs before", 2, 2, 4, "layer 1 with 4 inputs and 1 outputs"},
      {"counts that read back", 2, 2, 1, nullptr},
  };
  for (const Counts& c : counts) {
    SCOPED_TRACE(c.name);
    esm_OutMemStream stored(esm_IO_BINARY);
    net.enn_Net::write(stored);
    stored.write(int32(101));
    stored.write(c.netIn);
    stored.write(int32(2));
    writeLayerHead(stored, c.firstIn, c.firstOut, 0);
    writeLayerHead(stored, 1, 1, 0);
    enn_MlpNet target;
    ASSERT_EQ("(no error)", errorOf([&] { readFrom(target, fa_test::bytesOf(stored), esm_IO_BINARY); }));
    const std::string written = errorOf([&] { formOf(target); });
    if (c.error != nullptr) {
      EXPECT_NE(std::string::npos, written.find(c.error)) << written;
      continue;
    }
    ASSERT_EQ("(no error)", written);
    enn_MlpNet back;
    EXPECT_EQ("(no error)", errorOf([&] { readFrom(back, formOf(target)); }));
    EXPECT_EQ(fa_test::formOf(back, esm_IO_BINARY), fa_test::formOf(target, esm_IO_BINARY));
  }
  // A layer without nodes whose counts exceed the layer bound is refused in
  // either form before its first recall could make the nodes; one at the
  // bound reads back and recalls.
  EXPECT_EQ(err("void enn_MlpLayer::outNodes( int32 outNodesA ): outNodesA = '2000000000' with inNodesE = '3' "
                "exceeds the 1048576 weights a layer may hold"),
            errorOf([&] {
              readFrom(net, "enn_MlpNet 1.01\n1.01\ninnodes = 3\nlayer 0: prenatal 2000000000 nodes \nend_of_list\n");
            }));
  for (int32 outCount : {2000000000, 1024}) {
    SCOPED_TRACE(outCount);
    esm_OutMemStream hostile(esm_IO_BINARY);
    net.enn_Net::write(hostile);
    hostile.write(int32(101));
    hostile.write(int32(1023));
    hostile.write(int32(1));
    writeLayerHead(hostile, 1023, outCount, 0);
    enn_MlpNet target;
    std::string error = errorOf([&] { readFrom(target, fa_test::bytesOf(hostile), esm_IO_BINARY); });
    if (outCount == 1024) {
      ASSERT_EQ("(no error)", error);
      ebs_FloatArr in;
      in.size(1023);
      for (int32 i = 0; i < in.size(); ++i) in[i] = 0.0f;
      EXPECT_EQ(1024, target.recall(in).size());
      enn_MlpNet back;
      readFrom(back, formOf(target));
      EXPECT_TRUE(back.recall(in) == target.recall(in));
    } else {
      EXPECT_NE(std::string::npos, error.find("1023 inputs and 2000000000 outputs exceed the 1048576 weights")) << error;
    }
  }
  // The net base of 1.00 still carries its former tag.
  enn_MlpNet old;
  readFrom(old, "enn_MlpNet 1.00 tag = \"gabor\"\n1.01\ninnodes = 3\nlayer 0: prenatal 1 nodes \nend_of_list\n");
  EXPECT_EQ(1, old.outNodes());
  std::string missingEnd = kPrenatalNet;
  missingEnd.resize(missingEnd.find("end_of_list"));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(old, missingEnd); }));
}

TEST_F(MlpNet, PaintInBandsAndZeroReferences) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  enn_MlpNet net;
  net.inNodes(2);
  net.addLayer(2);
  net.addLayer(1);
  net.layer(0).init();  // all weights and thresholds 0: both references 0
  net.layer(1).init();
  net.paint(graphics, 0, 0, 100, 200);
  // Zero references draw zero bars (top on the zero line), never NaN.
  int32 greenBars = 0;
  for (const std::string& call : recording.calls) {
    if (call.rfind("drawLine", 0) == 0 && call.find(" 50 ") != std::string::npos) ++greenBars;
  }
  EXPECT_GT(greenBars, 0);
  EXPECT_EQ("drawRect 0 0 50 100", recording.calls[1]);  // layer 0, node 0: column 100 / 2, band 200 / 2
  bool secondBand = false;
  for (const std::string& call : recording.calls) secondBand |= call == "drawRect 0 100 100 100";
  EXPECT_TRUE(secondBand);  // the one-node layer uses reference 2 and the whole width

  // A layer read with an output count below 0 draws nothing, whatever the
  // width (the most negative one divided by -1 would trap).
  enn_MlpLayer negative;
  readFrom(negative, "enn_MlpLayer 1.02 innodes = 1 outnodes = -1 prenatal\n");
  size_t before = recording.calls.size();
  negative.paint(graphics, 0, 0, INT32_MIN, 10);
  EXPECT_EQ(before, recording.calls.size());

  // Boxes at the end of the coordinate range overflowed int32 in the
  // coordinates handed on (in a child, as an overflow stops the sanitized
  // build): a box that does not fit is refused; one that ends at INT32_MAX
  // draws its bars, a column rounded up to that end no further.
  struct Row {
    const char* name;
    std::function<void()> paint;
    const char* error;
  };
  enn_MlpNode node;
  node.inNodes(1);
  const Row rows[] = {
      {"node ending at INT32_MAX", [&] { node.paint(graphics, INT32_MAX - 63, 0, 60, 10); }, "(no error)"},
      {"node past INT32_MAX", [&] { node.paint(graphics, INT32_MAX - 10, 0, 100, 10); },
       "ert_RangeError void enn_MlpNode::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 "
       "heightA ): a box of 100 x 10 pixels at 2147483637, 0 does not fit the coordinates"},
      {"node of the most negative height", [&] { node.paint(graphics, 0, 0, 10, INT32_MIN); }, "ert_RangeError"},
      {"layer right of INT32_MIN", [&] { net.layer(0).paint(graphics, INT32_MIN, 0); }, "ert_RangeError"},
      {"net below INT32_MIN", [&] { net.paint(graphics, 0, INT32_MIN + 1); }, "ert_RangeError"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exit(errorOf(row.paint).find(row.error) == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
