// The class check of the neural-net classes' assignment from an ebs_Object:
// the source must be the class classIdA or derive from it, else ert_Error
// "ebs_Object& <class>::operator=( const ebs_Object& objectA ): cannot
// convert class '<source>&' into '<class>&'" and nothing changes. Classes
// whose text has a blank before the colon pass blankA.
#ifndef KERNEL_COMMON_SRC_NEURALNET_CLASSCHECK_INTERNAL_H_
#define KERNEL_COMMON_SRC_NEURALNET_CLASSCHECK_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace enn_internal {

inline void checkAssignable(const ebs_Object& objectA, uint32 classIdA, bool blankA = false) {
  const ebs_ClassId& target = enn_classIdOf(classIdA);
  if (objectA.isA(target)) return;
  throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA )%s: cannot convert class '%s&' into '%s&'",
                  target.name, blankA ? " " : "", objectA.classId().name, target.name);
}

}  // namespace enn_internal

#endif  // KERNEL_COMMON_SRC_NEURALNET_CLASSCHECK_INTERNAL_H_
