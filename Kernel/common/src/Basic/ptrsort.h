// Sorting strings without moving them: ebs_heapPtrSortAscend/Descend reorder
// an array of pointers to strings together with an index array, by the
// library's one string order (ebs_compareStrings), with the heap procedure
// of the element sorts, so equal strings end in that procedure's fixed
// permutation. A range whose last index is not above the first returns at
// once; otherwise bad indices or index arrays of another size raise
// ert_RangeError before anything moves.
#ifndef KERNEL_COMMON_SRC_BASIC_PTRSORT_H_
#define KERNEL_COMMON_SRC_BASIC_PTRSORT_H_

#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/stringlist.h"

// A string as a sort key: the element sorts compare keys with <, <= and >.
struct ebs_StringKey {
  const ert_String* string;
};
inline bool operator<(ebs_StringKey aA, ebs_StringKey bA) { return ebs_compareStrings(*aA.string, *bA.string) < 0; }
inline bool operator<=(ebs_StringKey aA, ebs_StringKey bA) { return ebs_compareStrings(*aA.string, *bA.string) <= 0; }
inline bool operator>(ebs_StringKey aA, ebs_StringKey bA) { return ebs_compareStrings(*aA.string, *bA.string) > 0; }
inline bool operator>=(ebs_StringKey aA, ebs_StringKey bA) { return ebs_compareStrings(*aA.string, *bA.string) >= 0; }
inline ebs_StringKey ebs_sortKey(const ebs_String& stringA) { return ebs_StringKey{&stringA}; }
inline ebs_StringKey ebs_sortKey(const ebs_String* const& stringA) { return ebs_StringKey{stringA}; }

namespace ebs_heap_internal {

template <bool Descend, class IndexType>
void ptrSortRange(ert_TmplArr<const ebs_String*>& ptrArrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A,
                  int32 index2A, const char* nameA) {
  if (index2A <= index1A) return;
  // A negative first position, which the range test leaves out, would sort
  // entries before the arrays.
  if (ptrArrA.size() == 0 || index1A < 0 || index2A >= ptrArrA.size()) {
    throw ert_RangeError(
        "void %s( ert_TmplArr<PtrType>& ptrArrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A ): "
        "index invalid or out of range",
        nameA);
  }
  if (indexArrA.size() != ptrArrA.size()) {
    throw ert_RangeError(
        "void %s( ert_TmplArr<PtrType>& ptrArrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A ): "
        "ptrArrA and indexArrA are different size",
        nameA);
  }
  heapSort<Descend>(ptrArrA.data + index1A, indexArrA.data + index1A, index2A - index1A);
}

}  // namespace ebs_heap_internal

template <class IndexType>
void ebs_heapPtrSortAscend(ert_TmplArr<const ebs_String*>& ptrArrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A,
                           int32 index2A) {
  ebs_heap_internal::ptrSortRange<false>(ptrArrA, indexArrA, index1A, index2A, "ebs_heapPtrSortAscend");
}

template <class IndexType>
void ebs_heapPtrSortDescend(ert_TmplArr<const ebs_String*>& ptrArrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A,
                            int32 index2A) {
  ebs_heap_internal::ptrSortRange<true>(ptrArrA, indexArrA, index1A, index2A, "ebs_heapPtrSortDescend");
}

// The permutation that sorts the strings ptrArrA points at (entry j: the
// position of the j-th string in order; orderA 1 descending, others
// ascending). Fewer than two strings give an empty array, one string too
// (where the in-place sortWithIndex gives [0]). ptrArrA is reordered.
ebs_IntArr ebs_sortedStringIndices(ert_TmplArr<const ebs_String*>& ptrArrA, int32 orderA);

#endif  // KERNEL_COMMON_SRC_BASIC_PTRSORT_H_
