// Settings of the nets' learn and batchLearn operations. enn_LearnParam is
// the empty common base (never created by class id); enn_MlpLearnParam holds
// the perceptron's three update factors (learn 0.01, decay 0, momentum 0 by
// default; no range is enforced). Both are plain value objects: the checked
// assignment refuses other classes and leaves the target unchanged; a read
// that fails keeps the fields read before the failure.
#ifndef KERNEL_COMMON_SRC_NEURALNET_LEARNPARAM_H_
#define KERNEL_COMMON_SRC_NEURALNET_LEARNPARAM_H_

#include "Kernel/common/src/Basic/object.h"

class enn_LearnParam : public ebs_Object {
 public:
  enn_LearnParam() {}
  enn_LearnParam(const enn_LearnParam& paramA) : ert_RefCounted(), ebs_Object(paramA) {}
  explicit enn_LearnParam(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_LearnParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  enn_LearnParam& operator=(const enn_LearnParam&) { return *this; }
};

class enn_MlpLearnParam : public enn_LearnParam {
 public:
  enn_MlpLearnParam() {}
  enn_MlpLearnParam(float learnFactorA, float decayFactorA, float momentumFactorA)
      : learnFactorE(learnFactorA), decayFactorE(decayFactorA), momentumFactorE(momentumFactorA) {}
  enn_MlpLearnParam(const enn_MlpLearnParam& paramA) : ert_RefCounted(), enn_LearnParam() { operator=(paramA); }
  explicit enn_MlpLearnParam(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_MlpLearnParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  enn_MlpLearnParam& operator=(const enn_MlpLearnParam& paramA);
  void reset() { set(0.01f, 0.0f, 0.0f); }
  void set(float learnFactorA, float decayFactorA, float momentumFactorA) {
    learnFactorE = learnFactorA;
    decayFactorE = decayFactorA;
    momentumFactorE = momentumFactorA;
  }

  float learnFactorE = 0.01f;
  float decayFactorE = 0.0f;
  float momentumFactorE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_NEURALNET_LEARNPARAM_H_
