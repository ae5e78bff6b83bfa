// Counted pointers of the net families: each holds one object of its
// family's class or a derived class (familyptr.h). The base pointers load
// the class the stream's tag names; the perceptron pointers create their own
// class and let its read check the tag.
#ifndef KERNEL_COMMON_SRC_NEURALNET_NETPTR_H_
#define KERNEL_COMMON_SRC_NEURALNET_NETPTR_H_

#include "Kernel/common/src/Basic/familyptr.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

template <class Type, uint32 kClassIdA, bool kPeekA = true>
using enn_FamilyPtr = ebs_FamilyPtr<Type, kClassIdA, enn_classIdOf, kPeekA>;

typedef enn_FamilyPtr<enn_Net, enn_CID_Net> enn_NetPtr;
typedef enn_FamilyPtr<enn_Node, enn_CID_Node> enn_NodePtr;
typedef enn_FamilyPtr<enn_Layer, enn_CID_Layer> enn_LayerPtr;

#endif  // KERNEL_COMMON_SRC_NEURALNET_NETPTR_H_
