// ebs_StringList: an ordered list of strings on the circular list template
// (every index access walks the cursor, so even const operations move it),
// with a block stream form (quoted strings closed by "end_of_list", or a
// counted form) and a plain-lines form. ebs_StringListObj boxes a list as a
// library object (class 28). Positions from callers are checked: a negative
// size or an index array entry outside the list raises ert_RangeError before
// anything changes. Texts a form cannot carry are refused at write.
#ifndef KERNEL_COMMON_SRC_BASIC_STRINGLIST_H_
#define KERNEL_COMMON_SRC_BASIC_STRINGLIST_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/tmpllist.h"

class ebs_IntArr;

// The one string order of the library's string sorts: bytes compared as
// signed 8-bit values over the shorter length, then the shorter string first.
// Negative, 0 or positive as aA sorts before, with or after bA.
int32 ebs_compareStrings(const ert_String& aA, const ert_String& bA);

class ebs_StringList : public ert_TmplList<ebs_String> {
 public:
  ebs_StringList() {}
  ebs_StringList(const ebs_StringList& listA) : ert_TmplList<ebs_String>() { operator=(listA); }
  explicit ebs_StringList(const char* fileA) { loadLines(fileA); }
  ~ebs_StringList() {}

  using ert_TmplList<ebs_String>::size;
  // Empty strings appended or the last strings removed until sizeA remain.
  void size(int32 sizeA);

  ebs_StringList& operator=(const ebs_StringList& listA) {
    ert_TmplList<ebs_String>::operator=(listA);
    return *this;
  }
  void operator+=(const ebs_StringList& listA);
  // Copies of listA's strings startA up to endA (exclusive, capped at the
  // count); a negative startA raises.
  ebs_StringList& assign(const ebs_StringList& listA, int32 startA, int32 endA);
  ebs_StringList& assign(const ebs_StringList& listA, const ebs_IntArr& indexArrA);
  bool operator==(const ebs_StringList& listA) const;

  // The position of the first equal string; the count when there is none.
  int32 index(const ebs_String& stringA) const;
  void remove(const ebs_String& stringA);
  ebs_StringList& remove(const ebs_StringList& listA);
  using ert_TmplList<ebs_String>::remove;

  // 0 ascending, 1 descending (stable), any other value leaves the list.
  ebs_StringList& sort(int32 orderA);
  ebs_IntArr sortedIndexArr(int32 orderA) const;

  esm_InStream& readBlock(esm_InStream& inA);
  esm_OutStream& writeBlock(esm_OutStream& outA) const;
  esm_InStream& readLines(esm_InStream& inA);
  esm_OutStream& writeLines(esm_OutStream& outA) const;
  void loadLines(const char* fileA);
  void saveLines(const char* fileA, esm_IOType ioTypeA) const;

 private:
  void swapWithNext(int32 indexA);
};

class ebs_StringListObj : public ebs_Object {
 public:
  ebs_StringListObj() {}
  ebs_StringListObj(const ebs_StringListObj& objA) : ert_RefCounted(), ebs_Object(), list(objA.list) {}
  ~ebs_StringListObj() override {}

  ebs_StringListObj& operator=(const ebs_StringListObj& objA) {
    list = objA.list;
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { list.clear(); }

  // ptrA holds a new list, then the list reads itself from the stream or
  // file; a failed read leaves it as far as it was read (a file that does
  // not open leaves ptrA as it was).
  static esm_InStream& load(ebs_ObjectPtr& ptrA, esm_InStream& inA);
  static void load(ebs_ObjectPtr& ptrA, const char* fileA);

  ebs_StringList list;
};

#endif  // KERNEL_COMMON_SRC_BASIC_STRINGLIST_H_
