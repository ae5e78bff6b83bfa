// ebs_ObjectCollection: the contract of every object container (array, list,
// file list, id- and key-sorted sets): elements at positions 0 to size() - 1,
// each holding one object or none. Positions are checked (ert_RangeError
// before anything changes); an empty element matches no class, and reaching
// its object raises a "no object" error. ebs_ObjectCollectionPtr (objectptr.h)
// holds any collection.
#ifndef KERNEL_COMMON_SRC_BASIC_COLLECTION_H_
#define KERNEL_COMMON_SRC_BASIC_COLLECTION_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/objectref.h"

class ebs_ObjectCollection : public ebs_Object {
 public:
  ebs_ObjectCollection() {}
  ebs_ObjectCollection(const ebs_ObjectCollection&) : ert_RefCounted(), ebs_Object() {}
  ~ebs_ObjectCollection() override {}

  using ebs_Object::operator=;
  using ebs_Object::classId;

  virtual ebs_ObjectCollection& operator=(const ebs_ObjectCollection&) { return *this; }
  virtual bool operator!=(const ebs_Object& objectA) const = 0;
  virtual ebs_ClassId classId(int32 indexA) const = 0;
  virtual const ebs_Object& object(int32 indexA) const = 0;
  // Shares element indexA's object; empty for an empty element.
  virtual ebs_ObjectPtr objectPtr(int32 indexA) const;
  virtual int32 indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const = 0;
  virtual int32 index(const ebs_Object& objectA) const;
  virtual int32 size() const = 0;
  virtual int32 countClass(const ebs_ClassId& classIdA) const = 0;
  virtual ebs_Object& set(int32 indexA, const ebs_Object& objectA) = 0;
  virtual ebs_Object& object(int32 indexA) = 0;
  // Drops what element indexA loaded from a file; recursiveA reaches into
  // elements that are collections themselves.
  virtual void unload(int32 indexA, bool recursiveA);

  void unload(bool recursiveA);
};

// The class queries of every container over its elements 0 to countA - 1,
// objectAtA(i) giving element i's object or null: empty elements match no
// class; a negative numberA never reaches 0 and is not counted down (from
// INT32_MIN that would overflow at the first match).
template <class ObjectAt>
int32 ebs_indexOfClass(int32 countA, ObjectAt objectAtA, const ebs_ClassId& classIdA, int32 numberA) {
  for (int32 i = 0; i < countA; ++i) {
    const ebs_Object* object = objectAtA(i);
    if (object == nullptr || !object->isA(classIdA)) continue;
    if (numberA == 0) return i;
    if (numberA > 0) --numberA;
  }
  return countA;
}

template <class ObjectAt>
int32 ebs_countClass(int32 countA, ObjectAt objectAtA, const ebs_ClassId& classIdA) {
  int32 count = 0;
  for (int32 i = 0; i < countA; ++i) {
    const ebs_Object* object = objectAtA(i);
    if (object != nullptr && object->isA(classIdA)) ++count;
  }
  return count;
}

// collectivate of every held object, in index order.
template <class ObjectAt>
void ebs_collectivateAll(int32 countA, ObjectAt objectAtA) {
  for (int32 i = 0; i < countA; ++i) {
    ebs_Object* object = objectAtA(i);
    if (object != nullptr) object->collectivate();
  }
}

// What the int32 element operations of collectionA take for its element at
// position jA: the position, or for an id set (whose int32 operations take
// ids) that element's id. The operations that walk every element of another
// collection go through it: walking an id set's positions as ids raised
// "id '0' is not contained" (or reached another element) unless its ids were
// 0 to size() - 1.
int32 ebs_elementAddress(const ebs_ObjectCollection& collectionA, int32 jA);

// The nA objects a bulk copy takes from collectionA, the i-th at
// addressA( i ), shared for mode 1 and cloned otherwise, built into takenA
// before the copy's target changes: the source may be a member of an object
// that one of the target's own elements owns, deleted with that element
// whatever the source's own count (a hold on the source kept nothing alive;
// the copy read on from its freed elements and the hold's release wrote to
// its freed count).
template <class Address>
void ebs_takeObjects(ert_TmplArr<ebs_ObjectRef>& takenA, const ebs_ObjectCollection& collectionA, int32 nA,
                     Address addressA, int32 modeA) {
  takenA.size(nA);
  for (int32 i = 0; i < nA; ++i) ebs_takeObject(takenA.data[i], collectionA.objectPtr(addressA(i)), modeA);
}

// Every element of collectionA, in the order ebs_elementAddress walks them.
inline void ebs_takeObjects(ert_TmplArr<ebs_ObjectRef>& takenA, const ebs_ObjectCollection& collectionA, int32 modeA) {
  ebs_takeObjects(
      takenA, collectionA, collectionA.size(), [&collectionA](int32 iA) { return ebs_elementAddress(collectionA, iA); },
      modeA);
}

// ert_RangeError "<sigA>:\nindexA = <i> is out of range [0, <size>)" unless
// 0 <= indexA < sizeA.
void ebs_checkPosition(int32 indexA, int32 sizeA, const char* sigA);
// ert_Error "<sigA>:\nelement <i> holds no object".
[[noreturn]] void ebs_noObject(int32 indexA, const char* sigA);

#endif  // KERNEL_COMMON_SRC_BASIC_COLLECTION_H_
