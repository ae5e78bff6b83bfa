// The net, node and layer bases through small stand-in classes: their
// refusals, the equal-weight batch training, the weighted error, the stored
// net base with its older tag field, and the family pointers.
#include "Kernel/common/src/NeuralNet/net.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/NeuralNet/fastmlpnet.h"
#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/mlplayer.h"
#include "Kernel/common/src/NeuralNet/mlpnet.h"
#include "Kernel/common/src/NeuralNet/mlpnode.h"
#include "Kernel/common/src/NeuralNet/netptr.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"

namespace {

using enn_test::err;
using enn_test::errorOf;
using enn_test::formOf;
using enn_test::values;

// Answers its input's first value; records the weights of the last batch.
class EchoNet : public enn_Net {
 public:
  using enn_Net::batchLearn;
  int32 inNodes() const override { return 1; }
  int32 outNodes() const override { return 1; }
  // The cast is unchecked: the input has to be an ebs_FloatArr with at least one value. The answer
  // refers to outE, so the next recall overwrites it.
  const ebs_FloatArr& recall(const ebs_Object& inObjA) const override {
    outE.size(1);
    outE[0] = static_cast<const ebs_FloatArr&>(inObjA)[0];
    return outE;
  }
  // Overrides only the weighted form with single reference activities. The matching three-argument
  // form of the base ends here, which lets a test see the weights it built.
  float batchLearn(const ebs_Object&, const ebs_FloatArr&, const ebs_FloatArr& weightArrA,
                   const enn_LearnParam&) override {
    weightsE = weightArrA;
    return 0.0f;
  }
  mutable ebs_FloatArr outE;
  ebs_FloatArr weightsE;
};

// Answers no output at all.
class SilentNet : public enn_Net {
 public:
  int32 inNodes() const override { return 1; }
  int32 outNodes() const override { return 0; }
  const ebs_FloatArr& recall(const ebs_Object&) const override { return outE; }
  ebs_FloatArr outE;
};

// A node with nothing but the float array recall. It keeps the inherited classId, so messages call
// it enn_Node, and learning or object recall reach the refusing base forms.
class HalfNode : public enn_Node {
 public:
  int32 inNodes() const override { return 1; }
  int32 outNodes() const override { return 1; }
  float recall(const ebs_FloatArr& inArrA) const override { return inArrA[0] * 0.5f; }
};

// Hands back its own input by reference, so the answer lives only as long as the argument.
class NullLayer : public enn_Layer {
 public:
  int32 inNodes() const override { return 0; }
  int32 outNodes() const override { return 0; }
  const ebs_FloatArr& recall(const ebs_FloatArr& inArrA) const override { return inArrA; }
};

// Builds one sample for each number, each an array holding that single value, which is what
// EchoNet reads.
ebs_FloatArrArr samples(std::initializer_list<float> firstsA) {
  ebs_FloatArrArr arr;
  arr.size(static_cast<int32>(firstsA.size()));
  int32 i = 0;
  for (float v : firstsA) arr[i++] = values({v});
  return arr;
}

class NetBases : public enn_test::NeuralNetTest {};

TEST_F(NetBases, LeftOutOperationsNameTheClass) {
  HalfNode node;
  ebs_FloatArr in = values({1});
  enn_MlpLearnParam param;
  EXPECT_EQ(0.5f, node.recall(in));
  // activity is not overridden, so it goes through the object form of recall, and the refusal that
  // arrives is recall's.
  EXPECT_EQ(err("const ebs_FloatArr& enn_NetPtr::recall( const ebs_Object& inObjA ) const:\nThis function is not "
                "available in enn_Node"),
            errorOf([&] { node.activity(static_cast<const ebs_Object&>(in)); }));
  const std::string learn =
      err("const ebs_FloatArr& enn_Net::learn( ... ) const:\nThis function is not available in enn_Node");
  EXPECT_EQ(learn, errorOf([&] { node.learn(in, in, param); }));
  EXPECT_EQ(learn, errorOf([&] { node.learn(in, 1.0f, param); }));
  ebs_FloatArrArr refs = samples({1});
  // The type of the references picks the form: arrays of arrays here, single activities below.
  // Both messages show the four-argument signature because the equal weights are built first and
  // the weighted form refuses.
  EXPECT_EQ(err("float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, const "
                "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not available in enn_Node"),
            errorOf([&] { node.batchLearn(refs, refs, param); }));
  EXPECT_EQ(err("float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const "
                "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not available in enn_Node"),
            errorOf([&] { node.batchLearn(refs, in, param); }));
}

TEST_F(NetBases, EqualWeightBatchGoesThroughTheVirtualForm) {
  EchoNet net;
  enn_MlpLearnParam param;
  ebs_FloatArrArr in = samples({0, 0, 0, 0});
  net.batchLearn(in, values({1, 0, 1, 0}), param);
  EXPECT_TRUE(net.weightsE == values({0.25f, 0.25f, 0.25f, 0.25f}));
  // Three references against four samples: the weights are 1 / 3, as their count comes from the
  // references.
  net.batchLearn(in, values({1, 0, 1}), param);
  EXPECT_TRUE(net.weightsE == values({0.33333334f, 0.33333334f, 0.33333334f}));
  // No references give an empty weight array, not a division by 0.
  net.batchLearn(in, values({}), param);
  EXPECT_EQ(0, net.weightsE.size());
  EXPECT_EQ(0.75f, net.activity(values({0.75f, 9})));
}

TEST_F(NetBases, ActivityOfANetWithoutOutputsIsRefused) {
  SilentNet net;
  EXPECT_EQ(err("float enn_Net::activity( const ebs_Object& inObjA ) const: network has no output nodes"),
            errorOf([&] { net.activity(values({1})); }));
}

TEST_F(NetBases, WeightedError) {
  EchoNet net;
  ebs_FloatArr quarter = values({0.25f, 0.25f, 0.25f, 0.25f});
  // The third sample (0.4 against 1) and the fourth (0.6 against 0) are wrong: 2 * 0.25 = 0.5.
  EXPECT_EQ(0.5f, enn_weightedError(net, samples({0.9f, 0.2f, 0.4f, 0.6f}), values({1, 0, 1, 0}), quarter, 0.5f));
  // An activity (or reference) equal to the threshold counts as negative.
  EXPECT_EQ(0.25f, enn_weightedError(net, samples({0.5f, 0.2f, 0.6f, 0.1f}), values({1, 0, 1, 0}), quarter, 0.5f));
  // Weights enter without normalisation.
  EXPECT_EQ(3.0f, enn_weightedError(net, samples({0, 1}), values({1, 0}), values({1, 2}), 0.5f));
  const std::string sig =
      "float enn_weightedError( const enn_Net& netA, const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, "
      "const ebs_FloatArr& weightArrA, float thresholdA ):\n";
  // Each shortage is refused on its own, and the message carries all three counts so that the
  // short one can be seen.
  EXPECT_EQ(err(sig + "3 references but 2 weights and 3 samples"),
            errorOf([&] { enn_weightedError(net, samples({0, 1, 1}), values({1, 0, 1}), values({1, 1}), 0.5f); }));
  EXPECT_EQ(err(sig + "3 references but 3 weights and 2 samples"),
            errorOf([&] { enn_weightedError(net, samples({0, 1}), values({1, 0, 1}), values({1, 1, 1}), 0.5f); }));
}

TEST_F(NetBases, CheckedAssignments) {
  HalfNode node;
  EchoNet net;
  NullLayer layer;
  enn_Net& asNet = net;
  enn_Node& asNode = node;
  // The cast is needed to reach the checked assignment. Without it asNet = node would pick
  // enn_Net's own operator=, which checks nothing.
  static_cast<ebs_Object&>(asNet) = node;
  static_cast<ebs_Object&>(asNet) = net;
  static_cast<ebs_Object&>(asNode) = node;
  EXPECT_EQ(err("ebs_Object& enn_Node::operator=( const ebs_Object& objectA ): cannot convert class 'enn_Net&' into "
                "'enn_Node&'"),
            errorOf([&] { static_cast<ebs_Object&>(asNode) = net; }));
  EXPECT_EQ(err("ebs_Object& enn_Layer::operator=( const ebs_Object& objectA ): cannot convert class 'enn_Node&' "
                "into 'enn_Layer&'"),
            errorOf([&] { static_cast<ebs_Object&>(layer) = node; }));
  EXPECT_EQ(err("ebs_Object& enn_Net::operator=( const ebs_Object& objectA ): cannot convert class 'enn_Layer&' into "
                "'enn_Net&'"),
            errorOf([&] { static_cast<ebs_Object&>(asNet) = layer; }));
  // Class numbers alone decide, so two separate EchoNet objects are equal, and a node differs from
  // a net although it derives from one.
  EXPECT_TRUE(net == static_cast<const ebs_Object&>(EchoNet()));
  EXPECT_FALSE(net == static_cast<const ebs_Object&>(node));
}

TEST_F(NetBases, StoredNetBaseAndItsOlderTag) {
  EchoNet net;
  EXPECT_EQ("enn_Net 1.01\n", formOf(net));
  const char old[] = "enn_Net 1.00\ntag = \"former name\"\nnext";
  // sizeof counts the terminating zero, which does not belong to the stored text, so it is taken
  // off.
  esm_InMemStream in(old, sizeof(old) - 1, esm_IO_ASCII);
  net.read(in);
  // Reading has to stop right behind the old tag; a reader that left part of it would fail on this
  // word.
  in.expect("next");
  const char newer[] = "enn_Net 1.02\n";
  EXPECT_NE("(no error)", errorOf([&] {
              esm_InMemStream in2(newer, sizeof(newer) - 1, esm_IO_ASCII);
              net.read(in2);
            }));
  // Binary: the former tag is a zero-ended string after the version 100.
  esm_OutMemStream out(esm_IO_BINARY);
  // The qualified call writes the ebs_Object part alone. net.write would add the current version,
  // so the older record is put together by hand: version 100, then the tag, then 77 as a mark that
  // shows where reading stopped.
  net.ebs_Object::write(out);
  out.write(int32(100));
  out.write(ebs_String("x").data);
  out.write('\0');
  out.write(int32(77));
  std::string bytes = fa_test::bytesOf(out);
  esm_InMemStream bin(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
  net.read(bin);
  int32 after = 0;
  bin.read(after);
  EXPECT_EQ(77, after);

  HalfNode node;
  NullLayer layer;
  EXPECT_EQ("enn_Node ", formOf(node));
  EXPECT_EQ("enn_Layer ", formOf(layer));
}

TEST_F(NetBases, FamilyPointers) {
  enn_NetPtr net;
  EXPECT_EQ(err("enn_NetPtr::create( const ebs_ClassId& classIdA ): request to create a class 'enn_TrainParam' that "
                "is not derived from enn_Net"),
            errorOf([&] { net.create(enn_classIdOf(enn_CID_TrainParam)); }));
  // enn_Node does derive from enn_Net but is abstract, so this refusal comes from the creation and
  // not from the family check.
  EXPECT_EQ(err("ebs_Object* enn_create( uint32 classIdA ): creation of class 'enn_Node' is disabled or not "
                "implemented"),
            errorOf([&] { net.create(enn_classIdOf(enn_CID_Node)); }));
  // Neither refused request leaves an object behind.
  EXPECT_TRUE(net.isNull());
  net.create(enn_classIdOf(enn_CID_MlpNode));
  EXPECT_EQ(enn_CID_MlpNode, net->classId().number);
  EXPECT_EQ(1, net->refCount);
  // The perceptron pointers create their own class and let it check the tag.
  enn_MlpNetPtr mlp;
  // 17 and, below, 71 are the lengths of the two texts without the terminating zero; a changed
  // text needs a changed count.
  esm_InMemStream text("enn_MlpNode 1.01\n", 17, esm_IO_ASCII);
  EXPECT_NE("(no error)", errorOf([&] { mlp.load(text); }));
  esm_InMemStream prenatal("enn_MlpNet 1.01\n1.01\ninnodes = 2\nlayer 0: prenatal 1 nodes\nend_of_list\n", 71,
                           esm_IO_ASCII);
  mlp.load(prenatal);
  EXPECT_EQ(1, mlp->outNodes());
  net = ebs_ObjectPtr();

  ebs_ObjectPtr held;
  // adopt leaves the new object with one reference, so after net = held the count is 2, one for
  // each pointer.
  held.adopt(new EchoNet);
  net = held;
  EXPECT_EQ(2, held->refCount);
  enn_NodePtr node;
  EXPECT_EQ(err("enn_NodePtr& enn_NodePtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert class "
                "'enn_Net*' to 'enn_Node*'"),
            errorOf([&] { node = held; }));
  enn_LayerPtr layer;
  ebs_ObjectPtr layerObject;
  layerObject.adopt(new NullLayer);
  layer = layerObject;
  // A refused assignment keeps the pointer as it was: layer still holds the NullLayer afterwards.
  EXPECT_EQ(err("enn_LayerPtr& enn_LayerPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert class "
                "'enn_Net*' to 'enn_Layer*'"),
            errorOf([&] { layer = held; }));
  EXPECT_FALSE(layer.isNull());
  layer = ebs_ObjectPtr();
  EXPECT_TRUE(layer.isNull());
  EXPECT_EQ(1, layerObject->refCount);

  // Two holders: the net lives until the last lets go.
  net = ebs_ObjectPtr();
  EXPECT_EQ(1, held->refCount);
  enn_NodePtr nodePtr;
  ebs_ObjectPtr nodeObject;
  nodeObject.adopt(new HalfNode);
  nodePtr = nodeObject;
  nodeObject = ebs_ObjectPtr();
  enn_NetPtr other;
  // A node pointer fits into a net pointer, as a node is a net. nodeObject has let go before, so
  // nodePtr and other are the two holders counted here.
  other = nodePtr;
  EXPECT_EQ(2, nodePtr->refCount);
  other = ebs_ObjectPtr();
  EXPECT_EQ(1, nodePtr->refCount);
}

// Loading a file: the file stream's own opening errors reach the caller,
// their class with their text.
TEST_F(NetBases, FamilyPointersPassTheFileStreamsOpeningErrorsOn) {
  // Each entry loads through a fresh temporary pointer, so no outcome depends on an earlier one. A
  // further pointer type needs its own entry to be covered.
  const std::function<void(const char*)> loads[] = {
      [](const char* nameA) { enn_NetPtr().load(nameA); },
      [](const char* nameA) { enn_NodePtr().load(nameA); },
      [](const char* nameA) { enn_LayerPtr().load(nameA); },
      [](const char* nameA) { enn_MlpNetPtr().load(nameA); },
      [](const char* nameA) { enn_MlpNodePtr().load(nameA); },
      [](const char* nameA) { enn_MlpLayerPtr().load(nameA); },
      [](const char* nameA) { enn_FastMlpNetPtr().load(nameA); },
  };
  const char* const missing = "/nonexistent/net.txt";
  for (const auto& load : loads) EXPECT_EQ(fa_test::fileNotFound(missing), errorOf([&] { load(missing); }));
}

}  // namespace
