// ebs_ObjectFList: a list of file references (ebs_ObjectFRef) in the circular
// list with cursor. An element names a file whose object is read on first
// need (unload drops it again), holds an object in memory, or both;
// collectivate turns every element into an object in memory. Stored form:
// the tag, then in text one file reference a line (a named element is its
// quoted name) and "end_of_list", in binary an int32 count and the
// references; the text may hand the whole list to another file with
// load "<name>". A stream without class tag is a plain text of file names, one
// a line; an object list or a boxed string list is converted. Positions are
// checked; an element without object (no name, or an empty file) matches no
// class, equals only such an element and raises "holds no object" on access.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTFLIST_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTFLIST_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/tmpllist.h"

class ebs_ObjectList;

class ebs_ObjectFList : public ebs_ObjectCollection {
 public:
  ebs_ObjectFList() {}
  ebs_ObjectFList(const ebs_ObjectFList& listA);
  explicit ebs_ObjectFList(const ebs_Object& objectA);
  explicit ebs_ObjectFList(const ebs_ObjectList& listA);
  // listA's elements startA up to startA + sizeA (cut at its end), assigned
  // as file references; a negative startA raises.
  ebs_ObjectFList(const ebs_ObjectFList& listA, int32 startA, int32 sizeA);
  ~ebs_ObjectFList() override {}

  using ebs_ObjectCollection::classId;
  using ebs_ObjectCollection::object;
  using ebs_ObjectCollection::unload;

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
  // A not-loaded element's file is read into a new object that the element
  // does not keep.
  ebs_ObjectPtr objectPtr(int32 indexA) const override;
  int32 indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const override;
  int32 size() const override { return listE.size(); }
  int32 countClass(const ebs_ClassId& classIdA) const override;
  ebs_Object& set(int32 indexA, const ebs_Object& objectA) override;
  ebs_Object& object(int32 indexA) override;
  // A named element drops its object; an unnamed one is the collection's.
  void unload(int32 indexA, bool recursiveA) override;

  // Element-wise file-reference assignment: names copied, loaded objects
  // cloned; nothing is read.
  ebs_ObjectFList& operator=(const ebs_ObjectFList& listA);
  // In-memory elements holding clones of listA's objects.
  ebs_ObjectFList& operator=(const ebs_ObjectList& listA);
  // Not-loaded elements named by listA's strings ('\' becomes '/').
  ebs_ObjectFList& operator=(const ebs_StringList& listA);
  // Over collectionA's very objects: a file list's names come along.
  void copyFrom(const ebs_ObjectCollection& collectionA);
  // Clones of listA's objects (loaded first) before position indexA
  // (0 to size()); a file that fails to load leaves the clones before it.
  ebs_ObjectFList& insert(int32 indexA, const ebs_ObjectFList& listA);
  // The names in order, "" for an element without one.
  ebs_StringList fileNames() const;

  // Element indexA's object, loaded into the element first when needed;
  // null when it has none (no name, or an empty file).
  ebs_Object* loadedObject(int32 indexA) const;
  const ebs_ObjectFRef& ref(int32 indexA) const;
  ebs_ObjectFRef& ref(int32 indexA);

  // ptrA holds a new file list read from inA, or from the file fileA as
  // named (no search path); after a failed read it holds what was read.
  static ebs_ObjectPtr& load(ebs_ObjectPtr& ptrA, esm_InStream& inA);
  static ebs_ObjectPtr& load(ebs_ObjectPtr& ptrA, const char* fileA);

 private:
  ert_TmplList<ebs_ObjectFRef> listE;
};

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTFLIST_H_
