// Objects a container copy holds aside while it changes its target, in the
// order they were added, read back in that order. They live in blocks small
// enough for the allocator's quick lists: one large block let go of (an
// array of every object taken) made the allocator sort all the small free
// blocks it kept, which cost more than the copy.
#ifndef KERNEL_COMMON_SRC_BASIC_HELDOBJECTS_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_HELDOBJECTS_INTERNAL_H_

#include "Kernel/common/src/Basic/object.h"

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

  // A new empty pointer after the others.
  ebs_ObjectPtr& add() {
    if (last_ == nullptr || last_->count == kPerBlock) {
      Block* block = new Block();
      if (last_ == nullptr) {
        first_ = block;
      } else {
        last_->next = block;
      }
      last_ = block;
    }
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

 private:
  static const int32 kPerBlock = 6;
  struct Block {
    Block* next = nullptr;
    int32 count = 0;
    ebs_ObjectPtr ptrs[kPerBlock];
  };
  Block* first_ = nullptr;
  Block* last_ = nullptr;
  Block* at_ = nullptr;
  int32 index_ = 0;
};

#endif  // KERNEL_COMMON_SRC_BASIC_HELDOBJECTS_INTERNAL_H_
