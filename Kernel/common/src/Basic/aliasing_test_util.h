// Rows for an assignment whose source is an object the target itself holds:
// outer = *outer.member, with the member a reference, or the first element
// of an array or a list. The assigned object must read as the source did
// (its stored form); unmended, assigning the member released the source
// while the rest of it was still to be read, which the sanitizers end.
#ifndef KERNEL_COMMON_SRC_BASIC_ALIASING_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_BASIC_ALIASING_TEST_UTIL_H_

#include <functional>
#include <string>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace fa_test {

// outerA takes the object heldA (one of its own members) holds.
template <class Type>
bool takesHeldObject(Type& outerA, ebs_ObjectRef& heldA) {
  const Type* source = dynamic_cast<const Type*>(heldA.get());
  if (source == nullptr) return false;
  const std::string expected = formOf(*source);
  outerA.operator=(*source);
  return formOf(outerA) == expected;
}

// A new Type takes a new one (set apart by markA) that its member holds.
template <class Type>
bool takesFromOwnRef(const std::function<ebs_ObjectRef&(Type&)>& memberA,
                     const std::function<void(Type&)>& markA = nullptr) {
  Type outer;
  Type inner;
  if (markA) markA(inner);
  memberA(outer).assign(inner);
  return takesHeldObject(outer, memberA(outer));
}

template <class Type>
bool takesFromOwnArr(const std::function<ebs_ObjectArr&(Type&)>& memberA,
                     const std::function<void(Type&)>& markA = nullptr) {
  Type outer;
  Type inner;
  if (markA) markA(inner);
  ebs_ObjectArr& arr = memberA(outer);
  arr.size(1);
  arr.data[0].assign(inner);
  return takesHeldObject(outer, arr.data[0]);
}

template <class Type>
bool takesFromOwnList(const std::function<ebs_ObjectList&(Type&)>& memberA,
                      const std::function<void(Type&)>& markA = nullptr) {
  Type outer;
  Type inner;
  if (markA) markA(inner);
  ebs_ObjectList& list = memberA(outer);
  list.append().assign(inner);
  return takesHeldObject(outer, list.ref(0));
}

}  // namespace fa_test

#endif  // KERNEL_COMMON_SRC_BASIC_ALIASING_TEST_UTIL_H_
