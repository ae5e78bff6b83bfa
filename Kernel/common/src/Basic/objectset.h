// ebs_ObjectSet: objects under unique int32 ids, in ascending id order in the
// cursor list, with the ids in a parallel sorted array (binary search, then
// cursor steps). The collection operations that take an int32 take an id;
// indexOfClass answers a position. Stored form: the tag, then in text
// "id = n", the reference, per entry and "end_of_list"; in binary the id
// array as an ebs_IntArr, an int32 count (absent in io types 4 and 5) and
// the references. Binary ids are taken as stored (lookups assume them
// ascending and unique); a failed binary read or copy leaves the set empty.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTSET_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTSET_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/tmpllist.h"

class ebs_ObjectSet : public ebs_ObjectCollection {
 public:
  ebs_ObjectSet() {}
  ebs_ObjectSet(const ebs_ObjectSet& setA);
  explicit ebs_ObjectSet(const ebs_Object& objectA);
  ebs_ObjectSet(const ebs_ObjectSet& setA, const ert_TmplArr<int32>& idArrA);
  ~ebs_ObjectSet() override {}

  using ebs_ObjectCollection::classId;
  using ebs_ObjectCollection::object;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  ebs_Object& copy(const ebs_Object& objectA) override;
  void collectivate() override;
  void free() override;

  ebs_ObjectCollection& operator=(const ebs_ObjectCollection& collectionA) override;
  bool operator!=(const ebs_Object& objectA) const override { return !operator==(objectA); }
  ebs_ClassId classId(int32 idA) const override;
  const ebs_Object& object(int32 idA) const override;
  ebs_ObjectPtr objectPtr(int32 idA) const override;
  int32 indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const override;
  int32 size() const override { return listE.size(); }
  int32 countClass(const ebs_ClassId& classIdA) const override;
  // A held id's element takes a clone of objectA; an id not held raises.
  ebs_Object& set(int32 idA, const ebs_Object& objectA) override;
  ebs_Object& object(int32 idA) override;

  void init() { idArrE.fitMemory = false; }
  ebs_ObjectSet& operator=(const ebs_ObjectSet& setA);
  ebs_ObjectSet& shareFrom(const ebs_ObjectSet& setA);

  bool contains(int32 idA) const { return held(idA) >= 0; }
  int32 indexOfId(int32 idA) const;
  // 0 for an empty set, else the largest id plus one; when the largest is
  // INT32_MAX, that sum's 32-bit wrap INT32_MIN if free, or else the first
  // free id above the smallest (a set never holds every int32).
  int32 nextId() const;
  int32 idAt(int32 indexA) const;
  // The element at position indexA (the cursor walks there).
  const ebs_ObjectRef& refAt(int32 indexA) const;
  const ebs_ObjectRef& objectRef(int32 idA) const;
  ebs_ObjectRef& objectRef(int32 idA);
  ebs_ObjectRef& entry(int32 idA) { return objectRef(idA); }
  int32 id(const ebs_ClassId& classIdA, int32 numberA) const;
  void id(int32 indexA, int32 idA);

  // Inserts idA into the ids only; the caller inserts the element there.
  int32 addId(int32 idA);
  int32 insertId(int32 idA, bool& existsA);
  ebs_ObjectRef& add(int32 idA);
  ebs_ObjectRef& set(int32 idA);
  ebs_Object& add(int32 idA, const ebs_Object& objectA);
  ebs_Object& add(int32 idA, const ebs_ClassId& classIdA);
  ebs_ObjectSet& add(const ebs_ObjectSet& setA);
  void remove(int32 idA);
  int32 removeId(int32 idA);

  const ebs_IntArr& idArr() const { return idArrE; }

 private:
  // The position of idA, -1 when not held.
  int32 held(int32 idA) const;
  int32 sortedPosition(int32 idA) const;

  ert_TmplList<ebs_ObjectRef> listE;
  ebs_IntArr idArrE;
};

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTSET_H_
