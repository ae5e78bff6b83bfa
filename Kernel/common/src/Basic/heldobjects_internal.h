// Objects a container copy holds aside while it changes its target, in the
// order they were added, read back in that order. They live in blocks small
// enough for the allocator's quick lists: one large block let go of (an
// array of every object taken) made the allocator sort all the small free
// blocks it kept, which cost more than the copy.
#ifndef KERNEL_COMMON_SRC_BASIC_HELDOBJECTS_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_HELDOBJECTS_INTERNAL_H_

#include <typeinfo>

#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/object.h"

// A boxed number or bool of exactly its class: it holds its value and no
// other object, so no container lies in it or lives by it. (A class derived
// from one may hold more, and its clone may raise.)
inline bool ebs_holdsOnlyAValue(const ebs_Object& objectA) {
  const std::type_info& type = typeid(objectA);
  return type == typeid(ebs_IntObj) || type == typeid(ebs_Int64Obj) || type == typeid(ebs_FloatObj) ||
         type == typeid(ebs_DoubleObj) || type == typeid(ebs_BoolObj);
}

// An object a container lets go of that may hold other objects: a source
// still to be read may be one of them, or a member of one.
inline bool ebs_mayHoldOthers(const ebs_Object* objectA) {
  return objectA != nullptr && !ebs_holdsOnlyAValue(*objectA);
}

// Letting go of objectA may delete a source still to be read: it is held
// nowhere else and may hold other objects.
inline bool ebs_mayDeleteOthers(const ebs_Object* objectA) {
  return objectA != nullptr && objectA->refCount == 1 && ebs_mayHoldOthers(objectA);
}

// A container's object formerA, held by it alone, takes the value of
// sourceA in place of a clone: both hold only a value of the same class, so
// the assignment is the clone's own, allocates nothing and cannot fail.
inline bool ebs_takesValueInPlace(const ebs_Object* formerA, const ebs_Object* sourceA) {
  return formerA != nullptr && sourceA != nullptr && formerA->refCount == 1 && typeid(*formerA) == typeid(*sourceA) &&
         ebs_holdsOnlyAValue(*sourceA);
}

class ebs_HeldObjects {
 public:
  ebs_HeldObjects() {}
  ebs_HeldObjects(const ebs_HeldObjects&) = delete;
  ebs_HeldObjects& operator=(const ebs_HeldObjects&) = delete;
  ~ebs_HeldObjects() {
    while (first_ != nullptr) {
      Block* next = first_->next;
      delete first_;
      first_ = next;
    }
  }

  // A new empty pointer after the others, for the element at indexA.
  ebs_ObjectPtr& add(int32 indexA = 0) {
    if (last_ == nullptr || last_->count == kPerBlock) {
      Block* block = new Block();
      if (last_ == nullptr) {
        first_ = block;
      } else {
        last_->next = block;
      }
      last_ = block;
    }
    last_->indexes[last_->count] = indexA;
    return last_->ptrs[last_->count++];
  }

  // The pointers again from the first: next() gives one after the other.
  void rewind() {
    at_ = first_;
    index_ = 0;
  }
  ebs_ObjectPtr& next() {
    if (index_ == kPerBlock) {
      at_ = at_->next;
      index_ = 0;
    }
    return at_->ptrs[index_++];
  }
  // The pointer added for the element at indexA when it is the next one,
  // else null (asked in the order the elements were added).
  ebs_ObjectPtr* nextFor(int32 indexA) {
    if (at_ != nullptr && index_ == at_->count) {
      at_ = at_->next;
      index_ = 0;
    }
    if (at_ == nullptr || at_->indexes[index_] != indexA) return nullptr;
    return &at_->ptrs[index_++];
  }

 private:
  static const int32 kPerBlock = 5;
  struct Block {
    Block* next = nullptr;
    int32 count = 0;
    int32 indexes[kPerBlock];
    ebs_ObjectPtr ptrs[kPerBlock];
  };
  Block* first_ = nullptr;
  Block* last_ = nullptr;
  Block* at_ = nullptr;
  int32 index_ = 0;
};

// Room, made before a container changes, for as many objects as it may
// have to keep alive while it reads its source: keeping one then allocates
// nothing and cannot fail. The room is the thread's one array of slots,
// made (or grown) once and kept for the copies after: small blocks made
// anew for every twelve elements of every copy cost near a tenth of a
// shared copy of boxed values (which keeps none of them), and one large
// array let go of after each copy would make the allocator sort every small
// free block it kept (see above). A copy that starts while another on this
// thread holds the array (an object let go of copies a container), and room
// past kMostPooled slots, take small blocks of their own.
class ebs_KeptObjects {
 public:
  explicit ebs_KeptObjects(int32 roomA) {
    if (roomA <= 0) return;
    Pool& pool = threadPool();
    if (!pool.inUse && roomA <= kMostPooled) {
      if (pool.capacity < roomA) pool.grow(roomA);
      pool.inUse = true;
      pooled_ = pool.slots;
      return;
    }
    for (int32 room = 0; room < roomA; room += kPerBlock) {
      Block* block = new Block();
      block->next = free_;
      free_ = block;
    }
  }
  ebs_KeptObjects(const ebs_KeptObjects&) = delete;
  ebs_KeptObjects& operator=(const ebs_KeptObjects&) = delete;
  ~ebs_KeptObjects() {
    if (pooled_ != nullptr) {
      // Held until the last kept object is let go of: one that copies a
      // container takes blocks of its own.
      for (int32 i = 0; i < pooledCount_; ++i) letGo(pooled_[i]);
      threadPool().inUse = false;
      return;
    }
    for (Block* block : {used_, free_}) {
      while (block != nullptr) {
        for (int32 i = 0; i < block->count; ++i) letGo(block->objects[i]);
        Block* next = block->next;
        delete block;
        block = next;
      }
    }
  }

  // ptrA's object kept here, ptrA left empty; within the room made.
  void keep(ebs_ObjectPtr& ptrA) {
    if (ptrA.isNull()) return;
    ebs_Object* object = ptrA.get();
    if (pooled_ != nullptr) {
      ++object->refCount;
      ptrA.release();
      pooled_[pooledCount_++] = object;
      return;
    }
    if (used_ == nullptr || used_->count == kPerBlock) {
      Block* block = free_;
      free_ = block->next;
      block->next = used_;
      used_ = block;
    }
    ++object->refCount;
    ptrA.release();
    used_->objects[used_->count++] = object;
  }

 private:
  static const int32 kPerBlock = 12;
  // 8 MiB of slots at most stay with a thread.
  static const int32 kMostPooled = 1 << 20;
  struct Block {
    Block* next;
    int32 count;
    ebs_Object* objects[kPerBlock];
  };
  struct Pool {
    Pool() {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { delete[] slots; }
    // Room for roomA slots at least (doubling, up to kMostPooled); a block
    // that cannot be had raises with the slots as they were.
    void grow(int32 roomA) {
      int32 grown = capacity > kMostPooled / 2 ? kMostPooled : 2 * capacity;
      if (grown < roomA) grown = roomA;
      ebs_Object** made = new ebs_Object*[static_cast<size_t>(grown)];
      delete[] slots;
      slots = made;
      capacity = grown;
    }
    ebs_Object** slots = nullptr;
    int32 capacity = 0;
    bool inUse = false;
  };
  static Pool& threadPool() {
    thread_local Pool pool;
    return pool;
  }
  static void letGo(ebs_Object* objectA) {
    if (--objectA->refCount == 0) delete objectA;
  }
  Block* used_ = nullptr;
  Block* free_ = nullptr;
  ebs_Object** pooled_ = nullptr;
  int32 pooledCount_ = 0;
};

// The second walk of a container copy, for its element iA (of those it
// had): the element takes the object made aside for it in heldA (a clone,
// or the very object taken before the container changed), else, when the
// copy clones, the source's value in its own object inPlaceA() (a boxed
// value of the same class), else the very object objectAtA( iA, into )
// gives when sharingA, else none. swapA( into ) puts into's object in the
// element and hands back the former one, kept in keptA (or in its slot)
// while it may hold a source still to be read. The list and the set copies
// share this one walk.
template <class ObjectAt, class InPlace, class Swap>
void ebs_takeIntoElement(int32 iA, ebs_HeldObjects& heldA, ebs_KeptObjects& keptA, bool clonesA, bool sharingA,
                         ObjectAt objectAtA, InPlace inPlaceA, Swap swapA) {
  ebs_ObjectPtr* slot = heldA.nextFor(iA);
  if (slot == nullptr && clonesA) {
    ebs_ObjectPtr from;
    objectAtA(iA, from);
    if (!from.isNull()) {
      inPlaceA() = *from;  // a value in place (an element without slot)
      return;
    }
  }
  ebs_ObjectPtr incoming;
  ebs_ObjectPtr& into = slot != nullptr ? *slot : incoming;
  if (sharingA) objectAtA(iA, into);
  swapA(into);
  // into now holds the former object: kept (in its slot, or the room
  // made) while it may hold the source.
  if (!ebs_mayDeleteOthers(into.get())) {
    into.release();
  } else if (slot == nullptr) {
    keptA.keep(into);
  }
}

#endif  // KERNEL_COMMON_SRC_BASIC_HELDOBJECTS_INTERNAL_H_
