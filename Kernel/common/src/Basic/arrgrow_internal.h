// Growth by one element for the arrays of plain values. append: doubling
// while fitMemory is clear, exactly one more element while it is set;
// pushBack: doubling in every case. Both keep the elements, and the new block
// is taken before the old one is released, so a failed allocation (ert_Error
// from the size rule) leaves the array as it was. Also the take of an array
// read aside (ebs_readArrFresh).
#ifndef KERNEL_COMMON_SRC_BASIC_ARRGROW_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_ARRGROW_INTERNAL_H_

#include <cstring>
#include <type_traits>
#include <utility>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/tmplarr.h"

// Gives arrA the block of blockA (arrA's own owned block is released first,
// its size kept); blockA is left empty.
template <class Type>
void ebs_takeBlock(ert_TmplArr<Type>& arrA, ert_TmplArr<Type>& blockA) {
  int32 size = arrA.sizeE;
  arrA.free();
  arrA.data = blockA.data;
  arrA.allocatedSize = blockA.allocatedSize;
  arrA.ownData = blockA.ownData;
  arrA.sizeE = size;
  blockA.data = nullptr;
  blockA.sizeE = 0;
  blockA.allocatedSize = 0;
  blockA.ownData = false;
}

// The blocks (sizes, capacities and ownership) of arrA and blockA change
// places; each keeps its fitMemory flag.
template <class Type>
void ebs_swapBlocks(ert_TmplArr<Type>& arrA, ert_TmplArr<Type>& blockA) {
  std::swap(arrA.data, blockA.data);
  std::swap(arrA.sizeE, blockA.sizeE);
  std::swap(arrA.allocatedSize, blockA.allocatedSize);
  std::swap(arrA.ownData, blockA.ownData);
}

template <class Type>
void ebs_reallocKeeping(ert_TmplArr<Type>& arrA, int32 capacityA) {
  static_assert(std::is_trivially_copyable_v<Type>, "elements are moved bytewise");
  ert_TmplArr<Type> grown;
  grown.size(capacityA);
  int32 kept = arrA.size() < capacityA ? arrA.size() : capacityA;
  if (kept > 0) memcpy(static_cast<void*>(grown.data), arrA.data, sizeof(Type) * static_cast<size_t>(kept));
  ebs_takeBlock(arrA, grown);
}

// Reads an array through readA( fresh ) into a fresh, empty array, which
// arrA takes only once the read succeeded: a refused read (a damaged or cut
// form) leaves arrA exactly as it was. Read in place, such a read left the
// array sized to the stored count with the elements it had not reached as
// the block held them (heap bytes read as values, or the elements held
// before). arrA takes the result as an assignment from it would leave it
// (the size rule: a block large enough is kept and the elements copied into
// it); where the rule takes a new block, the fresh block is handed over
// instead. The fresh array also keeps a stream over arrA's own block
// (esm_readsFromArr) intact while it reads.
template <class Type, class Read>
void ebs_readArrFresh(ert_TmplArr<Type>& arrA, Read readA) {
  ert_TmplArr<Type> fresh;
  readA(fresh);
  const int32 n = fresh.sizeE;
  if (!arrA.takesNewBlock(n) || fresh.allocatedSize != n) {
    arrA = fresh;
    return;
  }
  ebs_takeBlock(arrA, fresh);
  arrA.sizeE = n;
  arrA.ownData = true;
}

inline int32 ebs_doubledCapacity(int32 sizeA) {
  if (sizeA <= 0) return 1;
  return sizeA > 0x3fffffff ? 0x7fffffff : 2 * sizeA;
}

// An array of 2^31 - 1 elements cannot take one more: that fails like an
// allocation. Unchecked, the doubled capacity stays 2^31 - 1 and the new
// element is written one past the block.
template <class Type>
void ebs_checkRoomForOne(const ert_TmplArr<Type>& arrA) {
  if (arrA.sizeE == INT32_MAX) {
    throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    arrA.sizeE, static_cast<int32>(sizeof(Type)));
  }
}

template <class Type>
void ebs_appendValue(ert_TmplArr<Type>& arrA, Type valueA) {
  ebs_checkRoomForOne(arrA);
  int32 n = arrA.size();
  if (!arrA.fitMemory && n == arrA.allocatedSize) {
    ebs_reallocKeeping(arrA, ebs_doubledCapacity(n));
  } else if (arrA.fitMemory && arrA.allocatedSize != n + 1) {
    ebs_reallocKeeping(arrA, n + 1);
  }
  arrA.data[n] = valueA;
  arrA.sizeE = n + 1;
}

template <class Type>
void ebs_pushBackValue(ert_TmplArr<Type>& arrA, Type valueA) {
  ebs_checkRoomForOne(arrA);
  int32 n = arrA.size();
  if (n == arrA.allocatedSize) ebs_reallocKeeping(arrA, ebs_doubledCapacity(n));
  arrA.data[n] = valueA;
  arrA.sizeE = n + 1;
}

#endif  // KERNEL_COMMON_SRC_BASIC_ARRGROW_INTERNAL_H_
