// enn_TrainParam: the stop conditions of an iterative net training (epochs
// without improvement, epochs at most, minimum error) with a test fraction
// and a shuffle switch that are only stored. The activator types are the
// names old stored perceptron nodes and layers carry; their readers read the
// name and drop it, and an unknown name or number raises ert_Error.
#ifndef KERNEL_COMMON_SRC_NEURALNET_TRAINPARAM_H_
#define KERNEL_COMMON_SRC_NEURALNET_TRAINPARAM_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/string.h"

class enn_TrainParam : public ebs_Object {
 public:
  enn_TrainParam() {}
  enn_TrainParam(const enn_TrainParam& paramA) : ert_RefCounted(), ebs_Object() { operator=(paramA); }
  enn_TrainParam(int32 noImproveEpochsA, int32 maxEpochsA, float minErrorA) {
    set(noImproveEpochsA, maxEpochsA, minErrorA);
  }
  explicit enn_TrainParam(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_TrainParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  enn_TrainParam& operator=(const enn_TrainParam& paramA);
  void reset();
  void set(int32 noImproveEpochsA, int32 maxEpochsA, float minErrorA);
  // Whether a training ends after epoch epochA with noImproveCountA epochs
  // since the last improvement and the error errorA; a NaN error ends it.
  bool stop(int32 epochA, int32 noImproveCountA, float errorA) const;

  int32 noImproveEpochsE = 50;
  int32 maxEpochsE = 100;
  float minErrorE = 0.0f;
  float testFractionE = 0.25f;
  bool shuffleE = true;
};

enum enn_ActivatorType : int32 {
  enn_S_ACTIVATOR = 1,
  enn_Z_ACTIVATOR = 2,
};

enn_ActivatorType enn_activatorType(ebs_String stringA);
ebs_String enn_string(enn_ActivatorType typeA);
esm_InStream& operator>>(esm_InStream& inA, enn_ActivatorType& typeA);
esm_OutStream& operator<<(esm_OutStream& outA, enn_ActivatorType typeA);

#endif  // KERNEL_COMMON_SRC_NEURALNET_TRAINPARAM_H_
