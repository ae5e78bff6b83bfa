// ebs_ObjectList: an ordered list of owning references in the circular list
// with cursor (every access by index walks from the cursor, so passes in
// index order cost one step each, and even const access moves it). Copies
// clone; the bulk operations with a copy mode share for mode 1. Stored form:
// the tag, then in text one reference a line and "end_of_list", in binary an
// int32 count and the references. The reader also takes "{ ... }", "load"
// and a quoted file name, a plain text of file names, and an object array.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTLIST_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTLIST_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/tmpllist.h"

class ebs_ObjectFList;

class ebs_ObjectList : public ebs_ObjectCollection {
 public:
  ebs_ObjectList() {}
  ebs_ObjectList(const ebs_ObjectList& listA);
  explicit ebs_ObjectList(const ebs_Object& objectA);
  explicit ebs_ObjectList(const ebs_ObjectFList& listA);
  ebs_ObjectList(const ebs_ObjectCollection& collectionA, int32 modeA);
  explicit ebs_ObjectList(const ebs_ObjectCollection& collectionA);
  ~ebs_ObjectList() override {}

  using ebs_ObjectCollection::classId;
  using ebs_ObjectCollection::object;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  ebs_Object& copy(const ebs_Object& objectA) override;
  void collectivate() override;
  void free() override { listE.clear(); }

  ebs_ObjectCollection& operator=(const ebs_ObjectCollection& collectionA) override;
  bool operator!=(const ebs_Object& objectA) const override { return !operator==(objectA); }
  ebs_ClassId classId(int32 indexA) const override;
  const ebs_Object& object(int32 indexA) const override;
  ebs_ObjectPtr objectPtr(int32 indexA) const override { return elementPtr(indexA); }
  int32 indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const override;
  int32 index(const ebs_Object& objectA) const override;
  int32 size() const override { return listE.size(); }
  int32 countClass(const ebs_ClassId& classIdA) const override;
  ebs_Object& set(int32 indexA, const ebs_Object& objectA) override;
  ebs_Object& object(int32 indexA) override;
  virtual ebs_ObjectPtr elementPtr(int32 indexA) const;

  ebs_ObjectList& operator=(const ebs_ObjectList& listA);
  // Clones of listA's objects, each file read on first need; an element
  // without object (no name, an empty file) stays empty.
  ebs_ObjectList& operator=(const ebs_ObjectFList& listA);
  ebs_ObjectRef& append() { return listE.append(); }
  // The copy is taken before the new element is added: objectA may be this
  // list or an object that holds it, whose copy held that empty element too.
  ebs_ObjectList& pushBack(const ebs_Object& objectA) {
    ebs_ObjectPtr clone = objectA.clone();
    append().ptr() = clone;
    return *this;
  }
  ebs_ObjectList& insert(int32 indexA, const ebs_ObjectList& listA);
  ebs_ObjectList& create(const ebs_ClassId& classIdA);
  ebs_ObjectList& copyFrom(const ebs_ObjectCollection& collectionA, int32 modeA);
  ebs_ObjectList& copyFrom(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA, int32 modeA);
  ebs_ObjectList& copyFrom(const ebs_ObjectCollection& collectionA, int32 firstA, int32 countA, int32 modeA);
  ebs_ObjectList& reorder(const ert_TmplArr<int32>& indexArrA);
  ebs_ObjectList& reorder(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA, int32 modeA);

  // The element's reference (position checked).
  const ebs_ObjectRef& ref(int32 indexA) const;
  ebs_ObjectRef& ref(int32 indexA);

 private:
  ert_TmplList<ebs_ObjectRef> listE;
};

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTLIST_H_
