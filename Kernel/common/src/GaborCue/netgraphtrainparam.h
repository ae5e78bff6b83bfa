// egc_NetGraphTrainParam: everything that describes the training of a net
// for graph comparison, in one storable object: training data parameters,
// activity scheme, training and learning parameters and a perceptron.
// Carried, stored, copied and compared (the net by class only); no
// component trains from it. A plain value.
#ifndef KERNEL_COMMON_SRC_GABORCUE_NETGRAPHTRAINPARAM_H_
#define KERNEL_COMMON_SRC_GABORCUE_NETGRAPHTRAINPARAM_H_

#include "Kernel/common/src/GaborCue/traindataparam.h"
#include "Kernel/common/src/NeuralNet/activityscheme.h"
#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/mlpnet.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"
#include "Kernel/common/src/VisualCue/integrator.h"

class egc_NetGraphTrainParam : public evc_GraphTrainParam {
 public:
  egc_NetGraphTrainParam() {}
  egc_NetGraphTrainParam(const egc_NetGraphTrainParam& paramA);
  explicit egc_NetGraphTrainParam(const ebs_Object& objectA);
  ~egc_NetGraphTrainParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_GraphTrainParam& operator=(const evc_GraphTrainParam& paramA) override;
  virtual egc_NetGraphTrainParam& operator=(const egc_NetGraphTrainParam& paramA);

  egc_TrainDataParam trainDataParamE;
  enn_ActivityScheme activitySchemeE;
  enn_TrainParam trainParamE;
  enn_MlpLearnParam learnParamE;
  enn_MlpNet rawNodeNetE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_NETGRAPHTRAINPARAM_H_
