// enn_MlpLayer: one fully connected perceptron layer, a row of enn_MlpNode
// held by value that all read the same input. It keeps its input and output
// counts while its nodes do not exist (prenatal), creates them with the
// fixed seed 0x1234 at the first recall, computes its outputs and, in adapt,
// updates its nodes and answers the error of its inputs for the previous
// layer. Sizes are checked before anything changes; the reader refuses
// nodes whose weight count is not the input count, and takes the counts as
// stored (also below 0: no input matches them; within enn_kMaxLayerWeights)
// and a stored node count other than 0 or the output count (recall brings
// the nodes in line first). recall writes the outputs and, lazily, the
// nodes: one thread at a time.
#ifndef KERNEL_COMMON_SRC_NEURALNET_MLPLAYER_H_
#define KERNEL_COMMON_SRC_NEURALNET_MLPLAYER_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/NeuralNet/mlpnode.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/NeuralNet/netptr.h"

class enn_MlpLayer : public enn_Layer {
 public:
  enn_MlpLayer() {}
  enn_MlpLayer(const enn_MlpLayer& layerA) : ert_RefCounted(), enn_Layer() { operator=(layerA); }
  explicit enn_MlpLayer(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_MlpLayer() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  int32 inNodes() const override { return inNodesE; }
  int32 outNodes() const override { return outNodesE; }
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
  const ebs_FloatArr& recall(const ebs_FloatArr& inArrA) const override;

  // Weights, thresholds and counts; nodes kept by the resize keep their
  // momentum memory. The error array is not copied.
  enn_MlpLayer& operator=(const enn_MlpLayer& layerA);
  // A different count (> 0) drops the nodes; the same count does nothing.
  void inNodes(int32 inNodesA);
  void outNodes(int32 outNodesA);
  // Output-count nodes of input-count weights each (0 where new).
  void init() const;
  int32 randomize(int32 rValA);
  void removeNodes();
  const ebs_FloatArr& adapt(const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA,
                            const enn_LearnParam& learnParamA);

  int32 inNodesE = 0;
  int32 outNodesE = 0;
  mutable ert_TmplArr<enn_MlpNode> nodeArrE;
  mutable ebs_FloatArr outArrE;
  ebs_FloatArr errorArrE;

 private:
  int32 randomizeNodes(int32 rValA) const;
};

// The most weights and thresholds one layer may hold, outputs x (inputs + 1):
// building refuses counts beyond it and so does reading, so every net the
// library writes reads back. Without it a stored layer without nodes could
// name any counts (81 bytes of text asking for 2e9 nodes) and the first
// recall or randomize would allocate hundreds of gigabytes for its nodes.
const int32 enn_kMaxLayerWeights = 1 << 20;

// Whether a layer of these counts stays within enn_kMaxLayerWeights (a count
// of 0 or less makes no node or weight).
bool enn_mlpLayerFits(int32 inNodesA, int32 outNodesA);

typedef enn_FamilyPtr<enn_MlpLayer, enn_CID_MlpLayer, false> enn_MlpLayerPtr;

#endif  // KERNEL_COMMON_SRC_NEURALNET_MLPLAYER_H_
