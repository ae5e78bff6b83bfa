#include "Kernel/common/src/Basic/objectset.h"

#include <cstdint>
#include <set>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/heldobjects_internal.h"

namespace {

const char* const kAddIdSig = "int32 ebs_ObjectSet::addId( int32 idA )";

// Ids move as one block into an array grown by 64 entries (up to 2^31 - 1,
// where n + 64 overflowed), kept otherwise; a full array of 2^31 - 1 ids
// refuses one more like an allocation.
void insertAt(ebs_IntArr& idsA, int32 positionA, int32 idA) {
  int32 n = idsA.size();
  if (n == idsA.allocatedSize) {
    ebs_checkRoomForOne(idsA);
    const int32 capacity = n > INT32_MAX - 64 ? INT32_MAX : n + 64;
    ert_TmplArr<int32> grown;
    grown.size(capacity);
    for (int32 i = 0; i < n; ++i) grown[i] = idsA[i];
    idsA.ert_TmplArr<int32>::free();
    idsA.data = grown.data;
    idsA.allocatedSize = capacity;
    idsA.ownData = true;
    grown.data = nullptr;
    grown.ownData = false;
    grown.sizeE = 0;
    grown.allocatedSize = 0;
  }
  for (int32 i = n; i > positionA; --i) idsA.data[i] = idsA.data[i - 1];
  idsA.data[positionA] = idA;
  idsA.sizeE = n + 1;
}

// The first id, in position order, that an earlier position holds too; the
// ids read from a binary form may repeat. False when none does.
bool firstRepeatedId(const ebs_IntArr& idsA, int32& idA) {
  bool ascending = true;
  for (int32 i = 1; i < idsA.size() && ascending; ++i) ascending = idsA[i - 1] < idsA[i];
  if (ascending) return false;
  std::set<int32> seen;
  for (int32 i = 0; i < idsA.size(); ++i) {
    if (!seen.insert(idsA[i]).second) {
      idA = idsA[i];
      return true;
    }
  }
  return false;
}

// listA takes nA objects in place, the i-th the one objectAtA( i, into )
// puts into its pointer, cloned where cloneA asks and else the very object,
// and idsA the ids idsFromA. The source may be an object that only one of
// listA's elements keeps alive, or a member of an object one of them owns
// (at any depth), deleted as its element lets go of it; or an object of the
// source may hold this set, read half changed. So an element's former
// object that may hold others is kept aside, alive, until the source is
// read (the others go at once: a boxed value holds no source), a source's
// object that may hold others is cloned before listA changes, and the
// elements past the source's end are removed last. A former boxed value
// alone in its element takes a boxed value of its class in place of a
// clone. All that can fail comes before they change: the clones, the
// elements past listA's end made aside, the ids copied aside where idsA's
// block does not hold them.
template <class ObjectAt>
void setInPlace(ert_TmplList<ebs_ObjectRef>& listA, int32 nA, bool cloneA, ObjectAt objectAtA, ebs_IntArr& idsA,
                const ert_TmplArr<int32>& idsFromA) {
  const int32 common = listA.size() < nA ? listA.size() : nA;
  // Shared objects are taken without a failure: the room to keep every
  // former object alive is made first, and one walk takes them.
  ebs_KeptObjects kept(cloneA ? 0 : common);
  ebs_HeldObjects held;
  ert_TmplListElement<ebs_ObjectRef>* element = listA.first;
  for (int32 i = 0; cloneA && i < common; ++i, element = element->next) {
    const ebs_Object* former = element->value.get();
    ebs_ObjectPtr from;
    objectAtA(i, from);
    if (!from.isNull() && !ebs_takesValueInPlace(former, from.get())) {
      held.add(i) = from->clone();
    } else if (ebs_mayHoldOthers(former)) {
      held.add(i);
    }
  }
  ert_TmplList<ebs_ObjectRef> grown;
  for (int32 i = common; i < nA; ++i) {
    ebs_ObjectPtr& to = grown.append().ptr();
    objectAtA(i, to);
    if (cloneA && !to.isNull()) to = to->clone();
  }
  ert_TmplArr<int32> ids;
  const bool newBlock = idsA.takesNewBlock(idsFromA.size());
  if (newBlock) ids = idsFromA;
  // Nothing below fails.
  if (newBlock) {
    ebs_swapBlocks<int32>(idsA, ids);
  } else {
    idsA.ert_TmplArr<int32>::operator=(idsFromA);
  }
  element = listA.first;
  held.rewind();
  for (int32 i = 0; i < common; ++i, element = element->next) {
    ebs_ObjectRef& to = element->value;
    ebs_takeIntoElement(
        i, held, kept, cloneA, !cloneA, objectAtA, [&]() -> ebs_Object& { return *to.get(); },
        [&](ebs_ObjectPtr& intoA) { to.ptr().swap(intoA); });
  }
  listA.appendAll(grown);
  while (listA.size() > nA) listA.remove(listA.size() - 1);
}

}  // namespace

ebs_ObjectSet::ebs_ObjectSet(const ebs_ObjectSet& setA) : ert_RefCounted(), ebs_ObjectCollection() { operator=(setA); }

ebs_ObjectSet::ebs_ObjectSet(const ebs_Object& objectA) { operator=(objectA); }

ebs_ObjectSet::ebs_ObjectSet(const ebs_ObjectSet& setA, const ert_TmplArr<int32>& idArrA) {
  for (int32 i = 0; i < idArrA.size(); ++i) {
    int32 p = setA.held(idArrA[i]);
    if (p < 0) continue;
    listE.insert(addId(idArrA[i])) = setA.listE.element(p);
  }
}

const ebs_ClassId& ebs_ObjectSet::classId() const { return ebs_basicClassId(ebs_CID_ObjectSet); }

int32 ebs_ObjectSet::sortedPosition(int32 idA) const {
  int32 lo = 0, hi = idArrE.size();
  while (lo < hi) {
    int32 mid = lo + ((hi - lo) >> 1);  // (lo + hi) >> 1 overflowed past 2^30 ids
    if (idArrE[mid] < idA) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int32 ebs_ObjectSet::held(int32 idA) const {
  int32 p = sortedPosition(idA);
  return p < idArrE.size() && idArrE[p] == idA ? p : -1;
}

int32 ebs_ObjectSet::indexOfId(int32 idA) const {
  int32 p = held(idA);
  return p >= 0 ? p : size();
}

int32 ebs_ObjectSet::nextId() const {
  const int32 n = idArrE.size();
  if (n == 0) return 0;
  const int32 first = idArrE[0], last = idArrE[n - 1];
  // A stored set may hold INT32_MAX: there is no id above it, and the sum
  // overflows (undefined). Its 32-bit wrap, INT32_MIN, is taken while it is
  // free; when it is held too, the first gap.
  if (last < INT32_MAX) return last + 1;
  if (first > INT32_MIN) return INT32_MIN;
  // Both ends taken: fewer than 2^32 ids leave a gap between them.
  for (int32 i = 1; i < n; ++i) {
    if (static_cast<int64>(idArrE[i]) > static_cast<int64>(idArrE[i - 1]) + 1) return idArrE[i - 1] + 1;
  }
  return last;  // reached only with stored ids out of order
}

int32 ebs_ObjectSet::idAt(int32 indexA) const {
  ebs_checkPosition(indexA, size(), "int32 ebs_ObjectSet::idAt( int32 indexA ) const");
  return idArrE[indexA];
}

const ebs_ObjectRef& ebs_ObjectSet::refAt(int32 indexA) const {
  ebs_checkPosition(indexA, size(), "const ebs_ObjectRef& ebs_ObjectSet::refAt( int32 indexA ) const");
  return listE.element(indexA);
}

const ebs_ObjectRef& ebs_ObjectSet::objectRef(int32 idA) const {
  int32 p = held(idA);
  if (p < 0) throw ert_Error("const ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ) const: id '%i' is not contained", idA);
  return listE.element(p);
}

ebs_ObjectRef& ebs_ObjectSet::objectRef(int32 idA) {
  int32 p = held(idA);
  if (p < 0) throw ert_Error("ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '%i' is not contained", idA);
  return listE.element(p);
}

int32 ebs_ObjectSet::id(const ebs_ClassId& classIdA, int32 numberA) const {
  int32 p = indexOfClass(classIdA, numberA);
  if (p < size()) return idArrE[p];
  throw ert_Error(
      "int32 ebs_ObjectSet::id( const ebs_ClassId& classIdA, int32 numberA ) const: could not find object with class id "
      "const ebs_ClassId& classIdA '%s' in order number '%i'",
      classIdA.name, numberA);
}

// The element moves to the place its new id takes among the others.
void ebs_ObjectSet::id(int32 indexA, int32 idA) {
  ebs_checkPosition(indexA, size(), "void ebs_ObjectSet::id( int32 indexA, int32 idA )");
  if (idArrE[indexA] == idA) return;
  if (held(idA) >= 0) {
    throw ert_Error(
        "void ebs_ObjectSet::id( int32 indexA, int32 idA ): cannot assign id '%i' to index '%i'; id exists already "
        "somewhere else",
        idA, indexA);
  }
  ebs_ObjectPtr moved = listE.element(indexA).ptr();
  // The id goes by its position: among stored ids out of order the search
  // may not find it, and the ids would outnumber the elements.
  for (int32 i = indexA; i + 1 < idArrE.size(); ++i) idArrE[i] = idArrE[i + 1];
  --idArrE.sizeE;
  listE.remove(indexA);
  listE.insert(addId(idA)) = moved;
}

int32 ebs_ObjectSet::addId(int32 idA) {
  bool exists = false;
  int32 p = insertId(idA, exists);
  if (exists) throw ert_Error("%s: id = %i is already in use", kAddIdSig, idA);
  return p;
}

int32 ebs_ObjectSet::insertId(int32 idA, bool& existsA) {
  int32 p = sortedPosition(idA);
  existsA = p < idArrE.size() && idArrE[p] == idA;
  if (!existsA) insertAt(idArrE, p, idA);
  return p;
}

ebs_ObjectRef& ebs_ObjectSet::add(int32 idA) { return listE.insert(addId(idA)); }

ebs_ObjectRef& ebs_ObjectSet::set(int32 idA) {
  bool exists = false;
  int32 p = insertId(idA, exists);
  return exists ? listE.element(p) : listE.insert(p);
}

ebs_Object& ebs_ObjectSet::add(int32 idA, const ebs_Object& objectA) {
  // A new id is copied into before it is added: objectA may be this set or
  // an object that holds it, whose copy held the new id's empty element too.
  if (held(idA) < 0) {
    ebs_ObjectPtr clone = objectA.clone();
    ebs_ObjectRef& element = set(idA);
    element.ptr() = clone;
    return *element.get();
  }
  ebs_ObjectRef& element = set(idA);
  if (!element.isNull() && element.get()->classId().isA(objectA.classId())) {
    element.get()->operator=(objectA);
    return *element.get();
  }
  return element.assign(objectA);
}

ebs_Object& ebs_ObjectSet::add(int32 idA, const ebs_ClassId& classIdA) {
  ebs_ObjectRef& element = set(idA);
  if (element.isNull() || !element.get()->classId().isA(classIdA)) element.ptr().create(classIdA);
  return *element.get();
}

ebs_ObjectSet& ebs_ObjectSet::add(const ebs_ObjectSet& setA) {
  if (this == &setA) {
    if (size() > 0) throw ert_Error("%s: id = %i is already in use", kAddIdSig, idArrE[size() - 1]);
    return *this;
  }
  for (int32 i = setA.size() - 1; i >= 0; --i) listE.insert(addId(setA.idArrE[i])) = setA.listE.element(i);
  return *this;
}

int32 ebs_ObjectSet::removeId(int32 idA) {
  int32 p = held(idA);
  if (p < 0) return size();
  for (int32 i = p; i + 1 < idArrE.size(); ++i) idArrE[i] = idArrE[i + 1];
  --idArrE.sizeE;
  return p;
}

void ebs_ObjectSet::remove(int32 idA) {
  int32 p = held(idA);
  if (p < 0) return;
  removeId(idA);
  listE.remove(p);
}

void ebs_ObjectSet::free() {
  listE.clear();
  idArrE.ert_TmplArr<int32>::free();
}

// The source of this assignment and of shareFrom may be an object that only
// one of this set's own elements keeps alive, or a member of an object that
// one of them owns, released part way: both take its objects (clones, or the
// very objects) before this set changes. A hold on the source kept only the
// first kind alive; of the second, the copy read on from its freed elements
// and the hold's release wrote to its freed count.
ebs_ObjectSet& ebs_ObjectSet::operator=(const ebs_ObjectSet& setA) {
  if (this == &setA) return *this;
  setInPlace(
      listE, setA.size(), true, [&setA](int32 iA, ebs_ObjectPtr& intoA) { intoA = setA.listE.element(iA).ptr(); },
      idArrE, setA.idArrE);
  return *this;
}

ebs_Object& ebs_ObjectSet::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_ObjectSet, "ebs_Object& ebs_ObjectSet::operator=( const ebs_Object& objectA )");
  return operator=(static_cast<const ebs_ObjectSet&>(objectA));
}

ebs_ObjectCollection& ebs_ObjectSet::operator=(const ebs_ObjectCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

ebs_ObjectSet& ebs_ObjectSet::shareFrom(const ebs_ObjectSet& setA) {
  if (this == &setA) return *this;
  setInPlace(
      listE, setA.size(), false, [&setA](int32 iA, ebs_ObjectPtr& intoA) { intoA = setA.listE.element(iA).ptr(); },
      idArrE, setA.idArrE);
  return *this;
}

// Built aside, then installed: a failure (or the set itself as the source)
// loses nothing.
ebs_Object& ebs_ObjectSet::copy(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_ObjectSet, "ebs_Object& ebs_ObjectSet::copy( const ebs_Object& objectA )");
  const ebs_ObjectSet& source = static_cast<const ebs_ObjectSet&>(objectA);
  ebs_ObjectSet built;
  for (int32 i = 0; i < source.size(); ++i) {
    const ebs_Object* from = source.listE.element(i).get();
    ebs_ObjectRef& element = built.listE.append();
    if (from == nullptr) continue;
    element.ptr().create(from->classId());
    element.get()->copy(*from);
  }
  built.idArrE.ert_TmplArr<int32>::operator=(source.idArrE);
  shareFrom(built);
  return *this;
}

bool ebs_ObjectSet::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectSet))) return false;
  const ebs_ObjectSet& other = static_cast<const ebs_ObjectSet&>(objectA);
  if (size() != other.size()) return false;
  for (int32 i = 0; i < size(); ++i) {
    if (idArrE[i] != other.idArrE[i]) return false;
  }
  for (int32 i = 0; i < size(); ++i) {
    if (!(listE.element(i) == other.listE.element(i))) return false;
  }
  return true;
}

void ebs_ObjectSet::collectivate() {
  ebs_collectivateAll(size(), [this](int32 iA) { return listE.element(iA).get(); });
}

ebs_ClassId ebs_ObjectSet::classId(int32 idA) const { return object(idA).classId(); }

const ebs_Object& ebs_ObjectSet::object(int32 idA) const {
  const ebs_ObjectRef& element = objectRef(idA);
  if (element.isNull()) ebs_noObject(idA, "const ebs_Object& ebs_ObjectSet::object( int32 idA ) const");
  return *element.get();
}

ebs_Object& ebs_ObjectSet::object(int32 idA) {
  ebs_ObjectRef& element = objectRef(idA);
  if (element.isNull()) ebs_noObject(idA, "ebs_Object& ebs_ObjectSet::object( int32 idA )");
  return *element.get();
}

ebs_ObjectPtr ebs_ObjectSet::objectPtr(int32 idA) const { return objectRef(idA).ptr(); }

ebs_Object& ebs_ObjectSet::set(int32 idA, const ebs_Object& objectA) { return objectRef(idA).assign(objectA); }

int32 ebs_ObjectSet::indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const {
  return ebs_indexOfClass(size(), [this](int32 iA) { return listE.element(iA).get(); }, classIdA, numberA);
}

int32 ebs_ObjectSet::countClass(const ebs_ClassId& classIdA) const {
  return ebs_countClass(size(), [this](int32 iA) { return listE.element(iA).get(); }, classIdA);
}

esm_OutStream& ebs_ObjectSet::write(esm_OutStream& outA) const {
  // A set read from a binary form may hold an id twice, and its text read
  // back refused the second entry: the text a set with a repeated id wrote
  // did not read. The text writer refuses it before it writes anything, with
  // the error its reader gives; the binary form keeps it.
  int32 repeated = 0;
  if (outA.ioType() == esm_IO_ASCII && firstRepeatedId(idArrE, repeated)) {
    throw ert_Error("%s: id = %i is already in use", kAddIdSig, repeated);
  }
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  if (outA.ioType() == esm_IO_ASCII) {
    for (int32 i = 0; i < size(); ++i) {
      outA.write("id = ");
      outA.write(idArrE[i]);
      outA.write("\n");
      listE.element(i).write(outA);
      outA.write("\n");
    }
    outA.write("end_of_list\n");
    return outA;
  }
  idArrE.write(outA);
  if (outA.ioType() != esm_IO_OLD_BINARY2 && outA.ioType() != esm_IO_OLD_BINARY3) outA.write(size());
  for (int32 i = 0; i < size(); ++i) listE.element(i).write(outA);
  return outA;
}

esm_InStream& ebs_ObjectSet::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  // The stream may read bytes that one of the elements alone keeps (a byte
  // array holding this very form): emptied first, they were freed under the
  // stream. Elements that may hold such bytes go once the read is done.
  ebs_HeldObjects held;
  for (int32 i = 0; i < size(); ++i) {
    const ebs_ObjectPtr& element = listE.element(i).ptr();
    if (ebs_mayHoldOthers(element.get())) held.add() = element;
  }
  free();
  ebs_Object::read(inA);
  if (inA.ioType() == esm_IO_ASCII) {
    // A failure keeps the entries placed so far, each with its element.
    const char* end = inA.match("{") ? "}" : "end_of_list";
    // Ended by the end of the data too, a form cut after an entry read
    // without an error as a smaller set.
    while (!inA.match(end)) {
      if (inA.eof()) inA.expect(end);
      inA.expect("id =");
      int32 idValue = 0;
      inA.read(idValue);
      listE.insert(addId(idValue)).read(inA);
    }
    return inA;
  }
  try {
    // The ids are taken as stored, in any order and repeated: the lookups'
    // binary search then misses some of them but never leaves the id array.
    // A failed binary read leaves the set empty rather than half filled.
    idArrE.read(inA);
    if (inA.ioType() != esm_IO_OLD_BINARY2 && inA.ioType() != esm_IO_OLD_BINARY3) {
      int32 unused = 0;
      inA.read(unused);
    }
    inA.checkCount(idArrE.size(), 6, "esm_InStream& ebs_ObjectSet::read( esm_InStream& inA )");
    for (int32 i = 0; i < idArrE.size(); ++i) listE.append().read(inA);
  } catch (const ert_Error&) {
    free();
    throw;
  }
  return inA;
}
