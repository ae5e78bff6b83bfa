// Boosting: enn_AdaBoostParam holds the training settings (at most how many
// weak nets, the smallest weight one may have, the seed net every iteration
// clones and the learning settings handed to its training; references own
// deep copies). enn_BoostedClassifier answers the summed weight of the weak
// nets whose activity exceeds 0.5. Training refuses other settings, a
// negative maximum, seed objects of the wrong kind and sample, reference and
// weight counts that differ before anything changes; a perfect weak net
// (error exactly 0) is kept with the weight of error 1e-6 and ends the
// iterations, as does a sample-weight sum that is not positive. Weak nets
// are working state: storing, assigning and cloning do not carry them.
#ifndef KERNEL_COMMON_SRC_NEURALNET_BOOSTED_H_
#define KERNEL_COMMON_SRC_NEURALNET_BOOSTED_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/NeuralNet/netptr.h"

// Registered as derived from ebs_Object (its class record), but a C++
// enn_LearnParam so that it travels through the nets' training interface;
// its own operations never use the learn-parameter base.
class enn_AdaBoostParam : public enn_LearnParam {
 public:
  enn_AdaBoostParam() {}
  enn_AdaBoostParam(const enn_AdaBoostParam& paramA) : ert_RefCounted(), enn_LearnParam() { operator=(paramA); }
  explicit enn_AdaBoostParam(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_AdaBoostParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override {}
  void free() override {}
  virtual enn_AdaBoostParam& operator=(const enn_AdaBoostParam& paramA);

  void reset() {
    maxClassifiersE = 0;
    minWeightE = 0.0f;
  }

  int32 maxClassifiersE = 0;
  float minWeightE = 0.0f;
  ebs_ObjectRef seedNetE;
  ebs_ObjectRef seedLearnParamE;
};

class enn_BoostedClassifier : public enn_Net {
 public:
  // The error a perfect weak net (error exactly 0) is weighted with: a large
  // finite weight instead of an infinite one, and training ends.
  static constexpr float kMinError = 1e-6f;

  enn_BoostedClassifier() {}
  enn_BoostedClassifier(const enn_BoostedClassifier& netA) : ert_RefCounted(), enn_Net() { operator=(netA); }
  explicit enn_BoostedClassifier(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_BoostedClassifier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  int32 inNodes() const override;
  int32 outNodes() const override { return 1; }
  float activity(const ebs_Object& inObjA) const override;
  using enn_Net::batchLearn;
  float batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                   const enn_LearnParam& learnParamA) override;
  float batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const ebs_FloatArr& weightArrA,
                   const enn_LearnParam& learnParamA) override;
  // Copies nothing but the class: weak nets stay behind.
  virtual enn_BoostedClassifier& operator=(const enn_BoostedClassifier& netA);

  ert_TmplArr<enn_NetPtr> classifierArrE;
  ebs_FloatArr weightArrE;
  ebs_FloatArr sampleWeightArrE;
};

#endif  // KERNEL_COMMON_SRC_NEURALNET_BOOSTED_H_
