// enn_MlpNode: the perceptron neuron, a weight vector and a threshold whose
// activity is the shared Fermi table (Basic/fermi.h) of the weighted input
// sum minus the threshold. It holds the back-propagation update (learn
// factor, weight decay, one-step momentum), the 16-bit shift-register
// weight initialisation of the whole perceptron and its stored form. Layers
// hold nodes by value; a lone node is a one-output net. Inputs shorter than
// the weights, error arrays shorter than the weights and inputs that are no
// float arrays raise ert_Error before anything changes. recall writes the
// activity: one thread at a time.
#ifndef KERNEL_COMMON_SRC_NEURALNET_MLPNODE_H_
#define KERNEL_COMMON_SRC_NEURALNET_MLPNODE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/NeuralNet/netptr.h"

class enn_MlpNode : public enn_Node {
 public:
  enn_MlpNode() {}
  enn_MlpNode(const enn_MlpNode& nodeA) : ert_RefCounted(), enn_Node() { operator=(nodeA); }
  explicit enn_MlpNode(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_MlpNode() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  int32 inNodes() const override { return weightArrE.size(); }
  int32 outNodes() const override { return 1; }
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
  float activity(const ebs_Object& inObjA) const override;
  using enn_Node::learn;
  float learn(const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA) override;
  using enn_Node::batchLearn;
  float batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const ebs_FloatArr& weightArrA,
                   const enn_LearnParam& learnParamA) override;
  using enn_Node::recall;
  float recall(const ebs_FloatArr& inArrA) const override;

  // Copies weights and threshold; momentum memory and activity stay.
  enn_MlpNode& operator=(const enn_MlpNode& nodeA);
  // A different count resizes the weights and sets every one to 0.
  void inNodes(int32 inNodesA);
  // One update from the activity of the last recall (of the same input);
  // the layer's form also adds weight * delta (weights before the update)
  // into errorArrA.
  void adapt(const ebs_FloatArr& inArrA, const enn_MlpLearnParam& paramA, float bpA);
  void adapt(const ebs_FloatArr& inArrA, const enn_MlpLearnParam& paramA, ebs_FloatArr& errorArrA, float bpA);
  // Weights from the shift-register generator seeded with the low 16 bits of
  // rValA; answers the generator state (rValA itself without weights).
  int32 randomize(int32 rValA);
  // The layer's picture: weights scaled by weightScaleA and the threshold by
  // thresholdScaleA where these are non-zero (the plain form normalises).
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA, float weightScaleA,
             float thresholdScaleA) const;

  ebs_FloatArr weightArrE;
  float thresholdE = 0.0f;
  ebs_FloatArr prevStepArrE;
  float prevThresholdStepE = 0.0f;
  mutable float activityE = 0.0f;

 private:
  void update(const ebs_FloatArr& inArrA, const enn_MlpLearnParam& paramA, ebs_FloatArr* errorArrA, float bpA);
};

typedef enn_FamilyPtr<enn_MlpNode, enn_CID_MlpNode, false> enn_MlpNodePtr;

// One step of the 16-shift linear feedback generator (taps 0x8013).
uint32 enn_nextRandomState(uint32 stateA);

#endif  // KERNEL_COMMON_SRC_NEURALNET_MLPNODE_H_
