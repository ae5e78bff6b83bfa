// In-place heap sorts of a range of an ert_TmplArr, alone or together with a
// parallel index array. Callers keep the permutations these produce, so the
// order of equal elements is part of the contract: it follows from the exact
// sift-down below (left child wins a tie, a child equal to the held value
// stays below it), never from std::sort. A range whose first index is not
// below the last returns at once without any check; otherwise bad indices
// and index arrays of another size raise ert_RangeError before anything moves.
// Types without a natural order sort by ebs_sortKey (declared beside them).
#ifndef KERNEL_COMMON_SRC_BASIC_HEAPSORT_H_
#define KERNEL_COMMON_SRC_BASIC_HEAPSORT_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/tmplarr.h"

template <class Type>
inline const Type& ebs_sortKey(const Type& valueA) {
  return valueA;
}

namespace ebs_heap_internal {

// Sifts the held value vA (index entry ivA) down from hole hA in a heap of
// length lengthA. Descend mirrors both comparisons.
template <bool Descend, class Type, class IndexType>
inline void siftDown(Type* bA, IndexType* xA, int32 hA, int32 lengthA, const Type& vA, IndexType ivA) {
  for (;;) {
    // In 64 bits: past 2^30 elements 2h + 1 left int32, and the wrapped
    // child read far before the block.
    int64 child = 2 * static_cast<int64>(hA) + 1;
    if (child >= lengthA) break;
    int32 c = static_cast<int32>(child);
    if (c + 1 < lengthA) {
      bool right = Descend ? ebs_sortKey(bA[c]) > ebs_sortKey(bA[c + 1]) : ebs_sortKey(bA[c]) < ebs_sortKey(bA[c + 1]);
      if (right) ++c;
    }
    bool stop = Descend ? ebs_sortKey(bA[c]) >= ebs_sortKey(vA) : ebs_sortKey(bA[c]) <= ebs_sortKey(vA);
    if (stop) break;
    bA[hA] = bA[c];
    if (xA != nullptr) xA[hA] = xA[c];
    hA = c;
  }
  bA[hA] = vA;
  if (xA != nullptr) xA[hA] = ivA;
}

template <bool Descend, class Type, class IndexType>
void heapSort(Type* bA, IndexType* xA, int32 mA) {
  int32 n = mA + 1;
  for (int32 p = mA / 2; p >= 0; --p) {
    Type v = bA[p];
    siftDown<Descend>(bA, xA, p, n, v, xA != nullptr ? xA[p] : IndexType());
  }
  for (int32 last = mA; last >= 1; --last) {
    Type v = bA[last];
    IndexType iv = xA != nullptr ? xA[last] : IndexType();
    bA[last] = bA[0];
    if (xA != nullptr) xA[last] = xA[0];
    siftDown<Descend>(bA, xA, 0, last, v, iv);
  }
}

// The checks in their order, then the sort; the texts are the caller's.
template <bool Descend, class Type, class IndexType>
void sortRange(ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>* indexArrA, int32 index1A, int32 index2A,
               const char* rangeErrorA, const char* sizeErrorA) {
  if (index1A >= index2A) return;
  int32 n = arrA.size();
  if (index1A >= n || index1A < 0 || index2A >= n || index2A < 0) throw ert_RangeError("%s", rangeErrorA);
  if (indexArrA != nullptr && indexArrA->size() != n) throw ert_RangeError("%s", sizeErrorA);
  heapSort<Descend>(arrA.data + index1A, indexArrA != nullptr ? indexArrA->data + index1A : nullptr, index2A - index1A);
}

}  // namespace ebs_heap_internal

#define EBS_HEAPSORT_SIG(Name) "void " #Name "( ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A )"
#define EBS_HEAPSORT_INDEX_SIG(Name) \
  "void " #Name "( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A )"

template <class Type>
void ebs_heapSortAscend(ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A) {
  ebs_heap_internal::sortRange<false>(arrA, static_cast<ert_TmplArr<int32>*>(nullptr), index1A, index2A,
                                      EBS_HEAPSORT_SIG(ebs_heapSortAscend) ": index invalid or out of range", "");
}

template <class Type>
void ebs_heapSortDescend(ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A) {
  ebs_heap_internal::sortRange<true>(arrA, static_cast<ert_TmplArr<int32>*>(nullptr), index1A, index2A,
                                     EBS_HEAPSORT_SIG(ebs_heapSortDescend) ": index invalid or out of range", "");
}

template <class Type, class IndexType>
void ebs_heapSortAscend(ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A) {
  ebs_heap_internal::sortRange<false>(arrA, &indexArrA, index1A, index2A,
                                      EBS_HEAPSORT_INDEX_SIG(ebs_heapSortAscend) ": index invalid or out of range",
                                      EBS_HEAPSORT_INDEX_SIG(ebs_heapSortAscend) ": arrA and indexArrA are different size");
}

template <class Type, class IndexType>
void ebs_heapSortDescend(ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 index1A, int32 index2A) {
  ebs_heap_internal::sortRange<true>(arrA, &indexArrA, index1A, index2A,
                                     EBS_HEAPSORT_INDEX_SIG(ebs_heapSortDescend) ": index invalid or out of range",
                                     EBS_HEAPSORT_INDEX_SIG(ebs_heapSortDescend) ": arrA and indexArrA are different size");
}

#undef EBS_HEAPSORT_SIG
#undef EBS_HEAPSORT_INDEX_SIG

#endif  // KERNEL_COMMON_SRC_BASIC_HEAPSORT_H_
