// Rows for an assignment whose source is an object the target itself holds:
// outer = *outer.member, with the member a reference, or the first element
// of an array or a list. The assigned object must read as the source did
// (its stored form); unmended, assigning the member released the source
// while the rest of it was still to be read, which the sanitizers end.
#ifndef KERNEL_COMMON_SRC_BASIC_ALIASING_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_BASIC_ALIASING_TEST_UTIL_H_

#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

// mapA(in, out) run on an input that views out's own block gives what it
// gives for a copy of that input, bit for bit. The block has room for the
// result, so no run frees it: unmended, the first writes into the output
// overwrote the input while it was still to be read. With fitA the output
// fits its memory, so that any resize takes a new block (and, unmended, the
// input was read from the freed one: run such a row in a child).
template <class Vec, class MapFn>
bool mapsAViewAsACopy(const MapFn& mapA, const std::vector<float>& inA, bool fitA = false) {
  const int32 n = static_cast<int32>(inA.size());
  Vec copy;
  copy.size(n);
  for (int32 i = 0; i < n; ++i) copy[i] = inA[static_cast<size_t>(i)];
  Vec want;
  mapA(copy, want);
  Vec out;
  out.size(64);
  out.size(n);
  for (int32 i = 0; i < n; ++i) out[i] = inA[static_cast<size_t>(i)];
  Vec view;
  view.data = out.data;
  view.sizeE = view.allocatedSize = n;
  view.ownData = false;
  out.fitMemory = fitA;
  mapA(view, out);
  return want.size() > 0 && out.size() == want.size() &&
         std::memcmp(out.data, want.data, sizeof(float) * static_cast<size_t>(want.size())) == 0;
}

}  // namespace fa_test

#endif  // KERNEL_COMMON_SRC_BASIC_ALIASING_TEST_UTIL_H_
