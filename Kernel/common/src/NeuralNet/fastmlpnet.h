// enn_FastMlpNet: a recall-only perceptron of exactly two node layers with
// all weights and thresholds in one flat array and preallocated outputs, so
// recall allocates nothing. Made from a two-layer enn_MlpNet by conversion
// (whose nodes must all exist with the layer's weight counts), exported back
// into one bit for bit, stored in a form of its own; its reader also takes a
// stored enn_MlpNet. It computes exactly what the enn_MlpNet computes (same
// dot product, same Fermi table). Inputs that are no float arrays or are
// shorter than the input count, and stored counts that do not match the
// weight array, raise ert_Error. recall writes the working arrays: one
// thread at a time.
#ifndef KERNEL_COMMON_SRC_NEURALNET_FASTMLPNET_H_
#define KERNEL_COMMON_SRC_NEURALNET_FASTMLPNET_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/NeuralNet/mlpnet.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/NeuralNet/netptr.h"

class enn_FastMlpNet : public enn_Net {
 public:
  enn_FastMlpNet() {}
  enn_FastMlpNet(const enn_FastMlpNet& netA) : ert_RefCounted(), enn_Net() { operator=(netA); }
  explicit enn_FastMlpNet(const ebs_Object& objectA) { operator=(objectA); }
  explicit enn_FastMlpNet(const enn_MlpNet& mlpNetA) { operator=(mlpNetA); }
  ~enn_FastMlpNet() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  int32 inNodes() const override { return inNodesE; }
  int32 outNodes() const override { return outNodesE; }
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
  const ebs_FloatArr& recall(const ebs_Object& inObjA) const override;
  float activity(const ebs_Object& inObjA) const override;
  const ebs_FloatArr& learn(const ebs_Object& inObjA, const ebs_FloatArr& refArrA,
                            const enn_LearnParam& learnParamA) override;
  float learn(const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA) override;

  enn_FastMlpNet& operator=(const enn_FastMlpNet& netA);
  enn_FastMlpNet& operator=(const enn_MlpNet& mlpNetA);
  enn_MlpNet& exportTo(enn_MlpNet& mlpNetA) const;
  void resetCounts() { inNodesE = hiddenNodesE = outNodesE = 0; }

  int32 inNodesE = 0;
  int32 hiddenNodesE = 0;
  int32 outNodesE = 0;
  ebs_FloatArr weightArrE;
  mutable ebs_FloatArr hiddenArrE;
  mutable ebs_FloatArr outArrE;
};

typedef enn_FamilyPtr<enn_FastMlpNet, enn_CID_FastMlpNet, false> enn_FastMlpNetPtr;

// hiddenA * (inA + 1) + outA * (hiddenA + 1) in 64 bits (-1 for negative counts).
int64 enn_fastWeightCount(int32 inA, int32 hiddenA, int32 outA);

#endif  // KERNEL_COMMON_SRC_NEURALNET_FASTMLPNET_H_
