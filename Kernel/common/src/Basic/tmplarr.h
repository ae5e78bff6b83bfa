// ert_TmplArr<Type>: the growable array under every array, string and buffer
// of the library. Its size rule never keeps contents when it reallocates:
// growing beyond allocatedSize (or any change with fitMemory set) replaces the
// block; a smaller size keeps block and contents. Allocation failure raises
// ert_Error "...Failed to allocate %i units of %i bytes"; a negative size
// raises ert_RangeError before anything changes (block and contents stay).
#ifndef KERNEL_COMMON_SRC_BASIC_TMPLARR_H_
#define KERNEL_COMMON_SRC_BASIC_TMPLARR_H_

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/types.h"

// Element pairs whose arrays assign one into the other element by element
// (the integer vector arrays from the float ones); specialised true next to
// the element types.
template <class To, class From>
struct ert_ArrConverts : std::false_type {};

template <class Type>
class ert_TmplArr {
 public:
  ert_TmplArr() : data(nullptr), sizeE(0), allocatedSize(0), fitMemory(false), ownData(false) {}
  ert_TmplArr(const ert_TmplArr& arrA) : ert_TmplArr() { operator=(arrA); }
  virtual ~ert_TmplArr() { free(); }

  int32 size() const { return sizeE; }

  // Whether size( sizeA ) takes a new block (contents undefined) rather
  // than keeping the present one.
  bool takesNewBlock(int64 sizeA) const { return allocatedSize < sizeA || (allocatedSize != sizeA && fitMemory); }

  void size(int32 sizeA) {
    if (sizeA < 0) {
      throw ert_RangeError("void ert_TmplArr<Type>::size( int32 sizeA ): negative size %i", sizeA);
    }
    if (takesNewBlock(sizeA)) {
      free();
      if (sizeA > 0) {
        data = allocate(sizeA);
      }
      allocatedSize = sizeA;
      ownData = true;
    }
    sizeE = sizeA;
  }

  void free() {
    if (ownData && data != nullptr) delete[] data;
    data = nullptr;
    sizeE = 0;
    allocatedSize = 0;
    ownData = false;
  }

  ert_TmplArr& operator=(const ert_TmplArr& arrA) {
    if (this == &arrA) return *this;
    // A view of this array's own block (a borrowed part of it) was copied
    // over itself, or, where the resize replaced the block, read after the
    // block was freed: it is copied aside first.
    if (holdsPartOf(arrA)) {
      const ert_TmplArr aside(arrA);
      return operator=(aside);
    }
    size(arrA.sizeE);
    if constexpr (std::is_trivially_copyable_v<Type>) {
      if (sizeE > 0) memcpy(static_cast<void*>(data), arrA.data, sizeof(Type) * sizeE);
    } else {
      for (int32 i = 0; i < sizeE; ++i) data[i] = arrA.data[i];
    }
    return *this;
  }

  // The converting assignment: the size rule with the source's size, then
  // every element converted in index order.
  template <class From, std::enable_if_t<ert_ArrConverts<Type, From>::value, int> = 0>
  ert_TmplArr& operator=(const ert_TmplArr<From>& arrA) {
    size(arrA.sizeE);
    for (int32 i = 0; i < sizeE; ++i) data[i] = arrA.data[i];
    return *this;
  }

  // Whether elements of arrA lie in this array's block: arrA is this array,
  // or a view that borrows a part of its block.
  bool holdsPartOf(const ert_TmplArr& arrA) const {
    if (arrA.sizeE <= 0 || arrA.data == nullptr || data == nullptr || allocatedSize <= 0) return false;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t end = begin + sizeof(Type) * static_cast<size_t>(allocatedSize);
    const uintptr_t from = reinterpret_cast<uintptr_t>(arrA.data);
    return from < end && from + sizeof(Type) * static_cast<size_t>(arrA.sizeE) > begin;
  }

  Type& operator[](int32 indexA) { return data[indexA]; }
  const Type& operator[](int32 indexA) const { return data[indexA]; }

  Type* data;
  int32 sizeE;  // elements in use (read through size())
  int32 allocatedSize;
  bool fitMemory;
  bool ownData;

  // A new block of countA default-constructed elements; failure raises the
  // allocation error of the size rule.
  static Type* allocate(int32 countA) {
    try {
      return new Type[countA];
    } catch (const std::bad_alloc&) {
      allocationFailed(countA);
    }
  }

  // The size rule's allocation error for a block of countA elements.
  [[noreturn]] static void allocationFailed(int32 countA) {
    throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n",
                    "void ert_TmplArr<Type>::size( int32 sizeA )", countA,
                    static_cast<int>(sizeof(Type)));
  }
};

#endif  // KERNEL_COMMON_SRC_BASIC_TMPLARR_H_
