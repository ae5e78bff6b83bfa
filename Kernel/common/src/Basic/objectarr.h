// ebs_ObjectArr: the array of objects, each element an ebs_ObjectRef holding
// one object of any class or none. Assignment, the copy constructor and copy
// give new objects (clones); the bulk operations with a copy mode share the
// source's objects for mode 1 and clone them otherwise. grow moves
// elements by sharing (identity kept); pushBack re-clones them when it grows. Stored form: the
// tag, "size = n" and n references in text; the tag, an int32 count and n
// references in binary; the reader also takes "{ ... }" and "... end_of_list".
// Base of the key-sorted sets, on which the count-changing bulk operations
// raise (they would leave the keys behind).
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTARR_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTARR_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class ebs_ObjectList;

class ebs_ObjectArr : public ebs_ObjectCollection, public ert_TmplArr<ebs_ObjectRef> {
 public:
  ebs_ObjectArr() {}
  ebs_ObjectArr(const ebs_ObjectArr& arrA);
  explicit ebs_ObjectArr(const ebs_Object& objectA);
  explicit ebs_ObjectArr(const ebs_ObjectList& listA);
  ebs_ObjectArr(const ebs_ObjectCollection& collectionA, int32 modeA);
  explicit ebs_ObjectArr(const ebs_ObjectCollection& collectionA);
  ~ebs_ObjectArr() override {}

  using ebs_ObjectCollection::classId;
  using ebs_ObjectCollection::object;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  ebs_Object& copy(const ebs_Object& objectA) override;
  void collectivate() override;
  void free() override { ert_TmplArr<ebs_ObjectRef>::free(); }

  ebs_ObjectCollection& operator=(const ebs_ObjectCollection& collectionA) override;
  bool operator!=(const ebs_Object& objectA) const override { return !operator==(objectA); }
  ebs_ClassId classId(int32 indexA) const override;
  const ebs_Object& object(int32 indexA) const override;
  ebs_ObjectPtr objectPtr(int32 indexA) const override;
  int32 indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const override;
  int32 size() const override { return sizeE; }
  int32 countClass(const ebs_ClassId& classIdA) const override;
  ebs_Object& set(int32 indexA, const ebs_Object& objectA) override;
  ebs_Object& object(int32 indexA) override;

  void size(int32 sizeA) { ert_TmplArr<ebs_ObjectRef>::size(sizeA); }
  ebs_ObjectArr& operator=(const ebs_ObjectArr& arrA);
  ebs_ObjectArr& operator=(const ebs_ObjectList& listA);
  ebs_ObjectArr& copyFrom(const ebs_ObjectCollection& collectionA, int32 modeA);
  ebs_ObjectArr& select(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA, int32 modeA);
  ebs_ObjectArr& copyRefs(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA, int32 modeA) {
    return select(collectionA, indexArrA, modeA);
  }
  ebs_ObjectArr& reorder(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA, int32 modeA);
  ebs_ObjectArr& subArr(const ebs_ObjectCollection& collectionA, int32 positionA, int32 lengthA, int32 modeA);
  ebs_ObjectArr& create(const ebs_ClassId& classIdA);
  ebs_ObjectRef& grow();
  // Appends a clone of objectA. A full block doubles, and every former
  // element then holds a new clone of its object (the former objects are
  // released): references to elements taken before the push do not survive
  // it. A failure changes nothing.
  ebs_ObjectArr& pushBack(const ebs_Object& objectA);
  // Appends a clone of every object of collectionA in index order (a null
  // entry stays null), the count taken first: an array appended to itself
  // holds its objects twice. Not an overload of pushBack, which callers use
  // to nest an array as one element.
  ebs_ObjectArr& pushBackAll(const ebs_ObjectCollection& collectionA);

 protected:
  // The key-sorted sets refuse operations that change the count.
  void refuseKeyed(const char* sigA) const;
  // grow without the refusal: the sets' own growth.
  ebs_ObjectRef& growShared();
};

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTARR_H_
