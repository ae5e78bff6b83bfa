// The NeuralNet (enn_) library's class table, its create function, its init
// and enn_getElement, the uniform access to sample i of the collections nets
// are trained on. The table is constant-initialised and registered only by
// enn_init (or enn_registerClasses); enn_init initialises the Tensor library
// first and nothing else. Plain once-flags: initialise on one thread before
// any net is created.
#ifndef KERNEL_COMMON_SRC_NEURALNET_NNLIB_H_
#define KERNEL_COMMON_SRC_NEURALNET_NNLIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 13 of the kernel branch): 0xd000 + position.
enum enn_NeuralNetClassNumber : uint32 {
  enn_CID_NoClass = 0xd000,
  enn_CID_Node = 0xd001,
  enn_CID_Layer = 0xd002,
  enn_CID_Net = 0xd003,
  enn_CID_LearnParam = 0xd004,
  enn_CID_MlpNode = 0xd005,
  enn_CID_MlpLayer = 0xd006,
  enn_CID_MlpNet = 0xd007,
  enn_CID_MlpLearnParam = 0xd008,
  enn_CID_FastMlpNet = 0xd009,
  enn_CID_TrainParam = 0xd00a,
  enn_CID_ActivityScheme = 0xd00b,
  enn_CID_BoostedClassifier = 0xd00c,
  enn_CID_AdaBoostParam = 0xd00d,
};

class ebs_Object;

int32 enn_classCount();  // 14

// The table record of a neural-net class, by its full class id (only the
// position bits are used; callers pass an enn_CID_ constant).
const ebs_ClassId& enn_classIdOf(uint32 classIdA);

ebs_Object* enn_create(uint32 classIdA);
void enn_registerClasses();
void enn_init();

// Sample indexA of an ebs_ObjectList (moves its cursor), ebs_ObjectArr,
// ebs_FloatArrArr or ets_FloatVecArr, recognised by exact class; any other
// class, and an index outside the collection, raise ert_Error.
const ebs_Object& enn_getElement(const ebs_Object& arrA, int32 indexA);

// The number of samples enn_getElement reaches in arrA (same classes, same
// refusal), so callers can check their counts before they walk.
int32 enn_elementCount(const ebs_Object& arrA);

#endif  // KERNEL_COMMON_SRC_NEURALNET_NNLIB_H_
