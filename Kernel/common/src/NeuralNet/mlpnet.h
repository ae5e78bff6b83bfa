// enn_MlpNet: the multilayer perceptron, a chain of enn_MlpLayer (layer 0
// reads the net inputs, the last answers the outputs). It recalls, learns
// one sample at a time by back-propagation (enn_MlpLearnParam factors),
// learns weighted sample sets in epochs until the weighted squared error
// stops falling, initialises its weights from the shift-register generator
// and is stored in text and binary form. Inputs that are no float arrays,
// sizes that do not fit and settings of another class raise ert_Error
// before any weight changes; the reader bounds stored counts by the stream.
// const operations write the layers' outputs and the list cursor: one
// thread at a time.
#ifndef KERNEL_COMMON_SRC_NEURALNET_MLPNET_H_
#define KERNEL_COMMON_SRC_NEURALNET_MLPNET_H_

#include "Kernel/common/src/Basic/tmpllist.h"
#include "Kernel/common/src/NeuralNet/mlplayer.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/NeuralNet/netptr.h"

class enn_FastMlpNet;

class enn_MlpNet : public enn_Net {
 public:
  enn_MlpNet() {}
  enn_MlpNet(const enn_MlpNet& netA) : ert_RefCounted(), enn_Net() { operator=(netA); }
  explicit enn_MlpNet(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_MlpNet() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  int32 inNodes() const override { return inNodesE; }
  int32 outNodes() const override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
  const ebs_FloatArr& recall(const ebs_Object& inObjA) const override;
  float activity(const ebs_Object& inObjA) const override;
  const ebs_FloatArr& learn(const ebs_Object& inObjA, const ebs_FloatArr& refArrA,
                            const enn_LearnParam& learnParamA) override;
  float learn(const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA) override;
  using enn_Net::batchLearn;
  float batchLearn(const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, const ebs_FloatArr& weightArrA,
                   const enn_LearnParam& learnParamA) override;
  float batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const ebs_FloatArr& weightArrA,
                   const enn_LearnParam& learnParamA) override;

  enn_MlpNet& operator=(const enn_MlpNet& netA);
  // The fast net's export: two layers holding its weights.
  explicit enn_MlpNet(const enn_FastMlpNet& netA) { operator=(netA); }
  enn_MlpNet& operator=(const enn_FastMlpNet& netA);
  void inNodes(int32 inNodesA);
  enn_MlpLayer& addLayer();
  enn_MlpLayer& addLayer(int32 outNodesA);
  enn_MlpLayer& addLayer(const enn_MlpLayer& layerA);
  int32 layerOutNodes(int32 layerIndexA) const;
  int32 layers() const { return layerListE.size(); }
  // Layer i (0 <= i < layers(); checked).
  enn_MlpLayer& layer(int32 indexA);
  const enn_MlpLayer& layer(int32 indexA) const;
  void removeNodes();
  const ebs_FloatArr& adapt(const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA,
                            const enn_LearnParam& learnParamA);
  const ebs_FloatArr& adapt(const ebs_FloatArr& inArrA, float bpValueA, const enn_LearnParam& learnParamA);
  int32 randomize(int32 rValA);

  // Written by recall when a net without input count adopts the input's.
  mutable int32 inNodesE = 0;
  mutable ert_TmplList<enn_MlpLayer> layerListE;

 private:
  void setNewLayerInput(enn_MlpLayer& layerA);
};

typedef enn_FamilyPtr<enn_MlpNet, enn_CID_MlpNet, false> enn_MlpNetPtr;

#endif  // KERNEL_COMMON_SRC_NEURALNET_MLPNET_H_
