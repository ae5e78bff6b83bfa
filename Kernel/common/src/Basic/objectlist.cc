#include "Kernel/common/src/Basic/objectlist.h"

#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/heldobjects_internal.h"
#include "Kernel/common/src/Basic/listform_internal.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Basic/stringlist.h"

namespace {

// The source of every assignment and copy below may be an object that only
// one of this list's own elements keeps alive (list = list.object( 0 )), or
// a member of an object that one of them owns, which emptying the list or
// assigning that element would delete while it is still to be read: each
// makes its new elements in a list aside, which listA takes once they are
// made. A hold on the source kept only the first kind alive; of the second,
// the copy read on from its freed elements and the hold's release wrote to
// its freed count. A failure keeps the elements made before it (listA takes
// those, and the error goes on), as making them in listA itself did.
template <class Fill>
void refill(ert_TmplList<ebs_ObjectRef>& listA, Fill fillA) {
  ert_TmplList<ebs_ObjectRef> made;
  try {
    fillA(made);
  } catch (...) {
    listA.take(made);
    throw;
  }
  listA.take(made);
}

// listA takes the nA objects of collectionA at addressA( i ), shared for
// mode 1 and cloned otherwise; a failure leaves it as it was. The source
// may be an object that only one of listA's objects keeps alive, or a
// member of one of them: listA's former elements stay, alive, until the
// source is read.
template <class Address>
void takeFrom(ert_TmplList<ebs_ObjectRef>& listA, const ebs_ObjectCollection& collectionA, int32 nA, Address addressA,
              int32 modeA) {
  // Shared from an array or a list (at positions checked before), which
  // gives its objects without a failure: the elements are set in place,
  // and only an object listA alone holds, which would be deleted as its
  // element changes, is kept aside; the elements past nA go once the
  // source is read.
  if (modeA == 1 && (collectionA.isA(ebs_basicClassId(ebs_CID_ObjectArr)) ||
                     collectionA.isA(ebs_basicClassId(ebs_CID_ObjectList)))) {
    std::vector<ebs_ObjectPtr> alone;
    const int32 common = listA.size() < nA ? listA.size() : nA;
    ert_TmplListElement<ebs_ObjectRef>* element = listA.first;
    for (int32 i = 0; i < common; ++i, element = element->next) {
      const ebs_Object* held = element->value.get();
      if (held != nullptr && held->refCount == 1) alone.push_back(element->value.ptr());
      element->value = collectionA.objectPtr(addressA(i));
    }
    for (int32 i = common; i < nA; ++i) listA.append() = collectionA.objectPtr(addressA(i));
    while (listA.size() > nA) listA.remove(listA.size() - 1);
    return;
  }
  // The new elements are made apart while listA keeps its own: a clone of
  // a source that holds listA itself read listA's half-made new elements
  // and took a copy of those instead of listA as it was.
  ert_TmplList<ebs_ObjectRef> made;
  for (int32 i = 0; i < nA; ++i) ebs_takeObject(made.append(), collectionA.objectPtr(addressA(i)), modeA);
  listA.take(made);
}

}  // namespace

ebs_ObjectList::ebs_ObjectList(const ebs_ObjectList& listA) : ert_RefCounted(), ebs_ObjectCollection() { operator=(listA); }

ebs_ObjectList::ebs_ObjectList(const ebs_Object& objectA) { operator=(objectA); }

ebs_ObjectList::ebs_ObjectList(const ebs_ObjectFList& listA) { operator=(listA); }

ebs_ObjectList::ebs_ObjectList(const ebs_ObjectCollection& collectionA, int32 modeA) { copyFrom(collectionA, modeA); }

ebs_ObjectList::ebs_ObjectList(const ebs_ObjectCollection& collectionA) { copyFrom(collectionA, 1); }

const ebs_ClassId& ebs_ObjectList::classId() const { return ebs_basicClassId(ebs_CID_ObjectList); }

const ebs_ObjectRef& ebs_ObjectList::ref(int32 indexA) const {
  ebs_checkPosition(indexA, listE.size(), "const ebs_ObjectRef& ebs_ObjectList::ref( int32 indexA ) const");
  return listE.element(indexA);
}

ebs_ObjectRef& ebs_ObjectList::ref(int32 indexA) {
  ebs_checkPosition(indexA, listE.size(), "ebs_ObjectRef& ebs_ObjectList::ref( int32 indexA )");
  return listE.element(indexA);
}

ebs_Object& ebs_ObjectList::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ebs_basicClassId(ebs_CID_ObjectList))) {
    operator=(static_cast<const ebs_ObjectList&>(objectA));
    return *this;
  }
  if (objectA.isA(ebs_basicClassId(ebs_CID_ObjectFList))) {
    operator=(static_cast<const ebs_ObjectFList&>(objectA));
    return *this;
  }
  if (objectA.isA(ebs_basicClassId(ebs_CID_StringListObj))) {
    // A list of file names: each file read through a temporary file list.
    operator=(ebs_ObjectFList(objectA));
    return *this;
  }
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectArr))) {
    throw ert_Error("ebs_Object& ebs_ObjectList::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, classId().name);
  }
  const ebs_ObjectArr& arr = static_cast<const ebs_ObjectArr&>(objectA);
  // Emptied, then each element appended and cloned in (a clone that fails
  // leaves the ones before it).
  refill(listE, [&arr](ert_TmplList<ebs_ObjectRef>& madeA) {
    for (int32 i = 0; i < arr.size(); ++i) madeA.append() = arr.ert_TmplArr<ebs_ObjectRef>::operator[](i);
  });
  return *this;
}

ebs_ObjectCollection& ebs_ObjectList::operator=(const ebs_ObjectCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

ebs_ObjectList& ebs_ObjectList::operator=(const ebs_ObjectList& listA) {
  if (this == &listA) return *this;
  refill(listE, [&listA](ert_TmplList<ebs_ObjectRef>& madeA) {
    for (int32 i = 0; i < listA.size(); ++i) madeA.append() = listA.listE.element(i);
  });
  return *this;
}

ebs_ObjectList& ebs_ObjectList::operator=(const ebs_ObjectFList& listA) {
  // Emptied first, then each file loaded and its object cloned in, so a
  // file that fails to load leaves the elements before it.
  refill(listE, [&listA](ert_TmplList<ebs_ObjectRef>& madeA) {
    for (int32 i = 0; i < listA.size(); ++i) {
      const ebs_Object* object = listA.loadedObject(i);
      ebs_ObjectRef& element = madeA.append();
      if (object != nullptr) element.assign(*object);
    }
  });
  return *this;
}

bool ebs_ObjectList::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectList))) return false;
  const ebs_ObjectList& other = static_cast<const ebs_ObjectList&>(objectA);
  if (size() != other.size()) return false;
  // Each pair by the element object's own equality, even when both lists
  // hold the same object (an object need not equal itself); two empty
  // elements are equal, an empty and a held one are not.
  for (int32 i = 0; i < size(); ++i) {
    const ebs_Object* theirs = other.listE.element(i).get();
    const ebs_Object* mine = listE.element(i).get();
    if (mine == nullptr || theirs == nullptr) {
      if (mine != theirs) return false;
    } else if (!mine->operator==(*theirs)) {
      return false;
    }
  }
  return true;
}

esm_OutStream& ebs_ObjectList::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  return ebs_writeListForm(outA, listE);
}

esm_InStream& ebs_ObjectList::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_ClassId cid = ebs_ClassId::peek(inA);
  if (ebs_readsFileNames(inA, cid)) {
    // A plain text of file names, one a line, read by a file list.
    ebs_ObjectFList names;
    names.read(inA);
    operator=(names);
    return inA;
  }
  if (cid.number != 0 && !cid.isA(ebs_basicClassId(ebs_CID_ObjectList))) {
    ebs_ObjectRef other;
    other.read(inA);
    if (other.isNull()) return inA;
    operator=(*other.get());
    return inA;
  }
  // The stream may read bytes that one of the elements alone keeps (a byte
  // array holding this very form): emptied first, they were freed under the
  // stream. Elements that may hold such bytes go once the read is done.
  ebs_HeldObjects held;
  for (int32 i = 0; i < listE.size(); ++i) {
    const ebs_ObjectPtr& element = listE.element(i).ptr();
    if (ebs_mayHoldOthers(element.get())) held.add() = element;
  }
  free();
  ebs_Object::read(inA);
  ebs_readListForm(inA, *this, listE, true, "esm_InStream& ebs_ObjectList::read( esm_InStream& inA )");
  return inA;
}

ebs_Object& ebs_ObjectList::copy(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_ObjectList, "ebs_Object& ebs_ObjectList::copy( const ebs_Object& objectA )");
  const ebs_ObjectList& source = static_cast<const ebs_ObjectList&>(objectA);
  // Emptied, then each element made and copied in, so a failure keeps the
  // elements before it.
  refill(listE, [&source](ert_TmplList<ebs_ObjectRef>& madeA) {
    for (int32 i = 0; i < source.size(); ++i) {
      const ebs_Object* from = source.listE.element(i).get();
      ebs_ObjectRef& element = madeA.append();
      if (from == nullptr) continue;
      element.ptr().create(from->classId());
      element.get()->copy(*from);
    }
  });
  return *this;
}

void ebs_ObjectList::collectivate() {
  ebs_collectivateAll(size(), [this](int32 iA) { return listE.element(iA).get(); });
}

ebs_ClassId ebs_ObjectList::classId(int32 indexA) const { return object(indexA).classId(); }

// An empty element has no object to return a reference to (it would be a
// null reference), so it raises.
const ebs_Object& ebs_ObjectList::object(int32 indexA) const {
  const char* sig = "const ebs_Object& ebs_ObjectList::object( int32 indexA ) const";
  ebs_checkPosition(indexA, size(), sig);
  const ebs_ObjectRef& element = listE.element(indexA);
  if (element.isNull()) ebs_noObject(indexA, sig);
  return *element.get();
}

ebs_Object& ebs_ObjectList::object(int32 indexA) {
  const char* sig = "ebs_Object& ebs_ObjectList::object( int32 indexA )";
  ebs_checkPosition(indexA, size(), sig);
  ebs_ObjectRef& element = listE.element(indexA);
  if (element.isNull()) ebs_noObject(indexA, sig);
  return *element.get();
}

ebs_ObjectPtr ebs_ObjectList::elementPtr(int32 indexA) const {
  ebs_checkPosition(indexA, size(), "ebs_ObjectPtr ebs_ObjectList::elementPtr( int32 indexA ) const");
  return listE.element(indexA).ptr();
}

int32 ebs_ObjectList::indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const {
  return ebs_indexOfClass(size(), [this](int32 iA) { return listE.element(iA).get(); }, classIdA, numberA);
}

int32 ebs_ObjectList::index(const ebs_Object& objectA) const {
  for (int32 i = 0; i < size(); ++i) {
    if (listE.element(i).get() == &objectA) return i;
  }
  return size();
}

int32 ebs_ObjectList::countClass(const ebs_ClassId& classIdA) const {
  return ebs_countClass(size(), [this](int32 iA) { return listE.element(iA).get(); }, classIdA);
}

ebs_Object& ebs_ObjectList::set(int32 indexA, const ebs_Object& objectA) {
  object(indexA).operator=(objectA);
  return object(indexA);
}

ebs_ObjectList& ebs_ObjectList::insert(int32 indexA, const ebs_ObjectList& listA) {
  if (indexA < 0 || indexA > size()) {
    throw ert_RangeError("%s:\nindexA = %i is out of range [0, %i]",
                         "ebs_ObjectList& ebs_ObjectList::insert( int32 indexA, const ebs_ObjectList& listA )", indexA,
                         size());
  }
  // From the last of listA down, each inserted at indexA and cloned in, so
  // a clone that fails keeps the ones after it. Inserting into the list
  // being read would shift its elements: from this list itself every clone
  // is taken first.
  if (&listA == this) {
    ert_TmplList<ebs_ObjectRef> clones;
    for (int32 j = 0; j < listA.size(); ++j) clones.append(listA.listE.element(j));
    for (int32 j = clones.size() - 1; j >= 0; --j) listE.insert(indexA) = clones.element(j).ptr();
    return *this;
  }
  for (int32 j = listA.size() - 1; j >= 0; --j) listE.insert(indexA) = listA.listE.element(j);
  return *this;
}

ebs_ObjectList& ebs_ObjectList::create(const ebs_ClassId& classIdA) {
  for (int32 i = 0; i < size(); ++i) listE.element(i).ptr().create(classIdA);
  return *this;
}

ebs_ObjectList& ebs_ObjectList::copyFrom(const ebs_ObjectCollection& collectionA, int32 modeA) {
  if (this == &collectionA) return *this;
  takeFrom(
      listE, collectionA, collectionA.size(), [&collectionA](int32 iA) { return ebs_elementAddress(collectionA, iA); },
      modeA);
  return *this;
}

ebs_ObjectList& ebs_ObjectList::copyFrom(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA,
                                         int32 modeA) {
  const char* sig =
      "ebs_ObjectList& ebs_ObjectList::copyFrom( const ebs_ObjectCollection& collectionA, const ebs_IntArr& indexArrA, "
      "int32 modeA )";
  if (this == &collectionA) {
    ebs_ObjectList shared(collectionA, 1);
    return copyFrom(shared, indexArrA, modeA);
  }
  int32 n = indexArrA.size();
  for (int32 i = 0; i < n; ++i) ebs_checkPosition(indexArrA[i], collectionA.size(), sig);
  // Positions, not ids, as in the whole copy above.
  takeFrom(listE, collectionA, n, [&collectionA, &indexArrA](int32 iA) { return ebs_elementAddress(collectionA, indexArrA[iA]); },
           modeA);
  return *this;
}

ebs_ObjectList& ebs_ObjectList::copyFrom(const ebs_ObjectCollection& collectionA, int32 firstA, int32 countA,
                                         int32 modeA) {
  if (firstA < 0 || countA < 0) {
    throw ert_RangeError(
        "%s:\nfirstA = %i and countA = %i must not be negative",
        "ebs_ObjectList& ebs_ObjectList::copyFrom( const ebs_ObjectCollection& collectionA, int32 firstA, int32 countA, "
        "int32 modeA )",
        firstA, countA);
  }
  if (this == &collectionA) {
    ebs_ObjectList shared(collectionA, 1);
    return copyFrom(shared, firstA, countA, modeA);
  }
  int32 total = collectionA.size();
  int32 n = firstA >= total ? 0 : (countA < total - firstA ? countA : total - firstA);
  takeFrom(listE, collectionA, n, [&collectionA, firstA](int32 iA) { return ebs_elementAddress(collectionA, firstA + iA); },
           modeA);
  return *this;
}

ebs_ObjectList& ebs_ObjectList::reorder(const ert_TmplArr<int32>& indexArrA) {
  int32 n = indexArrA.size();
  for (int32 i = 0; i < n; ++i) {
    ebs_checkPosition(indexArrA[i], size(), "ebs_ObjectList& ebs_ObjectList::reorder( const ebs_IntArr& indexArrA )");
  }
  ebs_ObjectArr shared(*this, 1);
  for (int32 i = 0; i < n; ++i) {
    ebs_ObjectRef& element = i < size() ? listE.element(i) : listE.append();
    element = shared.objectPtr(indexArrA[i]);
  }
  while (size() > n) listE.remove(n);
  return *this;
}

ebs_ObjectList& ebs_ObjectList::reorder(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA,
                                        int32 modeA) {
  if (this == &collectionA) return reorder(indexArrA);
  int32 n = collectionA.size();
  int32 m = indexArrA.size() < n ? indexArrA.size() : n;
  for (int32 i = 0; i < m; ++i) {
    ebs_checkPosition(indexArrA[i], n,
                      "ebs_ObjectList& ebs_ObjectList::reorder( const ebs_ObjectCollection& collectionA, const ebs_IntArr& "
                      "indexArrA, int32 modeA )");
  }
  takeFrom(
      listE, collectionA, n,
      [&collectionA, &indexArrA, m](int32 iA) { return ebs_elementAddress(collectionA, iA < m ? indexArrA[iA] : iA); }, modeA);
  return *this;
}
