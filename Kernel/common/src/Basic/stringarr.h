// ebs_StringArr: growable array of strings, a library object of class 36
// stored with version 100. Copies are deep. Look-ups by value return the size
// when the string is absent; sorts use the library's signed-byte string order
// and its heap procedure. Positions and lengths from callers are checked
// (ert_RangeError before any change); appending from the array itself works
// on a snapshot. The text form writes each string up to its first zero as it
// stands (a double quote inside ends it when read back); the binary form
// refuses a string holding a zero byte, which would split it in two.
#ifndef KERNEL_COMMON_SRC_BASIC_STRINGARR_H_
#define KERNEL_COMMON_SRC_BASIC_STRINGARR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class ebs_IntArr;
class ebs_StringList;

class ebs_StringArr : public ebs_Object, public ert_TmplArr<ebs_String> {
 public:
  typedef ert_TmplArr<ebs_String> Arr;

  ebs_StringArr() {}
  ebs_StringArr(const ebs_StringArr& arrA) : ert_RefCounted(), ebs_Object(), Arr() { operator=(arrA); }
  explicit ebs_StringArr(const ebs_Object& objectA) { operator=(objectA); }
  explicit ebs_StringArr(const ebs_StringList& listA) { operator=(listA); }
  // String i becomes arrA's string at indexArrA[i].
  ebs_StringArr(const ebs_StringArr& arrA, const ebs_IntArr& indexArrA);
  ~ebs_StringArr() override {}

  using Arr::size;
  // Virtual: the checked assignment from an object reaches a derived class's
  // own copy through it.
  virtual ebs_StringArr& operator=(const ebs_StringArr& arrA) {
    Arr::operator=(arrA);
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ebs_StringArr& operator=(const ebs_StringList& listA);
  bool operator==(const ebs_Object& objectA) const override;

  int32 count(const ebs_String& stringA) const;
  int32 index(const ebs_String& stringA) const;
  ebs_IntArr indicesOf(const ebs_String& stringA) const;
  ebs_IntArr indicesNotOf(const ebs_String& stringA) const;

  ebs_StringArr& fill(const ebs_String& stringA);
  // Copies of lengthA strings of arrA from positionA on, clipped at its end.
  ebs_StringArr& subArr(const ebs_StringArr& arrA, int32 positionA, int32 lengthA);
  ebs_StringArr& append(const ebs_String& stringA);
  ebs_StringArr& append(const ebs_StringArr& arrA);

  // orderA 1 descending, any other value ascending.
  ebs_StringArr& sort(int32 orderA);
  ebs_StringArr& sortAscend() { return sort(0); }
  ebs_StringArr& sortDescend() { return sort(1); }
  ebs_StringArr& sort(const ebs_StringArr& arrA, int32 orderA);
  // Entry j: the position before sorting of the string now at j.
  ebs_IntArr sortWithIndex(int32 orderA);
  ebs_IntArr sortWithIndex(const ebs_StringArr& arrA, int32 orderA);
  ebs_IntArr sortedIndexArr(int32 orderA) const;

  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { Arr::free(); }
};

#endif  // KERNEL_COMMON_SRC_BASIC_STRINGARR_H_
