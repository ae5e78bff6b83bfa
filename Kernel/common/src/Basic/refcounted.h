// The counted root of the library: one int32 count, 1 after every construction
// (the creator's reference). A virtual base of strings and objects, the plain
// base of streams. Counts are plain integers: one thread at a time.
#ifndef KERNEL_COMMON_SRC_BASIC_REFCOUNTED_H_
#define KERNEL_COMMON_SRC_BASIC_REFCOUNTED_H_

#include "Kernel/common/src/Basic/types.h"

class esm_InStream;

class ert_RefCounted {
 public:
  ert_RefCounted() : refCount(1) {}
  // A copy is a new object: it starts with its own creator's reference.
  ert_RefCounted(const ert_RefCounted&) : refCount(1) {}
  ert_RefCounted& operator=(const ert_RefCounted&) { return *this; }
  virtual ~ert_RefCounted() {}

  int32 refCount;
};

// Counted pointer base shared by object and stream pointers. Taking an object
// raises its count before the old one is released; the last release deletes
// through the virtual destructor.
template <class Type>
class ert_TmplPtr {
 public:
  ert_TmplPtr() : ptr(nullptr) {}
  explicit ert_TmplPtr(Type* objectA) : ptr(nullptr) { take(objectA); }
  ert_TmplPtr(const ert_TmplPtr& ptrA) : ptr(nullptr) { take(ptrA.ptr); }
  virtual ~ert_TmplPtr() { release(); }

  ert_TmplPtr& operator=(const ert_TmplPtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }

  void take(Type* objectA) {
    if (objectA == ptr) return;
    if (objectA != nullptr) {
      admit(*objectA);
      ++counted(objectA)->refCount;
    }
    release();
    ptr = objectA;
  }

  // Holds a freshly created object (count 1) as its only owner: the creation
  // reference is given up and the pointer's own taken, so the count reads 1.
  // A refused object goes with its creation reference.
  void adopt(Type* objectA) {
    if (objectA != nullptr) {
      try {
        admit(*objectA);
      } catch (...) {
        if (--counted(objectA)->refCount == 0) delete objectA;
        throw;
      }
      --counted(objectA)->refCount;
    }
    take(objectA);
  }

  void release() {
    if (ptr == nullptr) return;
    Type* old = ptr;
    ptr = nullptr;
    if (--counted(old)->refCount == 0) delete old;
  }

  // A new, default-made pointee held alone (the one held before is
  // released once the read is done), which then reads itself from inA, or from the named file,
  // its form detected on opening (a null name is the empty name; failures
  // to open are the file stream's). A failed read leaves the new pointee
  // held. For pointees with a default constructor and a virtual read;
  // defined with the file streams in object.h.
  esm_InStream& load(esm_InStream& inA);
  void load(const char* fileNameA);

  // The pointees of this pointer and ptrA change places; no count changes.
  // Each must be admitted by the other pointer first.
  void swap(ert_TmplPtr& ptrA) {
    if (ptrA.ptr != nullptr) admit(*ptrA.ptr);
    if (ptr != nullptr) ptrA.admit(*ptr);
    Type* held = ptr;
    ptr = ptrA.ptr;
    ptrA.ptr = held;
  }

  Type* get() const { return ptr; }
  Type* operator->() const { return ptr; }
  Type& operator*() const { return *ptr; }
  bool isNull() const { return ptr == nullptr; }
  explicit operator bool() const { return ptr != nullptr; }

 protected:
  // Every object that is to enter the pointer passes here first: take,
  // adopt and swap, and so every assignment, creation and load built on
  // them, also when called through a base class. A typed pointer that holds
  // one class family only throws here for a foreign class (through its base
  // it held any class, which its typed access then took for its own); the
  // pointer is then unchanged.
  virtual void admit(Type& objectA) const { (void)objectA; }

  static ert_RefCounted* counted(Type* objectA) { return objectA; }
  Type* ptr;
};

#endif  // KERNEL_COMMON_SRC_BASIC_REFCOUNTED_H_
