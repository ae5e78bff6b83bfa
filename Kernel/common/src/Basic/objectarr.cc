#include "Kernel/common/src/Basic/objectarr.h"

#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/heldobjects_internal.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/tmpllist.h"

namespace {

// Binary elements take at least a class tag each.
const int64 kMinElementBytes = 6;

// A full block of nA references doubles; beyond 2^30 the count would not fit.
void refuseDoubling(int32 nA) {
  if (nA > 0x3fffffff) {
    throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    0x7fffffff, static_cast<int>(sizeof(ebs_ObjectRef)));
  }
}

// arrA takes the objects of takenA, shared: the objects every assignment
// and bulk copy below builds before arrA changes.
void takeAll(ebs_ObjectArr& arrA, const ert_TmplArr<ebs_ObjectRef>& takenA) {
  arrA.size(takenA.sizeE);
  for (int32 i = 0; i < arrA.sizeE; ++i) arrA.data[i].ptr() = takenA.data[i].ptr();
}

// The blocks (and with them the objects) of arrA and blockA change places;
// arrA keeps its fitMemory flag.
void swapBlocks(ert_TmplArr<ebs_ObjectRef>& arrA, ert_TmplArr<ebs_ObjectRef>& blockA) { ebs_swapBlocks(arrA, blockA); }

// arrA takes nA objects, the i-th from ptrAtA( i ), shared for mode 1 and
// cloned otherwise; a failure leaves it as it was. The source may be an
// object that only one of arrA's objects keeps alive, or a member of one
// of them, deleted as arrA changes while it is still to be read: arrA keeps
// its block, and every object it holds, until the source is read, and the
// objects are taken into a new block of the same room (where the same block
// would have been kept).
template <class PtrAt>
void takeFrom(ebs_ObjectArr& arrA, int32 nA, PtrAt ptrAtA, int32 modeA, bool inPlaceA = false) {
  // Shared from a source whose objects are taken without a failure, in the
  // same block: only an object arrA alone holds would be deleted as its
  // element changes, and only that one is kept aside.
  if (inPlaceA && modeA == 1 && !arrA.takesNewBlock(nA)) {
    std::vector<ebs_ObjectPtr> alone;
    arrA.size(nA);
    for (int32 i = 0; i < nA; ++i) {
      const ebs_Object* held = arrA.data[i].get();
      if (held != nullptr && held->refCount == 1) alone.push_back(arrA.data[i].ptr());
      arrA.data[i] = ptrAtA(i);
    }
    return;
  }
  // The new block is filled while arrA still holds its own: a clone of a
  // source that holds arrA itself (arr.set( i, arr ) with an array at i, in
  // place as arrA = arr) read arrA's half-filled new block and took a copy
  // of that instead of arrA as it was.
  const bool sameRoom = !arrA.takesNewBlock(nA) && arrA.ownData;
  ert_TmplArr<ebs_ObjectRef> taken;
  taken.size(sameRoom ? arrA.allocatedSize : nA);
  taken.size(nA);
  for (int32 i = 0; i < nA; ++i) ebs_takeObject(taken.data[i], ptrAtA(i), modeA);
  swapBlocks(arrA, taken);
}

// The objects of collectionA at addressA( i ); those of an array or a list
// (at positions checked before) are taken without a failure.
template <class Address>
void takeFrom(ebs_ObjectArr& arrA, const ebs_ObjectCollection& collectionA, int32 nA, Address addressA, int32 modeA) {
  const bool plain =
      collectionA.isA(ebs_basicClassId(ebs_CID_ObjectArr)) || collectionA.isA(ebs_basicClassId(ebs_CID_ObjectList));
  takeFrom(arrA, nA, [&collectionA, &addressA](int32 iA) { return collectionA.objectPtr(addressA(iA)); }, modeA, plain);
}

void takeFrom(ebs_ObjectArr& arrA, const ebs_ObjectCollection& collectionA, int32 modeA) {
  takeFrom(
      arrA, collectionA, collectionA.size(), [&collectionA](int32 iA) { return ebs_elementAddress(collectionA, iA); },
      modeA);
}

}  // namespace

ebs_ObjectArr::ebs_ObjectArr(const ebs_ObjectArr& arrA) : ert_RefCounted(), ebs_ObjectCollection(), ert_TmplArr<ebs_ObjectRef>() {
  operator=(arrA);
}

ebs_ObjectArr::ebs_ObjectArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_ObjectArr::ebs_ObjectArr(const ebs_ObjectList& listA) { operator=(listA); }

ebs_ObjectArr::ebs_ObjectArr(const ebs_ObjectCollection& collectionA, int32 modeA) { copyFrom(collectionA, modeA); }

ebs_ObjectArr::ebs_ObjectArr(const ebs_ObjectCollection& collectionA) { copyFrom(collectionA, 1); }

const ebs_ClassId& ebs_ObjectArr::classId() const { return ebs_basicClassId(ebs_CID_ObjectArr); }

ebs_Object& ebs_ObjectArr::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ebs_basicClassId(ebs_CID_ObjectArr))) {
    operator=(static_cast<const ebs_ObjectArr&>(objectA));
    return *this;
  }
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectList))) {
    throw ert_Error("ebs_Object& ebs_ObjectArr::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, classId().name);
  }
  operator=(static_cast<const ebs_ObjectList&>(objectA));
  return *this;
}

ebs_ObjectCollection& ebs_ObjectArr::operator=(const ebs_ObjectCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

// The source of every assignment and bulk copy below may be an object that
// only one of this array's own elements keeps alive (arr = arr.object( 0 )),
// or a member of an object that one of the elements owns (a sequence of
// features assigned one of its own members), which resizing or assigning
// that element would delete while its elements are still to be read: each
// builds every new element (clone or shared object) before this array
// changes. A hold on the source kept only the first kind alive; of the
// second, the copy read on from its freed elements and the hold's release
// wrote to its freed count.
ebs_ObjectArr& ebs_ObjectArr::operator=(const ebs_ObjectArr& arrA) {
  if (this == &arrA) return *this;
  takeFrom(*this, arrA.sizeE, [&arrA](int32 iA) -> const ebs_ObjectPtr& { return arrA.data[iA].ptr(); }, 0);
  return *this;
}

ebs_ObjectArr& ebs_ObjectArr::operator=(const ebs_ObjectList& listA) {
  takeFrom(*this, listA, 0);
  return *this;
}

// Arrays of different sizes are unequal; empty elements equal only empty.
bool ebs_ObjectArr::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectArr))) return false;
  const ebs_ObjectArr& other = static_cast<const ebs_ObjectArr&>(objectA);
  if (size() != other.size()) return false;
  for (int32 i = 0; i < size(); ++i) {
    if (!(data[i] == other.data[i])) return false;
  }
  return true;
}

esm_OutStream& ebs_ObjectArr::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  int32 n = size();
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("size = ");
    outA.write(n);
    outA.write("\n");
    for (int32 i = 0; i < n; ++i) {
      data[i].write(outA);
      outA.write("\n");
    }
    return outA;
  }
  outA.write(n);
  for (int32 i = 0; i < n; ++i) data[i].write(outA);
  return outA;
}

esm_InStream& ebs_ObjectArr::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  // The stream may read bytes that one of the elements alone keeps (a byte
  // array holding this very form): replaced or cut off, they were freed
  // under the stream. Elements that may hold such bytes go once the read is
  // done.
  ebs_HeldObjects held;
  for (int32 i = 0; i < sizeE; ++i) {
    if (ebs_mayHoldOthers(data[i].get())) held.add() = data[i].ptr();
  }
  ebs_Object::read(inA);
  const char* sig = "esm_InStream& ebs_ObjectArr::read( esm_InStream& inA )";
  bool text = inA.ioType() == esm_IO_ASCII;
  if (!text || inA.match("size =")) {
    int32 n = 0;
    inA.read(n);
    inA.checkCount(n, kMinElementBytes, sig);
    // Read in place, a refused element left the array at the stored count
    // with the elements not reached as they were (empty, or the objects held
    // before): the references are read aside and shared once all are read.
    ert_TmplArr<ebs_ObjectRef> elements;
    elements.size(n);
    for (int32 i = 0; i < n; ++i) elements.data[i].read(inA);
    size(n);
    for (int32 i = 0; i < n; ++i) data[i] = elements.data[i].ptr();
    return inA;
  }
  const char* end = inA.match("{") ? "}" : "end_of_list";
  ert_TmplList<ebs_ObjectRef> elements;
  // Ended by the end of the data too, a form cut after an element read
  // without an error as a shorter array.
  while (!inA.match(end)) {
    if (inA.eof()) inA.expect(end);
    elements.append().read(inA);
  }
  size(elements.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = elements.element(i).ptr();
  return inA;
}

ebs_Object& ebs_ObjectArr::copy(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_ObjectArr, "ebs_Object& ebs_ObjectArr::copy( const ebs_Object& objectA )");
  if (this == &objectA) return *this;
  refuseKeyed("ebs_Object& ebs_ObjectArr::copy( const ebs_Object& objectA )");
  const ebs_ObjectArr& source = static_cast<const ebs_ObjectArr&>(objectA);
  ert_TmplArr<ebs_ObjectRef> copies;
  copies.size(source.size());
  for (int32 i = 0; i < copies.sizeE; ++i) {
    const ebs_Object* from = source.data[i].get();
    if (from == nullptr) continue;
    copies.data[i].ptr().create(from->classId());
    copies.data[i].get()->copy(*from);
  }
  takeAll(*this, copies);
  return *this;
}

void ebs_ObjectArr::collectivate() {
  ebs_collectivateAll(size(), [this](int32 iA) { return data[iA].get(); });
}

ebs_ClassId ebs_ObjectArr::classId(int32 indexA) const {
  return object(indexA).classId();
}

const ebs_Object& ebs_ObjectArr::object(int32 indexA) const {
  const char* sig = "const ebs_Object& ebs_ObjectArr::object( int32 indexA ) const";
  ebs_checkPosition(indexA, sizeE, sig);
  if (data[indexA].isNull()) ebs_noObject(indexA, sig);
  return *data[indexA].get();
}

ebs_Object& ebs_ObjectArr::object(int32 indexA) {
  const char* sig = "ebs_Object& ebs_ObjectArr::object( int32 indexA )";
  ebs_checkPosition(indexA, sizeE, sig);
  if (data[indexA].isNull()) ebs_noObject(indexA, sig);
  return *data[indexA].get();
}

ebs_ObjectPtr ebs_ObjectArr::objectPtr(int32 indexA) const {
  ebs_checkPosition(indexA, sizeE, "ebs_ObjectPtr ebs_ObjectArr::objectPtr( int32 indexA ) const");
  return data[indexA].ptr();
}

int32 ebs_ObjectArr::indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const {
  return ebs_indexOfClass(size(), [this](int32 iA) { return data[iA].get(); }, classIdA, numberA);
}

int32 ebs_ObjectArr::countClass(const ebs_ClassId& classIdA) const {
  return ebs_countClass(size(), [this](int32 iA) { return data[iA].get(); }, classIdA);
}

ebs_Object& ebs_ObjectArr::set(int32 indexA, const ebs_Object& objectA) {
  ebs_checkPosition(indexA, sizeE, "ebs_Object& ebs_ObjectArr::set( int32 indexA, const ebs_Object& objectA )");
  ebs_Object* held = data[indexA].get();
  if (held != nullptr && held->classId().number == objectA.classId().number) {
    held->operator=(objectA);
    return *held;
  }
  return data[indexA].assign(objectA);
}

ebs_ObjectArr& ebs_ObjectArr::copyFrom(const ebs_ObjectCollection& collectionA, int32 modeA) {
  if (this == &collectionA) return *this;
  refuseKeyed("ebs_ObjectArr& ebs_ObjectArr::copyFrom( const ebs_ObjectCollection& collectionA, int32 modeA )");
  takeFrom(*this, collectionA, modeA);
  return *this;
}

ebs_ObjectArr& ebs_ObjectArr::select(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA,
                                     int32 modeA) {
  const char* sig =
      "ebs_ObjectArr& ebs_ObjectArr::select( const ebs_ObjectCollection& collectionA, const ebs_IntArr& indexArrA, int32 "
      "modeA )";
  refuseKeyed(sig);
  if (this == &collectionA) {
    ebs_ObjectArr shared(collectionA, 1);
    return select(shared, indexArrA, modeA);
  }
  int32 n = indexArrA.size();
  for (int32 i = 0; i < n; ++i) ebs_checkPosition(indexArrA[i], collectionA.size(), sig);
  // Positions, not ids: an id set's element at a position is the one of
  // its id there (its ids need not be 0 to n - 1).
  takeFrom(*this, collectionA, n, [&collectionA, &indexArrA](int32 iA) { return ebs_elementAddress(collectionA, indexArrA[iA]); },
           modeA);
  return *this;
}

ebs_ObjectArr& ebs_ObjectArr::reorder(const ebs_ObjectCollection& collectionA, const ert_TmplArr<int32>& indexArrA,
                                      int32 modeA) {
  const char* sig =
      "ebs_ObjectArr& ebs_ObjectArr::reorder( const ebs_ObjectCollection& collectionA, const ebs_IntArr& indexArrA, int32 "
      "modeA )";
  refuseKeyed(sig);
  if (this == &collectionA) {
    ebs_ObjectArr shared(collectionA, 1);
    return reorder(shared, indexArrA, modeA);
  }
  int32 n = collectionA.size();
  int32 m = indexArrA.size() < n ? indexArrA.size() : n;
  for (int32 i = 0; i < m; ++i) ebs_checkPosition(indexArrA[i], n, sig);
  takeFrom(
      *this, collectionA, n,
      [&collectionA, &indexArrA, m](int32 iA) { return ebs_elementAddress(collectionA, iA < m ? indexArrA[iA] : iA); }, modeA);
  return *this;
}

ebs_ObjectArr& ebs_ObjectArr::subArr(const ebs_ObjectCollection& collectionA, int32 positionA, int32 lengthA,
                                     int32 modeA) {
  const char* sig =
      "ebs_ObjectArr& ebs_ObjectArr::subArr( const ebs_ObjectCollection& collectionA, int32 positionA, int32 lengthA, int32 "
      "modeA )";
  refuseKeyed(sig);
  if (positionA < 0 || lengthA < 0) {
    throw ert_RangeError("%s:\npositionA = %i and lengthA = %i must not be negative", sig, positionA, lengthA);
  }
  if (this == &collectionA) {
    ebs_ObjectArr shared(collectionA, 1);
    return subArr(shared, positionA, lengthA, modeA);
  }
  int32 total = collectionA.size();
  if (positionA >= total) {
    size(0);
    return *this;
  }
  int32 n = lengthA < total - positionA ? lengthA : total - positionA;
  takeFrom(*this, collectionA, n, [&collectionA, positionA](int32 iA) { return ebs_elementAddress(collectionA, positionA + iA); },
           modeA);
  return *this;
}

ebs_ObjectArr& ebs_ObjectArr::create(const ebs_ClassId& classIdA) {
  for (int32 i = 0; i < size(); ++i) data[i].ptr().create(classIdA);
  return *this;
}

ebs_ObjectRef& ebs_ObjectArr::grow() {
  refuseKeyed("ebs_ObjectRef& ebs_ObjectArr::grow()");
  return growShared();
}

ebs_ObjectRef& ebs_ObjectArr::growShared() {
  fitMemory = false;
  int32 n = sizeE;
  if (n == allocatedSize) {
    refuseDoubling(n);
    // The new block is filled by sharing before the old one goes, so a
    // failed allocation loses nothing and every object keeps its identity.
    ert_TmplArr<ebs_ObjectRef> grown;
    grown.size(n > 0 ? 2 * n : 1);
    for (int32 i = 0; i < n; ++i) grown.data[i] = data[i].ptr();
    ebs_takeBlock<ebs_ObjectRef>(*this, grown);
  }
  sizeE = n + 1;
  return data[n];
}

ebs_ObjectArr& ebs_ObjectArr::pushBack(const ebs_Object& objectA) {
  refuseKeyed("ebs_ObjectRef& ebs_ObjectArr::grow()");
  // The clone is made before the growth releases the former objects:
  // objectA may be one of them (arr.pushBack( arr.object( 0 ) )), and would
  // be read after its deletion.
  ebs_ObjectPtr clone = objectA.clone();
  fitMemory = false;
  int32 n = sizeE;
  if (n == allocatedSize) {
    refuseDoubling(n);
    // A full array grows by cloning: a temporary copy clones every object,
    // the new block takes clones of the temporary's, and the former objects
    // are released. The new block is filled before the old one goes, so a
    // failed allocation or clone leaves the array as it was.
    ebs_ObjectArr copy(*this);
    ert_TmplArr<ebs_ObjectRef> grown;
    grown.size(n > 0 ? 2 * n : 1);
    for (int32 i = 0; i < n; ++i) grown.data[i] = copy.data[i];
    ebs_takeBlock<ebs_ObjectRef>(*this, grown);
  }
  sizeE = n + 1;
  data[n] = clone;
  return *this;
}

ebs_ObjectArr& ebs_ObjectArr::pushBackAll(const ebs_ObjectCollection& collectionA) {
  // A full block re-clones the former objects and releases them, and the
  // source with them where one of them keeps it alive: its objects are
  // taken (shared) first, as the bulk copies take theirs.
  ert_TmplArr<ebs_ObjectRef> shared;
  ebs_takeObjects(shared, collectionA, 1);
  for (int32 i = 0; i < shared.sizeE; ++i) {
    if (shared.data[i].isNull()) {
      grow();
    } else {
      pushBack(*shared.data[i].get());
    }
  }
  return *this;
}

void ebs_ObjectArr::refuseKeyed(const char* sigA) const {
  if (isA(ebs_basicClassId(ebs_CID_ObjectISet)) || isA(ebs_basicClassId(ebs_CID_ObjectSSet))) {
    throw ert_Error("%s:\nnot available for %s, whose keys would no longer match its elements", sigA, classId().name);
  }
}
